#pragma once
// Turning a float token of the text ("-1.5e3", "inf", "NaN", already free
// of `_`) into a number the way Rust does: correctly rounded, overflowing
// to infinity, underflowing to zero.

#include <string_view>

namespace ron {

double token_to_f64(std::string_view token);
float token_to_f32(std::string_view token);

}  // namespace ron
