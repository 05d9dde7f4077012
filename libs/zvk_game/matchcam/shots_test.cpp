/*
 * Drives Shots through real Match objects, changing their state and event list by hand between
 * ticks. The first test walks from the kick-off shot through the blend to the live view. The
 * second feeds events to see which goals start the goal shot and what ends it, and the last covers
 * the eye and the goal point falling together.
 */
#include "zvk_game/matchcam/shots.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "zvk_sim/console.hpp"

namespace {

using zvk_game::matchcam::View;
using zvk_game::scene_math::Vec3;
using zvk_game::shots::Shots;
using zvk_sim::world::Event;
using zvk_sim::world::EventKind;
using zvk_sim::world::Match;
namespace sm = zvk_game::scene_math;

Event event(EventKind kind, std::uint32_t tick) {
    Event e;
    e.kind = kind;
    e.tick = tick;
    return e;
}

const View live{{30, 8, -12}, {0.6f, 0, -0.8f}, {0, 1, 0}, 70};

TEST(Shots, KickOffShotThenABlendIntoTheLiveView) {
    Match m(zvk_sim::console::Console{}, 11);
    m.start_toss();
    ASSERT_TRUE(m.kick_off && !m.holder);
    Shots shots;
    EXPECT_FALSE(shots.tick(m));
    EXPECT_EQ(shots.kind, 1);
    const double f = m.pitch.floor({0, 0, 0});
    const View shot = shots.view(m, 0, live);  // team 0 attacks along -x
    EXPECT_NEAR(shot.eye.x, 0, 0);
    EXPECT_NEAR(shot.eye.y, f + 3, 1e-5);
    EXPECT_EQ(shot.eye.z, 20);
    // The direction before scaling is (0, -1, -20), of length sqrt(1 + 400).
    EXPECT_NEAR(shot.dir.y, -1 / std::sqrt(401.0), 1e-6);
    EXPECT_NEAR(shot.dir.z, -20 / std::sqrt(401.0), 1e-6);
    EXPECT_EQ(shot.fov, 55);
    EXPECT_EQ(shots.view(m, 1, live).eye.z, -20);
    // Turning team 1's attack round moves its eye to the other side, so the shot follows the
    // attack direction and not the team number. The reset restores the match for the steps below.
    m.teams[1].dir_override = -1.0;
    EXPECT_EQ(shots.view(m, 1, live).eye.z, 20);
    m.teams[1].dir_override.reset();

    m.kick_off.reset();  // the toss is taken
    EXPECT_TRUE(shots.tick(m));
    EXPECT_EQ(shots.kind, 2);
    EXPECT_EQ(shots.counter, 0u);
    const View start = shots.view(m, 0, live);
    // At counter 0 the live view has no weight, so the blend starts on the very picture the shot
    // ended with.
    EXPECT_EQ(start.eye, shot.eye);
    EXPECT_NEAR(start.dir.y, shot.dir.y, 1e-6);
    EXPECT_NEAR(start.dir.z, shot.dir.z, 1e-6);
    EXPECT_EQ(start.fov, 55);

    float gap = sm::length(start.eye - live.eye);
    // 35 ticks stay within the blend; the tick after the loop is the 36th and ends it.
    for (std::uint32_t c = 1; c < 36; ++c) {
        EXPECT_FALSE(shots.tick(m));
        ASSERT_EQ(shots.kind, 2);
        const View v = shots.view(m, 0, live);
        const double u = c / 36.0, s = u * u * (3 - 2 * u);
        EXPECT_NEAR(v.fov, 55 + s * 15, 1e-4);
        // The shot's eye has x = 0 and the live one 30, so x shows the eased fraction directly.
        EXPECT_NEAR(v.eye.x, s * 30, 1e-4);
        const float g = sm::length(v.eye - live.eye);
        // The eye must come strictly closer on every tick, with no step back or standstill.
        EXPECT_LT(g, gap) << c;
        gap = g;
        EXPECT_NEAR(sm::length(v.dir), 1, 1e-6);
    }
    shots.tick(m);
    EXPECT_EQ(shots.kind, 0);
    const View after = shots.view(m, 0, live);
    EXPECT_EQ(after.eye, live.eye);
    EXPECT_EQ(after.dir, live.dir);
}

TEST(Shots, KickOffEventsCutAndGoalsStartTheGoalShotUnlessScripted) {
    Match m(zvk_sim::console::Console{}, 11);
    Shots shots;
    m.events.push_back(event(EventKind::Restart, 3));
    EXPECT_TRUE(shots.tick(m));
    EXPECT_EQ(shots.kind, 0);
    // The event is still in the list, but the stored index has moved past it, so it does not cut
    // twice.
    EXPECT_FALSE(shots.tick(m));  // already seen

    // A special or uber move on the goal's tick, before or after it.
    for (const auto kind : {EventKind::SpecialMove, EventKind::UberMove}) {
        m.events.push_back(event(kind, 9));
        m.events.push_back(event(EventKind::Goal, 9));
        shots.tick(m);
        EXPECT_EQ(shots.kind, 0);
        m.events.push_back(event(EventKind::Goal, 10));
        m.events.push_back(event(kind, 10));
        shots.tick(m);
        EXPECT_EQ(shots.kind, 0);
    }
    // Same batch but different ticks: the move on 11 does not make the goal on 12 a scripted one.
    m.events.push_back(event(EventKind::SpecialMove, 11));
    m.events.push_back(event(EventKind::Goal, 12));
    // Set before the tick, because the goal point is copied from the ball when the event is read.
    m.ball_pos = {0, 17, 0};
    EXPECT_FALSE(shots.tick(m));
    EXPECT_EQ(shots.kind, 3);

    const View v = shots.view(m, 0, live);
    const double y = m.pitch.goal_height - 20 + 15.3;
    EXPECT_EQ(v.eye.x, -86);
    EXPECT_NEAR(v.eye.y, y, 1e-5);
    EXPECT_FLOAT_EQ(v.eye.z, 13.2f);
    // A ball at x = 0 and z = 0 takes the branch for x not above 0: the eye is at x = -86, z =
    // 13.2, so dx is 86.
    const double dx = 86, dy = 17 - y, dz = -13.2, n = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(v.dir.x, dx / n, 1e-6);
    EXPECT_NEAR(v.dir.y, dy / n, 1e-6);
    EXPECT_NEAR(v.dir.z, dz / n, 1e-6);
    EXPECT_EQ(v.fov, 55);

    // Held until the next kick-off, which ends it with a cut.
    shots.tick(m);
    EXPECT_EQ(shots.kind, 3);
    m.events.push_back(event(EventKind::Restart, 20));
    EXPECT_TRUE(shots.tick(m));
    EXPECT_EQ(shots.kind, 0);

    // The other end and the sign of z.
    shots.kind = 3;
    shots.lobbet = {50, 10, -3};
    const View w = shots.view(m, 0, live);
    EXPECT_EQ(w.eye.x, 86);
    EXPECT_FLOAT_EQ(w.eye.z, -13.2f);
    shots.lobbet = {50, 10, 0};
    EXPECT_FLOAT_EQ(shots.view(m, 0, live).eye.z, -13.2f);
}

TEST(Shots, AGoalSeenFromItsEyeFallsBackToX) {
    Match m(zvk_sim::console::Console{}, 11);
    Shots shots;
    shots.kind = 3;
    // The goal point sits exactly at the eye, leaving no direction to normalise.
    shots.lobbet = {-86, static_cast<float>(m.pitch.goal_height - 20 + 15.3), 13.2f};
    EXPECT_EQ(shots.view(m, 0, live).dir, (Vec3{1, 0, 0}));
}

}  // namespace
