// Keeping chosen points in the picture: the pull-back grows for points
// outside or behind, shrinks for points near the centre, and stays 0
// without points.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zvk_game/matchcam/camera.hpp"

namespace {

using zvk_game::matchcam::Inputs;
using zvk_game::matchcam::MatchCamera;
using zvk_game::scene_math::Vec3;

// The point lies 200 behind the eye. Even at the least growth of 0.15 a call, 400 calls would
// cover 60, so the cap of 40 is met within the loop.
TEST(Frame, APointBehindTheEyeGrowsBackUpTo40) {
    MatchCamera cam;
    const Vec3 p{0, 0, 0};
    const Vec3 d{0, 0, 1};
    const std::vector<Vec3> behind{{0, 0, -200}};
    float prev = cam.back;
    for (int i = 0; i < 400; ++i) {
        cam.frame(behind, p, d, true);
        // The step that reaches the cap may be cut short, so the minimum growth is asked for just
        // while a full 0.15 still fits below 40.
        if (prev < 40 - 0.15f) {
            EXPECT_GE(cam.back - prev, 0.15f - 1e-6f) << i;
        }
        EXPECT_LE(cam.back, 40);
        prev = cam.back;
    }
    EXPECT_EQ(cam.back, 40);
}

TEST(Frame, TwoPointsNearTheCentreShrinkBackByThreePercentDownToZero) {
    MatchCamera cam;
    cam.back = 20;
    const Vec3 p{0, 0, 0};
    const Vec3 d{0, 0, 1};
    // Far along the tilted view line, so that the eye's pull-back hardly
    // moves them off the centre.
    const float y = float(1.75 - 2000 * std::sin(0.4)), z = float(-12 + 2000 * std::cos(0.4));
    const std::vector<Vec3> near{{5, y, z}, {-5, y, z}};
    for (int i = 0; i < 300 && cam.back > 0; ++i) {
        const double before = cam.back;
        cam.frame(near, p, d, false);
        const double want = std::max(before - std::max(0.03 * before, 0.2), 0.0);
        ASSERT_NEAR(cam.back, want, 1e-5) << i;
        // Shrinking does not count as framing.
        EXPECT_FALSE(cam.framing);
    }
    EXPECT_EQ(cam.back, 0);
}

TEST(Frame, APointFarToTheSideTurnsTowardItByAtMost006) {
    MatchCamera cam;
    const std::vector<Vec3> side{{60, 0, 20}};
    const Vec3 d{0, 0, 1};
    const Vec3 out = cam.frame(side, {0, 0, 0}, d, true);
    EXPECT_TRUE(cam.framing);
    EXPECT_FLOAT_EQ(std::fabs(cam.turn), 0.06f);
    // d is the unit z axis, so turning it by 0.06 about the vertical leaves sin(0.06) in x. The
    // absolute values leave the sign of turn open.
    EXPECT_NEAR(std::fabs(out.x), std::sin(0.06), 1e-6);
    // Smoothed, the same raw turn moves 15 % of the way.
    MatchCamera soft;
    soft.frame(side, {0, 0, 0}, d, false);
    EXPECT_NEAR(std::fabs(soft.turn), 0.06 * 0.15, 1e-7);
}

TEST(Frame, ASettlingStepFramesSixtyTimesAndLogsEachCall) {
    Inputs in;
    in.ball = {0, 2, 0};
    in.subject = in.ball;
    in.rival = in.ball;
    in.attack_hoops = {-97.5f, 15, 0};
    in.own_hoops = {97.5f, 15, 0};
    in.keep = {Vec3{300, 2, 0}, Vec3{5, 2, 10}};  // the first behind the eye
    MatchCamera cam;
    setenv("ZVK_CAM_FRAME_LOG", "1", 1);
    testing::internal::CaptureStderr();
    cam.step(in);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("ZVK_CAM_FRAME_LOG");
    std::size_t lines = 0;
    for (std::size_t at = err.find("    frame lo "); at != std::string::npos; at = err.find("    frame lo ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 60u);
    // As many newlines as frame lines: nothing else reached stderr during the step.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 60);
    // 60 calls at the minimum growth of 0.15 give 9, less a little for float rounding.
    EXPECT_GE(cam.back, 60 * 0.15f - 1e-4f);
}

TEST(Frame, FrameLogLineIsWordedExactly) {
    MatchCamera cam;
    setenv("ZVK_CAM_FRAME_LOG", "", 1);
    testing::internal::CaptureStderr();
    cam.frame(std::vector<Vec3>{{0, 0, -30}}, {0, 0, 0}, {0, 0, 1}, true);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("ZVK_CAM_FRAME_LOG");
    // The whole text is compared, which fixes the indent, the decimals of each field and the
    // closing newline.
    EXPECT_EQ(err, "    frame lo 0.00 hi 2.00 high 0.00 behind true turn 0.060 back 1.1\n");
}

TEST(Frame, WithoutKeptPointsBackAndTurnStayZero) {
    Inputs in;
    in.ball = {10, 3, 4};
    in.subject = in.ball;
    in.rival = in.ball;
    in.attack_hoops = {-97.5f, 15, 0};
    in.own_hoops = {97.5f, 15, 0};
    MatchCamera cam;
    // Starting away from 0 shows that a step without kept points clears both values at once
    // instead of easing them down.
    cam.back = 5;
    cam.turn = 0.02f;
    for (int i = 0; i < 8; ++i) {
        cam.step(in);
        EXPECT_EQ(cam.back, 0);
        EXPECT_EQ(cam.turn, 0);
        EXPECT_FALSE(cam.framing);
    }
}

}  // namespace
