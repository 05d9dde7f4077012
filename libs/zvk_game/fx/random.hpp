#pragma once
// The effects' own random numbers: a 32-bit xorshift whose state lives in
// the Fx, so a match's effects draw the same numbers on every machine.

#include <cstdint>

namespace zvk_game::fx {

inline std::uint32_t xorshift(std::uint32_t& state) {
    std::uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

// In [0, 1).
inline float uniform(std::uint32_t& state) { return static_cast<float>(xorshift(state) >> 8) * 0x1p-24f; }

// base + variance * r with r in [-1, 1).
inline float spread(std::uint32_t& state, float base, float variance) {
    return base + variance * (2 * uniform(state) - 1);
}

}  // namespace zvk_game::fx
