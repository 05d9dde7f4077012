#include "zvk_core/rust_fmt.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_core/utf8_decode.hpp"

namespace zvk_core {

namespace {

// Shortest round-trip digits of a finite, non-zero magnitude: value is
// 0.d1d2...dn x 10^(exponent + 1), i.e. d1.d2...dn x 10^exponent.
struct Digits {
    std::string digits;
    int exponent = 0;
};

template <class F>
Digits shortest(F magnitude) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t e = text.find('e');
    Digits out;
    for (char c : text.substr(0, e))
        if (c != '.') out.digits.push_back(c);
    out.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    return out;
}

// Plain decimal from digits, with ".0" when `force_fraction` and the value
// is whole.
std::string plain(const Digits& d, bool force_fraction) {
    const int n = static_cast<int>(d.digits.size());
    std::string out;
    if (d.exponent < 0) {
        out = "0.";
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out += d.digits;
    } else if (d.exponent >= n - 1) {
        out = d.digits;
        out.append(static_cast<std::size_t>(d.exponent - (n - 1)), '0');
        if (force_fraction) out += ".0";
    } else {
        out = d.digits.substr(0, static_cast<std::size_t>(d.exponent + 1));
        out += '.';
        out += d.digits.substr(static_cast<std::size_t>(d.exponent + 1));
    }
    return out;
}

std::string scientific(const Digits& d) {
    std::string out(1, d.digits[0]);
    if (d.digits.size() > 1) {
        out += '.';
        out += d.digits.substr(1);
    }
    out += 'e';
    out += std::to_string(d.exponent);
    return out;
}

template <class F>
std::string non_finite_or_zero(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return {};
}

template <class F>
std::string display_of(F value) {
    if (!std::isfinite(value)) return non_finite_or_zero(value);
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0) return sign + "0";
    return sign + plain(shortest(std::fabs(value)), false);
}

template <class F>
std::string debug_of(F value) {
    if (!std::isfinite(value)) return non_finite_or_zero(value);
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0) return sign + "0.0";
    const F magnitude = std::fabs(value);
    const Digits d = shortest(magnitude);
    if (magnitude < F(1e-4) || magnitude >= F(1e16)) return sign + scientific(d);
    return sign + plain(d, true);
}

// Characters that Rust's string Debug writes as \u{..}: control and format
// characters, separators and the common combining-mark blocks.
struct Range {
    char32_t first, last;
};

constexpr Range escaped_ranges[] = {
    {0x00, 0x1f},     {0x7f, 0x9f},     {0xad, 0xad},     {0x300, 0x36f},   {0x483, 0x489},   {0x61c, 0x61c},
    {0x180e, 0x180e}, {0x1ab0, 0x1aff}, {0x1dc0, 0x1dff}, {0x200b, 0x200f}, {0x2028, 0x202e}, {0x2060, 0x206f},
    {0x20d0, 0x20ff}, {0xfe00, 0xfe0f}, {0xfe20, 0xfe2f}, {0xfeff, 0xfeff}, {0xfff9, 0xfffb}, {0xe0000, 0xe01ef},
};

bool needs_unicode_escape(char32_t c) {
    for (const Range& r : escaped_ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

}  // namespace

std::string display(double value) { return display_of(value); }
std::string display(float value) { return display_of(value); }
std::string debug(double value) { return debug_of(value); }
std::string debug(float value) { return debug_of(value); }

std::string fixed(double value, int precision) {
    if (!std::isfinite(value)) return non_finite_or_zero(value);
    if (precision < 0) precision = 0;
    // The longest exact expansion of a double has 767 significant digits.
    std::string buf(static_cast<std::size_t>(precision) + 400, '\0');
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, precision);
    if (r.ec != std::errc()) return fmt::format("{:.{}f}", value, precision);
    buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
    return buf;
}

void append_escaped(std::string& out, std::string_view text, char quote) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = decode_utf8(text, i);
        switch (c) {
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\\': out += "\\\\"; continue;
        case '\0': out += "\\0"; continue;
        default: break;
        }
        if (c == static_cast<char32_t>(quote)) {
            out += '\\';
            out += quote;
        } else if (needs_unicode_escape(c)) {
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
            append_utf8(out, c);
        }
    }
}

std::string debug_str(std::string_view text) {
    std::string out = "\"";
    append_escaped(out, text, '"');
    out += '"';
    return out;
}

}  // namespace zvk_core
