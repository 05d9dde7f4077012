#include "zvk_formats/heightmap.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_core/utf8_decode.hpp"

namespace zvk_formats::heightmap {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decoder's description of the first bad sequence, if any.
std::optional<std::string> utf8_fault(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const zvk_core::Utf8Step step = zvk_core::decode_utf8_step(text, i);
        if (step.truncated) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
        if (!step.valid) return fmt::format("invalid utf-8 sequence of {} bytes from index {}", step.length, i);
        i += step.length;
    }
    return std::nullopt;
}

bool separator(char c) { return c == ' ' || c == ',' || c == '\n' || c == '\r'; }

// The pieces between separators, without empty ones; stops counting once past
// `limit`, as more cannot change the verdict.
std::vector<std::string_view> pieces(std::string_view text, std::size_t limit, std::size_t& count) {
    std::vector<std::string_view> out;
    count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && separator(text[i])) ++i;
        if (i == text.size()) break;
        const std::size_t start = i;
        while (i < text.size() && !separator(text[i])) ++i;
        ++count;
        if (out.size() < limit) out.push_back(text.substr(start, i - start));
    }
    return out;
}

}  // namespace

std::optional<double> parse_number(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    if (zvk_core::eq_ignore_ascii_case(s, "inf") || zvk_core::eq_ignore_ascii_case(s, "infinity")) {
        return sign * std::numeric_limits<double>::infinity();
    }
    if (zvk_core::eq_ignore_ascii_case(s, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);

    // Digits with at most one point, at least one digit, then e, sign, digits.
    // The decimal place of the first non-zero digit is kept to tell overflow
    // from underflow where the value cannot be represented.
    std::size_t i = 0, digits = 0;
    bool point = false, nonzero = false;
    std::int64_t whole_digits = 0, zeros_after_point = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' && !point) {
            point = true;
        } else if (is_digit(c)) {
            ++digits;
            nonzero = nonzero || c != '0';
            if (!point && nonzero) ++whole_digits;
            if (point && !nonzero) ++zeros_after_point;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    const std::int64_t magnitude = whole_digits > 0 ? whole_digits - 1 : -zeros_after_point - 1;
    std::int64_t exponent = 0;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
        std::size_t j = i + 1;
        bool exp_negative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp_negative = s[j++] == '-';
        if (j == s.size()) return std::nullopt;
        for (; j < s.size(); ++j) {
            if (!is_digit(s[j])) return std::nullopt;
            if (exponent < 100000000) exponent = exponent * 10 + (s[j] - '0');
        }
        if (exp_negative) exponent = -exponent;
    }

    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc{} || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return sign * value;
}

util::Result<HeightMap> parse(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto fault = utf8_fault(text)) return util::fail(util::Error::msg("not text: " + *fault));
    std::size_t count = 0;
    const std::vector<std::string_view> found = pieces(text, numbers, count);
    if (count != numbers) return util::fail(util::Error::msg(fmt::format("{} numbers, expected {}", count, numbers)));
    HeightMap map{};
    for (std::size_t n = 0; n < numbers; ++n) {
        const std::optional<double> v = parse_number(found[n]);
        if (!v) return util::fail(util::Error::msg("not a number: " + zvk_core::debug_str(found[n])));
        map[n / (rows * columns)][(n / columns) % rows][n % columns] = *v;
    }
    return map;
}

}  // namespace zvk_formats::heightmap
