/*
 * Converts float tokens to double or float through one template. The sign and the words `inf` and
 * `NaN` are handled by hand, the digits go to std::from_chars, and a result out of range is
 * settled by looking at the token again.
 */
#include "ron/number.hpp"

#include <charconv>
#include <limits>
#include <system_error>

namespace ron {

namespace {

// Whether a decimal token whose conversion fell out of range was too large
// (rather than too small): its leading significant digit's place decides.
bool overflows(std::string_view digits) {
    // For "0.001e5" the two zeros after the point give -2, and with the exponent 5 the sum is 3:
    // the value 100 has three digits before its point. "1e400" gives 401, so too large.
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
            // The cap stops the growth at 999999 at most, so a long exponent cannot overflow the
            // long.
            if (exponent < 100000) exponent = exponent * 10 + (digits[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    return place + exponent > 0;
}

// Converts straight to F, since going through double would round a float twice. The sign is put
// back last, so "-0" and a negative underflow keep it.
template <class F>
F convert(std::string_view token) {
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        token.remove_prefix(1);
    }
    F magnitude = 0;
    if (token == "inf") {
        magnitude = std::numeric_limits<F>::infinity();
    } else if (token == "NaN") {
        magnitude = std::numeric_limits<F>::quiet_NaN();
    } else {
        const auto r =
            std::from_chars(token.data(), token.data() + token.size(), magnitude, std::chars_format::general);
        // from_chars reports both directions with the same code and leaves the value untouched.
        if (r.ec == std::errc::result_out_of_range)
            magnitude = overflows(token) ? std::numeric_limits<F>::infinity() : F(0);
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace

double token_to_f64(std::string_view token) { return convert<double>(token); }
float token_to_f32(std::string_view token) { return convert<float>(token); }

}  // namespace ron
