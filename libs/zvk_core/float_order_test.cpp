/*
 * Pins how the float helpers treat NaN on either side, then their ordinary results in both float
 * and double. Infinity is clamped to the bound like any other value outside the range.
 */
#include "zvk_core/float_order.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(FloatOrder, NaNOperandsFollowRust) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(zvk_core::float_min(nan, 1.0f), 1.0f);
    EXPECT_EQ(zvk_core::float_min(1.0f, nan), 1.0f);
    EXPECT_EQ(zvk_core::float_max(nan, 0.0f), 0.0f);
    EXPECT_EQ(zvk_core::float_max(0.0f, nan), 0.0f);
    // With no number to fall back on the result stays NaN, which needs isnan because NaN never
    // equals itself.
    EXPECT_TRUE(std::isnan(zvk_core::float_min(nan, nan)));
    EXPECT_TRUE(std::isnan(zvk_core::float_clamp(nan, -1.0f, 1.0f)));

    EXPECT_EQ(zvk_core::float_min(-2.0, 3.0), -2.0);
    EXPECT_EQ(zvk_core::float_max(-2.0, 3.0), 3.0);
    EXPECT_EQ(zvk_core::float_clamp(2.0f, -1.0f, 1.0f), 1.0f);
    EXPECT_EQ(zvk_core::float_clamp(-std::numeric_limits<float>::infinity(), -1.0f, 1.0f), -1.0f);
    EXPECT_EQ(zvk_core::float_clamp(0.25f, -1.0f, 1.0f), 0.25f);
}

}  // namespace
