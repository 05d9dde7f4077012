// The orbit framing the viewer and the shot share.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "zvk_game/tools/framing.hpp"

namespace {

using zvk_game::Orbit;

// The unit box has its centre at the origin, so at yaw and pitch 0 the whole distance lies on z
// and the eye's z can be compared with it directly.
TEST(Framing, FramesTheFirstModelsBoxOrTheUnitBox) {
    const auto none = zvk_game::frame(std::nullopt, Orbit{0, 0, 1});
    const auto unit = zvk_game::frame(std::pair{zvk_assets::model::Vec3{-1, -1, -1}, zvk_assets::model::Vec3{1, 1, 1}},
                                      Orbit{0, 0, 1});
    EXPECT_EQ(none.eye, unit.eye);
    EXPECT_EQ(none.target, (std::array<float, 3>{0, 0, 0}));
    // Half the diagonal of the 2-unit cube, over sin 20 degrees: seen from -z.
    const float distance = std::sqrt(3.0f) / 0.34202012f;
    // Worked out, the distance is 1.7321 / 0.3420, about 5.064, so the eye stands near z = -5.064.
    EXPECT_NEAR(none.eye[2], -distance, 1e-4);
    EXPECT_NEAR(none.near, 0.01f * distance, 1e-5);
    EXPECT_NEAR(none.far, distance + 4 * std::sqrt(3.0f), 1e-4);
    EXPECT_FLOAT_EQ(none.fov_y, 0.6981317f);
    // Zoom divides the distance, so 2 brings the eye to half of it.
    EXPECT_NEAR(zvk_game::frame(std::nullopt, Orbit{0, 0, 2}).eye[2], -distance / 2, 1e-4);

    // A flat box still has a distance.
    const auto point = zvk_game::frame(std::pair{zvk_assets::model::Vec3{3, 3, 3}, zvk_assets::model::Vec3{3, 3, 3}},
                                       Orbit{30, 15, 1});
    // Both corners are the same point, so the diagonal is 0 and the smallest radius takes over;
    // near would otherwise be 0.
    EXPECT_GT(point.near, 0);
    EXPECT_TRUE(std::isfinite(point.eye[0]));
}

TEST(Framing, LookAtMovesEyeAndTargetTogether) {
    // Unequal sides and a centre away from the origin, (1, 2, 3), so that a mistake in any one
    // axis shows.
    const zvk_game::Bounds box = std::pair{zvk_assets::model::Vec3{0, 0, 0}, zvk_assets::model::Vec3{2, 4, 6}};
    const auto plain = zvk_game::frame(box, Orbit{30, 15, 1});
    const auto moved = zvk_game::frame(box, Orbit{30, 15, 1}, std::array<float, 3>{10, -5, 2});
    EXPECT_EQ(moved.target, (std::array<float, 3>{10, -5, 2}));
    for (int i = 0; i < 3; ++i) {
        // Compared as nearly equal, because adding the offset to the eye rounds.
        EXPECT_FLOAT_EQ(moved.eye[i] - moved.target[i], plain.eye[i] - plain.target[i]) << i;
    }
    EXPECT_EQ(moved.up, plain.up);
    // These depend on the box and the zoom alone, so they stay exactly equal.
    EXPECT_EQ(moved.near, plain.near);
    EXPECT_EQ(moved.far, plain.far);
}

TEST(Framing, UpTurnsToZNearTheVertical) {
    // The change comes where the sine of the pitch passes 0.999: 87.3 degrees gives 0.9989 and
    // 87.5 gives 0.99905. Looking from below counts the same, as -87.5 shows.
    for (const auto& [pitch, up] : {std::pair{87.3f, std::array<float, 3>{0, 1, 0}}, {87.5f, {0, 0, 1}},
                                    {-87.5f, {0, 0, 1}}, {89.0f, {0, 0, 1}}, {0.0f, {0, 1, 0}}}) {
        EXPECT_EQ(zvk_game::frame(std::nullopt, Orbit{30, pitch, 1}).up, up) << pitch;
    }
}

TEST(Framing, StartingOrbitClampsTheZoomAndRefusesValuesThatAreNotFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    zvk_game::Args args;
    auto orbit = zvk_game::starting_orbit(args);
    ASSERT_TRUE(orbit);
    EXPECT_EQ(orbit->yaw, 30);
    EXPECT_EQ(orbit->pitch, 15);
    EXPECT_EQ(orbit->zoom, 1);
    // Zero and negative zooms are raised to the lower limit and not refused.
    for (const auto& [zoom, kept] : {std::pair{0.0f, 0.05f}, {-3.0f, 0.05f}, {1e9f, 50.0f}, {2.0f, 2.0f}}) {
        args.zoom = zoom;
        EXPECT_EQ(zvk_game::starting_orbit(args)->zoom, kept) << zoom;
    }
    // An infinite zoom is refused too, although clamping it would have given 50.
    for (float bad : {inf, -inf, nan}) {
        zvk_game::Args a;
        a.yaw = bad;
        EXPECT_FALSE(zvk_game::starting_orbit(a));
        // Starting again from the defaults leaves one bad value at a time, so each refusal is due
        // to that value alone.
        a = {};
        a.pitch = bad;
        EXPECT_FALSE(zvk_game::starting_orbit(a));
        a = {};
        a.zoom = bad;
        EXPECT_FALSE(zvk_game::starting_orbit(a));
        a = {};
        // One bad coordinate among good ones is enough.
        a.look_at = std::array<float, 3>{1, bad, 2};
        EXPECT_FALSE(zvk_game::starting_orbit(a));
    }
}

}  // namespace
