/*
 * Checks the camera's view-projection matrix by sending world points through it and dividing by w,
 * as the GPU does.
 */
#include "zvk_render/gpu.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace zvk_render {
namespace {

std::array<float, 4> apply(const Mat4& m, std::array<float, 4> p) {
    std::array<float, 4> out{};
    for (int r = 0; r < 4; ++r) {
        // The matrix is stored column by column, so row `r` of column `k` is at `k * 4 + r`.
        for (int k = 0; k < 4; ++k) out[r] += m[k * 4 + r] * p[k];
    }
    return out;
}

TEST(Camera, ViewProjectionMapsTheTargetToTheCentreAndTheClipPlanesToZeroAndOne) {
    const Camera camera{{0, 0, -10}, {0, 0, 0}, {0, 2, 0.1f}, 1.2f, 0.5f, 200.0f};
    const Mat4 m = camera.view_proj(1.0f);
    const float r = camera.far / (camera.far - camera.near);

    auto origin = apply(m, {0, 0, 0, 1});
    EXPECT_NEAR(origin[0] / origin[3], 0.0f, 1e-6f);
    EXPECT_NEAR(origin[1] / origin[3], 0.0f, 1e-6f);
    // The target is 10 from the eye: with near 0.5 and far 200, `r` is about 1.0025 and the depth
    // about 0.952.
    EXPECT_NEAR(origin[2] / origin[3], r - r * camera.near / 10.0f, 1e-6f);

    // The eye is at z = -10 and looks towards +z, so the near plane lies at z = -9.5.
    auto near = apply(m, {0, 0, -10 + camera.near, 1});
    EXPECT_NEAR(near[2] / near[3], 0.0f, 1e-6f);
    auto far = apply(m, {0, 0, -10 + camera.far, 1});
    EXPECT_NEAR(far[2] / far[3], 1.0f, 1e-6f);

    // x to the right and y up on the screen, as in the world.
    auto right_up = apply(m, {1, 1, 0, 1});
    EXPECT_GT(right_up[0] / right_up[3], 0.0f);
    EXPECT_GT(right_up[1] / right_up[3], 0.0f);

    // Aspect 2 halves the horizontal scale.
    const Mat4 wide = camera.view_proj(2.0f);
    EXPECT_NEAR(wide[0], m[0] / 2, 1e-6f);
    EXPECT_NEAR(wide[5], m[5], 1e-6f);
    // The vertical scale is the cotangent of half the 1.2 radian field of view.
    EXPECT_NEAR(m[5], std::cos(0.6f) / std::sin(0.6f), 1e-5f);
}

}  // namespace
}  // namespace zvk_render
