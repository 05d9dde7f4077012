/*
 * Number and string text is built here. A finite non-zero number goes through shortest(), which
 * turns it into digits and an exponent, and then to plain() or scientific(), which lay these out
 * in the caller's buffer. The writers take a start offset and return the offset after their last
 * character; they add no terminator and check no capacity, so the caller must bring enough room.
 * Display uses only plain(), while debug_into() goes by way of debug_text(). fixed() leaves the
 * shortest digits aside and rounds the exact value, and the string functions share
 * append_escaped().
 */
#include "zvk_core/rust_fmt.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "zvk_core/number_text.hpp"
#include "zvk_core/shortest_decimal.hpp"
#include "zvk_core/text.hpp"
#include "zvk_core/utf8_decode.hpp"

namespace zvk_core {

namespace {

// Shortest round-trip digits of a finite, non-zero magnitude: value is
// d1.d2...dn x 10^exponent.
struct Digits {
    // Not terminated: only the first `count` characters are set.
    char digits[24];
    int count = 0;
    int exponent = 0;
};

template <class F>
Digits shortest(F magnitude) {
    const Decimal d = shortest_decimal(magnitude);
    Digits out;
    out.count = decimal_length(d.digits);
    write_decimal_digits(out.digits, d.digits, out.count);
    // Decimal's exponent belongs to the last digit, this one to the first. For 123.45 the digits
    // are 12345 with exponent -2, so it becomes -2 + 5 - 1 = 2.
    out.exponent = d.exponent + out.count - 1;
    return out;
}

std::size_t put(char* out, std::size_t at, std::string_view text) {
    std::memcpy(out + at, text.data(), text.size());
    return at + text.size();
}

// Plain decimal from digits, with ".0" when `force_fraction` and the value
// is whole.
std::size_t plain(char* out, std::size_t o, const Digits& d, bool force_fraction) {
    const auto n = static_cast<std::size_t>(d.count);
    // Below one, the zeros after the point number one less than the negated exponent: 1e-5 has
    // exponent -5 and gives "0.", four zeros and "1".
    if (d.exponent < 0) {
        o = put(out, o, "0.");
        const auto zeros = static_cast<std::size_t>(-d.exponent - 1);
        std::memset(out + o, '0', zeros);
        std::memcpy(out + o + zeros, d.digits, n);
        return o + zeros + n;
    }
    const auto whole = static_cast<std::size_t>(d.exponent) + 1;
    // The digits end at or before the point, so zeros fill the gap: 1.5e16 has 2 digits and 17
    // whole places, which leaves 15 zeros.
    if (whole >= n) {
        std::memcpy(out + o, d.digits, n);
        std::memset(out + o + n, '0', whole - n);
        o += whole;
        return force_fraction ? put(out, o, ".0") : o;
    }
    // The point falls inside the digits: 12345 with exponent 2 has 3 whole places and becomes
    // "123.45", one character more than its digits.
    std::memcpy(out + o, d.digits, whole);
    out[o + whole] = '.';
    std::memcpy(out + o + whole + 1, d.digits + whole, n - whole);
    return o + n + 1;
}

// A single digit gets no point, so 1e-5 stays "1e-5" and does not become "1.0e-5".
std::size_t scientific(char* out, std::size_t o, const Digits& d) {
    out[o++] = d.digits[0];
    if (d.count > 1) {
        out[o++] = '.';
        for (int k = 1; k < d.count; ++k) out[o++] = d.digits[k];
    }
    out[o++] = 'e';
    // std::to_chars writes no plus sign and no leading zeros, as in "1e20". Eight places are ample
    // for a sign and three digits.
    const auto r = std::to_chars(out + o, out + o + 8, d.exponent);
    return static_cast<std::size_t>(r.ptr - out);
}

// Writes NaN and the infinities; returns 0 for a finite value.
template <class F>
std::size_t non_finite(char* out, F value) {
    // The sign of a NaN is not written.
    if (std::isnan(value)) return put(out, 0, "NaN");
    if (std::isinf(value)) return put(out, 0, value < 0 ? "-inf" : "inf");
    return 0;
}

template <class F>
std::size_t display_into(char* out, F value) {
    if (!std::isfinite(value)) return non_finite(out, value);
    // signbit also sees the sign of -0.0, which a comparison with zero would miss.
    const std::size_t o = std::signbit(value) ? put(out, 0, "-") : 0;
    // Zero has to leave here, since shortest_decimal takes only magnitudes greater than zero.
    if (value == 0) return put(out, o, "0");
    return plain(out, o, shortest(std::fabs(value)), false);
}

// What number_text.hpp leaves: the non-finite values, the exponent forms
// and magnitudes from 100 up.
template <class F>
std::string_view rare_debug(NumberRoom& room, F value) {
    // The returned views point into `room`, which must outlive them.
    char* const out = room.bytes;
    if (!std::isfinite(value)) return {out, non_finite(out, value)};
    const std::size_t o = std::signbit(value) ? put(out, 0, "-") : 0;
    if (value == 0) return {out, put(out, o, "0.0")};
    const F magnitude = std::fabs(value);
    const Digits d = shortest(magnitude);
    // The limits are converted to F first, so a float is compared with the float nearest 1e-4 and
    // 1e-4f itself stays plain. The lower limit is plain and the upper is not: 1e16 gives "1e16",
    // 9.99e15 gives "9990000000000000.0".
    if (magnitude < F(1e-4) || magnitude >= F(1e16)) return {out, scientific(out, o, d)};
    return {out, plain(out, o, d, true)};
}

// debug_text returns a view instead of filling a given buffer, so the text is copied while `room`
// still exists.
template <class F>
std::size_t debug_into(char* out, F value) {
    NumberRoom room;
    const std::string_view text = debug_text(room, value);
    std::memcpy(out, text.data(), text.size());
    return text.size();
}

// Characters that Rust's string Debug writes as \u{..}: control and format
// characters, separators and the common combining-mark blocks.
struct Range {
    // Both ends belong to the range.
    char32_t first, last;
};

// The space separators other than the space itself are among them.
constexpr Range escaped_ranges[] = {
    {0x00, 0x1f},     {0x7f, 0xa0},     {0xad, 0xad},     {0x300, 0x36f},   {0x483, 0x489},   {0x61c, 0x61c},
    {0x1680, 0x1680}, {0x180e, 0x180e}, {0x1ab0, 0x1aff}, {0x1dc0, 0x1dff}, {0x2000, 0x200f}, {0x2028, 0x202f},
    {0x205f, 0x206f}, {0x20d0, 0x20ff}, {0x3000, 0x3000}, {0xfe00, 0xfe0f}, {0xfe20, 0xfe2f}, {0xfeff, 0xfeff},
    {0xfff9, 0xfffb}, {0xe0000, 0xe01ef},
};

bool needs_unicode_escape(char32_t c) {
    for (const Range& r : escaped_ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

}  // namespace

std::string_view debug_text_rare(NumberRoom& room, double value) { return rare_debug(room, value); }
std::string_view debug_text_rare(NumberRoom& room, float value) { return rare_debug(room, value); }

std::size_t write_display(char* out, double value) { return display_into(out, value); }
// The float overloads must not widen to double: 0.1f has the shortest digits "0.1", but the same
// value as a double needs "0.10000000149011612".
std::size_t write_display(char* out, float value) { return display_into(out, value); }
std::size_t write_debug(char* out, double value) { return debug_into(out, value); }
std::size_t write_debug(char* out, float value) { return debug_into(out, value); }

std::string display(double value) {
    // The smallest double, 5e-324, takes "0.", 323 zeros and one digit, 326 characters in all.
    char buf[display_text_max];
    return {buf, write_display(buf, value)};
}
std::string display(float value) {
    char buf[display_text_max];
    return {buf, write_display(buf, value)};
}
std::string debug(double value) {
    char buf[debug_text_max];
    return {buf, write_debug(buf, value)};
}
std::string debug(float value) {
    char buf[debug_text_max];
    return {buf, write_debug(buf, value)};
}

namespace {

template <class T>
std::string list_of(std::span<const T> values) {
    std::string out = "[";
    char buf[debug_text_max];
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The separator goes before each element but the first, so an empty span gives "[]".
        if (i) out += ", ";
        out.append(buf, write_debug(buf, values[i]));
    }
    return out + "]";
}

}  // namespace

std::string debug_list(std::span<const double> values) { return list_of(values); }
std::string debug_list(std::span<const float> values) { return list_of(values); }

std::string fixed(double value, int precision) {
    if (!std::isfinite(value)) {
        char buf[8];
        return {buf, non_finite(buf, value)};
    }
    // A negative precision counts as 0; it must be raised before the conversion to an unsigned
    // size below.
    if (precision < 0) precision = 0;
    // The longest exact expansion of a double has 767 significant digits.
    std::string buf(static_cast<std::size_t>(precision) + 400, '\0');
    // The largest double has 309 digits before the point, so the 400 extra places also cover the
    // sign and the point.
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, precision);
    if (r.ec != std::errc()) return fmt::format("{:.{}f}", value, precision);
    buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
    return buf;
}

void append_escaped(std::string& out, std::string_view text, char quote) {
    std::size_t i = 0;
    while (i < text.size()) {
        // decode_utf8 moves `i` past what it read, and the loop depends on that to end. The
        // `continue`s below go on to the next character of the text.
        const char32_t c = decode_utf8(text, i);
        switch (c) {
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\\': out += "\\\\"; continue;
        case '\0': out += "\\0"; continue;
        default: break;
        }
        // The other kind of quote passes through unchanged, so debug_str leaves an apostrophe
        // bare.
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
