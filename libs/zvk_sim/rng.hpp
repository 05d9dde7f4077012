#pragma once
// The simulation's one random generator: a 32-bit linear congruential
// generator with a 15-bit output. The seed is the initial state. Draws must
// happen in the fixed call order of the tick, so that peers agree.

#include <cstdint>

namespace zvk_sim::rng {

struct Rand {
    std::uint32_t state = 0;

    // Advances once; the 15-bit value 0..32767.
    std::uint32_t next() {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7fffu;
    }

    // One draw times the double nearest 1/32767: one multiplication, which
    // can differ in the last bit from a division by 32767.
    double unit() { return static_cast<double>(next()) * 3.051850947599719e-05; }

    // One draw times the double nearest 100/32767.
    double percent() { return static_cast<double>(next()) * 0.0030518509475997192; }

    bool operator==(const Rand&) const = default;
};

}  // namespace zvk_sim::rng
