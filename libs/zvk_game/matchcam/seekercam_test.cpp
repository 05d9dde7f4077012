/*
 * Checks the chase camera against values worked out by hand or recomputed in double precision. The
 * cases cover a seeker at rest, the easing in and out of a boost, the window and strength of the
 * shake, a missing heading and a fast seeker. Where only the inputs of a single step matter, a
 * fresh SeekerCam is used so that no smoothed state carries over.
 */
#include "zvk_game/matchcam/seekercam.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using zvk_game::scene_math::Vec3;
using zvk_game::seekercam::Inputs;
using zvk_game::seekercam::SeekerCam;
namespace sm = zvk_game::scene_math;

TEST(SeekerCam, ASeekerAtRestIsSeenCloseAndNarrow) {
    Inputs in;
    in.pos = {10, 20, 30};
    in.heading = {3, 0, 4};
    in.tick = 100;
    SeekerCam cam;
    const auto v = cam.step(in);
    // Without speed k is 1, which replaces the eased 70 by 70 - 45.
    EXPECT_FLOAT_EQ(v.fov, 25);
    // l = h; s = (h.z, 0, -h.x) = (0.8, 0, -0.6), so u = h x s = (0, 1, 0).
    const double h[3] = {0.6, 0, 0.8};
    const double u[3] = {0, 1, 0};
    const double eye[3] = {10 - 4.90625 * h[0] + 5.3 * u[0], 20 - 4.90625 * h[1] + 5.3 * u[1],
                           30 - 4.90625 * h[2] + 5.3 * u[2]};
    EXPECT_NEAR(v.eye.x, eye[0], 1e-5);
    EXPECT_NEAR(v.eye.y, eye[1], 1e-5);
    EXPECT_NEAR(v.eye.z, eye[2], 1e-5);
    // The view dips by 0.9 of the up axis when k is 1, then has to be brought back to unit length.
    double d[3] = {h[0] - 0.9 * u[0], h[1] - 0.9 * u[1], h[2] - 0.9 * u[2]};
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    EXPECT_NEAR(v.dir.x, d[0] / n, 1e-6);
    EXPECT_NEAR(v.dir.y, d[1] / n, 1e-6);
    EXPECT_NEAR(v.dir.z, d[2] / n, 1e-6);
    EXPECT_NEAR(v.up.y, 1, 1e-6);
}

TEST(SeekerCam, BoostingEasesTheDistanceOutAndBack) {
    Inputs in;
    in.heading = {1, 0, 0};
    in.human = true;
    in.main = true;
    in.boosting = true;
    SeekerCam cam(60);
    // Three steps of 5 / 3 lead to 105. There the distance covered equals the minimum of 5, and
    // from then on it sets the step: 6.67 / 3 = 2.22 gives 108.89.
    const double first[] = {101.67, 103.33, 105, 106.67, 108.89};
    double d = 100, f = 60;
    for (int i = 0; i < 40; ++i) {
        cam.step(in);
        if (std::fabs(350 - d) >= std::fabs(100 - d))
            d += std::max(d - 100, 5.0) / 3;
        else
            d += (350 - d) / 3;
        if (std::fabs(105 - f) >= std::fabs(60 - f))
            f += std::max(f - 60, 0.02 * 45) / 3;
        else
            f += (105 - f) / 3;
        if (i < 5) {
            EXPECT_NEAR(cam.distance, first[i], 0.01) << i;
        }
        ASSERT_NEAR(cam.distance, d, 1e-3) << i;
        ASSERT_NEAR(cam.fov, f, 1e-4) << i;
    }
    EXPECT_NEAR(cam.distance, 350, 0.01);
    in.boosting = false;
    cam.step(in);
    // cam.distance has already moved when this line reads it, hence the wide tolerance; the next
    // check pins the direction.
    EXPECT_NEAR(cam.distance, 350 - std::max(350 - cam.distance, 5.0f) / 3, 5);
    EXPECT_LT(cam.distance, 350);
    EXPECT_EQ(cam.base_fov, 60);

    // Neither human nor main: nothing eases.
    SeekerCam other(60);
    in.human = in.main = false;
    in.boosting = true;
    other.step(in);
    EXPECT_EQ(other.distance, 100);
    EXPECT_EQ(other.fov, 60);
}

TEST(SeekerCam, HitsShakeOnlyAfterTick48AndFor48Ticks) {
    Inputs in;
    in.heading = {0, 0, 1};
    in.hit = true;
    in.hit_ticks = 10;
    in.tick = 40;
    // Tick 40 lies inside the opening 48 ticks, so the roll is exactly 0 and up is not rotated at
    // all, which permits an exact comparison.
    const Vec3 still = SeekerCam().step(in).up;
    EXPECT_EQ(still, (Vec3{0, 1, 0}));
    in.tick = 49;
    for (std::uint32_t t = 1; t < 48; ++t) {
        in.hit_ticks = t;
        const double f = 1 - t / 48.0, a = std::sin(15 * (1 - f)) * f * 0.5;
        const Vec3 up = SeekerCam().step(in).up;
        // s = (1, 0, 0) for a heading along z.
        EXPECT_NEAR(up.x, std::sin(a), 1e-5) << t;
        EXPECT_NEAR(up.y, std::cos(a), 1e-5) << t;
    }
    // The end is exclusive: at 48 ticks the shake is over.
    in.hit_ticks = 48;
    EXPECT_EQ(SeekerCam().step(in).up, (Vec3{0, 1, 0}));
    in.hit = false;
    in.barge = true;
    in.barge_ticks = 12;
    // f is 0.75 here. A barge fades with the square root of f, slower than a hit, but from a
    // smaller swing.
    const double f = 1 - 12 / 48.0, a = std::sin(15 * (1 - f)) * std::sqrt(f) * 0.2;
    EXPECT_NEAR(SeekerCam().step(in).up.x, std::sin(a), 1e-5);
}

TEST(SeekerCam, AZeroHeadingLooksAlongZ) {
    Inputs in;
    const auto v = SeekerCam().step(in);
    EXPECT_NEAR(v.eye.z, -4.90625, 1e-5);
    EXPECT_NEAR(v.eye.y, 5.3, 1e-5);
    EXPECT_EQ(v.up, (Vec3{0, 1, 0}));
    // The downward tilt of 0.9 stays below the forward length of 1, so the view still points
    // ahead.
    EXPECT_GT(v.dir.z, 0);
    EXPECT_NEAR(sm::length(v.dir), 1, 1e-6);
}

TEST(SeekerCam, FastSeekersUseTheEasedValuesUnchanged) {
    Inputs in;
    in.heading = {1, 0, 0};
    in.vel = {200, 0, 0};
    in.speed = 200;
    SeekerCam cam(70);
    zvk_game::matchcam::View v;
    for (int i = 0; i < 60; ++i) v = cam.step(in);
    // With the speed capped at 8 the sum tends to 80 and passes 78 after 36 steps, so 60 are
    // enough for k = 0.
    EXPECT_GE(cam.speed_sum, 78);
    EXPECT_EQ(v.fov, cam.fov);
    // k = 0 and z = 2: back = -5.25 * 1.5 + 1, lift = 2 - 1.4, l along x.
    EXPECT_NEAR(v.eye.x, -5.25 * 1.5 + 1, 1e-4);
    EXPECT_NEAR(v.eye.y, 0.6, 1e-5);
    EXPECT_EQ(v.dir, (Vec3{1, 0, 0}));
}

}  // namespace
