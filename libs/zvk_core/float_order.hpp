#pragma once
// Minimum, maximum and clamp of floats with Rust's rules: `min` and `max`
// ignore a NaN operand (so a NaN setting falls back to the bound), `clamp`
// keeps a NaN value. std::min and std::max instead depend on operand order.

#include <cmath>
#include <concepts>

namespace zvk_core {

template <std::floating_point F>
constexpr F float_min(F a, F b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return b < a ? b : a;
}

template <std::floating_point F>
constexpr F float_max(F a, F b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a < b ? b : a;
}

// `lo` <= `hi`, neither NaN. A NaN `value` comes out NaN.
template <std::floating_point F>
constexpr F float_clamp(F value, F lo, F hi) {
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}

}  // namespace zvk_core
