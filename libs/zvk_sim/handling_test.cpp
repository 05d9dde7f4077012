/*
 * Pins down the numbers of pad decoding, the throw charge and one steering tick. State carries
 * from call to call in the pad, the charge and the tackle, so the order of calls within a test is
 * part of what it checks.
 */
#include "zvk_sim/handling.hpp"

#include <gtest/gtest.h>

#include "zvk_sim/human.hpp"

namespace {

using namespace zvk_sim;

TEST(Pad, AxesAndButtonEdges) {
    human::Pad pad;
    std::array<std::uint16_t, 23> v{};
    v[0] = 32767;
    v[3] = 0;
    v[6] = 65535;
    v[12] = 1;
    pad.update(v, 0xffffffffu);
    EXPECT_EQ(pad.axes[0], 0.0);
    // (0 - 32767) x 3.051851e-05 lies just past -1. Taking off the 0.2 dead zone and scaling by
    // 1.25 keeps that small excess, as the axis is not clamped.
    EXPECT_DOUBLE_EQ(pad.axes[1], -1.0000000214625);
    EXPECT_NEAR(pad.axes[2], 1.0000381696, 1e-10);
    EXPECT_TRUE(pad.pressed[0]);
    pad.update(v, 64950);  // centred axes absent: at rest, triggers only
    EXPECT_TRUE(pad.held[0]);
    // The button is still down, so held stays true, but pressed marks only the tick on which it
    // went down.
    EXPECT_FALSE(pad.pressed[0]);
    EXPECT_EQ(pad.axes[1], 0.0);
}

TEST(Throw, ChargeReleaseAndTimeOut) {
    human::Throw t;
    human::Input aim;
    aim.action_held = true;
    const Vec3 fwd{2, 0, 0};
    EXPECT_TRUE(std::holds_alternative<human::Throw::AimPass>(t.step(aim, fwd, false)));
    const auto second = t.step(aim, fwd, false);
    ASSERT_TRUE(std::holds_alternative<human::Throw::AimPass>(second));
    EXPECT_EQ(std::get<human::Throw::AimPass>(second).dir, (Vec3{1, 0, 0}));
    const human::Input idle;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::holds_alternative<human::Throw::NoThrow>(t.step(idle, fwd, false)));
    // Two aiming ticks and four idle ones bring the count to 6, so the fifth idle tick releases.
    // The wait is those 4 idle ticks over 6.
    EXPECT_EQ(t.step(idle, fwd, false), (human::Throw::Result{human::Throw::ReleasePass{false, 4.0 / 6}}));

    human::Throw held;
    human::Input shoot;
    shoot.shoot_held = true;
    human::Throw::Result last;
    // The 25th tick finds a count of 24, and 24 + 1 > 24 ends the charge with the button still
    // down.
    for (int i = 0; i < 25; ++i) last = held.step(shoot, fwd, true);
    EXPECT_EQ(last, (human::Throw::Result{human::Throw::ReleaseShot{true}}));

    human::Throw never;
    // From the seventh tick on the release branch runs, but nothing was ever aimed, so it still
    // gives no throw.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(std::holds_alternative<human::Throw::NoThrow>(never.step(idle, fwd, false)));
}

TEST(Handling, StunnedPlayerIsNotPushed) {
    const handling::Params rules{10, 40, 0.1, 0.05};
    handling::Call call;
    call.stick = {1, 0, 0};
    call.target = std::make_pair(Vec3{1, 0, 0}, Vec3{0, 0, 0});
    call.rope = 20;
    tackle::TeamTackle stunned;
    stunned.stun = 5;
    const auto r = handling::step(rules, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, call, stunned);
    EXPECT_EQ(r.pos, (Vec3{0, 0, 0}));  // no push, not put 1.5 from the target
    EXPECT_EQ(r.vel, (Vec3{0, 0, 0}));

    tackle::TeamTackle free;
    call.stick = {0, 0, 0};
    const auto moved = handling::step(rules, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, call, free);
    EXPECT_EQ(moved.pos[0], -0.5);  // kept 1.5 from the target
}

TEST(Handling, RopeDrawsAtMostTwoUnits) {
    const handling::Params rules{10, 40, 0.1, 0.05};
    handling::Call call;
    call.target = std::make_pair(Vec3{100, 0, 0}, Vec3{0, 0, 0});
    call.rope = 10;
    tackle::TeamTackle t;
    t.knock_back = {0, 0, 24};
    const auto r = handling::step(rules, {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}, call, t);
    EXPECT_EQ(t.knock_back, (Vec3{0, 0, 0}));
    // The target is 90 past the rope of 10. A fifth of that would be 18, so the draw is cut to 2.
    EXPECT_NEAR(r.pos[0], 2.0, 1e-12);
    EXPECT_NEAR(r.pos[2], 24 * 0.75 / 24, 1e-12);
    // The first step used up the knock-back in `t`, so only the rope acts here: 1 past it gives a
    // draw of 0.2.
    const auto near = handling::step(rules, {{89, 0, 0}, {0, 0, 0}, {1, 0, 0}}, call, t);
    EXPECT_NEAR(near.pos[0], 100 - 10.8, 1e-12);  // a fifth of the way past the rope
}

}  // namespace
