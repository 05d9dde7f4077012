#include "zvk_sim/rng.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

using zvk_sim::rng::Rand;

TEST(Rand, SeedOneGivesTheKnownSequence) {
    Rand r{1};
    const std::array<std::uint32_t, 6> values{41, 18467, 6334, 26500, 19169, 15724};
    for (std::uint32_t v : values) EXPECT_EQ(r.next(), v);
    EXPECT_EQ(r.state, 1030492215u);
}

TEST(Rand, SeedZeroFirstDraw) {
    Rand r{0};
    EXPECT_EQ(r.next(), 38u);
    EXPECT_EQ(r.state, 2531011u);
    Rand u{0};
    EXPECT_EQ(u.unit(), 38.0 * 3.051850947599719e-05);
}

TEST(Rand, UnitIsOneMultiplicationAndReachesOne) {
    // The constant is the double nearest 1/32767 and 100/32767.
    EXPECT_EQ(3.051850947599719e-05, 1.0 / 32767.0);
    EXPECT_EQ(0.0030518509475997192, 100.0 / 32767.0);
    // Find a state whose next value is 32767: the top bits of the new state.
    Rand r{0};
    for (std::uint32_t s = 0;; ++s) {
        Rand probe{s};
        if (probe.next() == 32767) {
            r.state = s;
            break;
        }
    }
    EXPECT_EQ(r.unit(), 1.0);
}

TEST(Rand, UnitDiffersFromDivisionSomewhere) {
    // Multiplying by the rounded reciprocal is not always the division;
    // draws must use the multiplication.
    int differing = 0;
    for (int v = 0; v <= 32767; ++v)
        if (static_cast<double>(v) * 3.051850947599719e-05 != static_cast<double>(v) / 32767.0) ++differing;
    EXPECT_GT(differing, 0);
}

}  // namespace
