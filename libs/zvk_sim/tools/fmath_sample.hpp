#pragma once
// A fixed sample of arguments for the portable maths functions and the
// FNV-1a hash of their results' bits. Builds that disagree on any result
// give different hashes; tools/check_fmath_builds.sh compares them across
// optimisation levels and compilers.

#include <bit>
#include <cstdint>

#include "zvk_sim/fmath.hpp"

namespace zvk_sim::fmath_sample {

struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi).
    double uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(next() >> 11) * 0x1p-53); }
};

inline void mix(std::uint64_t& h, std::uint64_t bits) {
    for (int i = 0; i < 8; ++i) {
        h ^= (bits >> (8 * i)) & 0xff;
        h *= 0x100000001b3ull;
    }
}

// Hash of every function over `count` arguments per function.
inline std::uint64_t outputs_hash(int count) {
    SplitMix rng{12345};
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < count; ++i) {
        const double wide = std::bit_cast<double>(rng.next() & 0x7fefffffffffffffull) * ((i & 1) ? -1.0 : 1.0);
        const double near = rng.uniform(-20.0, 20.0);
        mix(h, std::bit_cast<std::uint64_t>(fmath::sin(near)));
        mix(h, std::bit_cast<std::uint64_t>(fmath::cos(near)));
        mix(h, std::bit_cast<std::uint64_t>(fmath::sin(wide)));
        mix(h, std::bit_cast<std::uint64_t>(fmath::cos(wide)));
        mix(h, std::bit_cast<std::uint64_t>(fmath::acos(rng.uniform(-1.0, 1.0))));
        mix(h, std::bit_cast<std::uint64_t>(fmath::exp(rng.uniform(-746.0, 710.0))));
        const float f = static_cast<float>(rng.uniform(-100.0, 100.0));
        mix(h, std::bit_cast<std::uint32_t>(fmath::sin_f32(f)));
        mix(h, std::bit_cast<std::uint32_t>(fmath::cos_f32(f)));
    }
    return h;
}

}  // namespace zvk_sim::fmath_sample
