/*
 * Turns text into a double or float in three steps: strip the sign, match the named values or
 * check the decimal syntax, then let from_chars convert the digits. The sign goes back on at the
 * end. from_chars reports one error for both too large and too small, so a separate scan of the
 * digits chooses between infinity and zero.
 */
#include "zvk_core/parse_float.hpp"

#include <charconv>
#include <limits>
#include <system_error>

namespace zvk_core {

namespace {

// Plain ASCII comparison, independent of the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Folds only text, so lower has to be given in lower case. Adding 32 maps ASCII 'A' to 'a'.
bool same_nocase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (c != lower[i]) return false;
    }
    return true;
}

// digits [. digits] | . digits, then an optional exponent with digits.
bool is_decimal(std::string_view t) {
    std::size_t i = 0, digits = 0;
    for (; i < t.size() && is_digit(t[i]); ++i) ++digits;
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && is_digit(t[i]); ++i) ++digits;
    }
    // Digits on both sides of the point share one count, so "1." and ".5" pass while "." and "e5"
    // fail.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        for (; i < t.size() && is_digit(t[i]); ++i) ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    // Leftover characters reject the text, as the "f" in "1.5f" does.
    return i == t.size();
}

// Whether a decimal whose conversion fell out of range was too large
// (rather than too small): its leading significant digit's place decides.
bool overflows(std::string_view digits) {
    // "123" gives 3 and "0.001" gives -2, so a nonzero value lies below ten to the power of place
    // and at least a tenth of that.
    long place = 0;  // decimal exponent of the first significant digit, +1
    bool seen_point = false, significant = false;
    std::size_t i = 0;
    for (; i < digits.size() && digits[i] != 'e' && digits[i] != 'E'; ++i) {
        const char c = digits[i];
        if (c == '.') {
            seen_point = true;
        } else if (!significant && c == '0') {
            if (seen_point) --place;
        } else {
            significant = true;
            if (!seen_point) ++place;
        }
    }
    long exponent = 0;
    if (i < digits.size()) {
        ++i;
        bool negative = false;
        if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
        for (; i < digits.size(); ++i) {
            // Stops growing at six digits, so a very long exponent cannot overflow: twenty nines
            // end as 999999, which still decides the sign of the sum.
            if (exponent < 100000) exponent = exponent * 10 + (digits[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    // Values that fall out of range are far from 1, so the sign is enough: "1e400" gives 1 + 400 =
    // 401, too large, and "1e-400" gives 1 - 400 = -399, too small.
    return place + exponent > 0;
}

template <class F>
std::optional<F> parse(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        // from_chars does not accept a leading plus, so the sign is removed here. A second sign,
        // as in "+-1", then fails the syntax check.
        text.remove_prefix(1);
    }
    F magnitude = 0;
    if (same_nocase(text, "inf") || same_nocase(text, "infinity")) {
        magnitude = std::numeric_limits<F>::infinity();
    } else if (same_nocase(text, "nan")) {
        magnitude = std::numeric_limits<F>::quiet_NaN();
    } else {
        // from_chars alone would also take "nan(...)" and stop early on a
        // bad exponent; the syntax is checked first.
        if (!is_decimal(text)) return std::nullopt;
        const char* end = text.data() + text.size();
        // Converts straight to F, so a float is rounded once.
        const auto r = std::from_chars(text.data(), end, magnitude, std::chars_format::general);
        if (r.ec == std::errc::result_out_of_range) {
            magnitude = overflows(text) ? std::numeric_limits<F>::infinity() : F(0);
        } else if (r.ec != std::errc() || r.ptr != end) {
            return std::nullopt;
        }
    }
    // Negating last also gives -0.0, negative infinity and a NaN with its sign set.
    return negative ? -magnitude : magnitude;
}

}  // namespace

std::optional<double> parse_f64(std::string_view text) { return parse<double>(text); }
std::optional<float> parse_f32(std::string_view text) { return parse<float>(text); }

}  // namespace zvk_core
