#pragma once
// Float text read as Rust's `str::parse` reads it, whatever the C locale:
// an optional sign, then "inf", "infinity" or "nan" in any letter case, or
// decimal digits with an optional point and an optional exponent ("1",
// "-2.5", "1.", ".5", "1e-3", "+4E+2"). No blanks, no hexadecimal, no
// "nan(...)". The whole text must be the number.
//
// Correctly rounded in the asked width (an f32 is not rounded through an
// f64); past the range, infinity; below the smallest subnormal, zero; the
// sign is kept on both and on NaN.

#include <optional>
#include <string_view>

namespace zvk_core {

std::optional<double> parse_f64(std::string_view text);
std::optional<float> parse_f32(std::string_view text);

}  // namespace zvk_core
