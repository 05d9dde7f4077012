/*
 * Checks saturating_cast at and beyond the limits of signed and unsigned integers, from both float
 * and double, along with NaN and infinities.
 */
#include "zvk_core/cast.hpp"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

using zvk_core::saturating_cast;

TEST(SaturatingCast, ClampsAndZeroesNaN) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(saturating_cast<std::int32_t>(std::nanf("")), 0);
    EXPECT_EQ(saturating_cast<std::int32_t>(inf), INT32_MAX);
    EXPECT_EQ(saturating_cast<std::int32_t>(-inf), INT32_MIN);
    EXPECT_EQ(saturating_cast<std::int32_t>(3e9f), INT32_MAX);
    EXPECT_EQ(saturating_cast<std::int32_t>(-2.7f), -2);
    // The exclusive upper bound for this type is (127 + 1) * 2 = 256, so 300 clamps to 255.
    EXPECT_EQ(saturating_cast<std::uint8_t>(300.0), 255);
    EXPECT_EQ(saturating_cast<std::uint8_t>(-1.0), 0);
    // A double holds this maximum exactly, so it converts normally; the next line is the first
    // value to clamp.
    EXPECT_EQ(saturating_cast<std::uint32_t>(4294967295.0), 4294967295u);
    EXPECT_EQ(saturating_cast<std::uint32_t>(4294967296.0), 4294967295u);
    EXPECT_EQ(saturating_cast<std::int64_t>(9.3e18), INT64_MAX);
    EXPECT_EQ(saturating_cast<std::uint64_t>(1e30f), UINT64_MAX);
    // The largest float below 2^31 converts exactly.
    EXPECT_EQ(saturating_cast<std::int32_t>(2147483520.0f), 2147483520);
}

}  // namespace
