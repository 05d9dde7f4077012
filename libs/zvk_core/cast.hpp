#pragma once
// Float-to-integer conversion that saturates at the integer's range and
// gives 0 for NaN; a plain static_cast out of range is undefined behaviour.

#include <cmath>
#include <concepts>
#include <limits>

namespace zvk_core {

template <std::integral Int, std::floating_point Float>
constexpr Int saturating_cast(Float value) {
    if (std::isnan(value)) return 0;
    // Compare in the float type against bounds that are exactly representable:
    // min is a power of two (or 0), max + 1 is a power of two.
    constexpr Float lo = static_cast<Float>(std::numeric_limits<Int>::min());
    constexpr Float hi_excl = static_cast<Float>(std::numeric_limits<Int>::max() / 2 + 1) * Float(2);
    if (value <= lo) return std::numeric_limits<Int>::min();
    if (value >= hi_excl) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

}  // namespace zvk_core
