// Tackles, the special tackle, dodges and the scoring moves on hand-built
// matches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "zvk_sim/test_rand.hpp"
#include "zvk_sim/world.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::world;

using zvk_sim::testing::after;

TEST(Tackle, LungeTimeAndCone) {
    struct Case {
        double d;
        double lunge;
    };
    // The victim closes at speed 5: time (d - 1.5) / 15, never below 0.3.
    for (const Case c : {Case{8, 6.5 / 15 + 0.1}, Case{6, 4.5 / 15 + 0.1}, Case{4, 0.3 + 0.1}, Case{2.5, 0.3 + 0.1}}) {
        // A fresh record for each distance, because the lunge left by one try would block the
        // next.
        tackle::TeamTackle tt;
        // The distance 2.5 sits right on the limit: reach is strictly less than that, so this one
        // lunges.
        const tackle::Input in{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {c.d, 0, 0}, {-5, 0, 0}, 90, false};
        ASSERT_TRUE(std::holds_alternative<tackle::Lunge>(tt.tackle(in))) << c.d;
        EXPECT_DOUBLE_EQ(tt.lunge, c.lunge) << c.d;
        // The timer runs 0.1 longer than the travel time, which has to come off before the aim
        // point is worked out. At d = 8 the time is 0.4333 and the aim lies at 8 - 2.1667 =
        // 5.8333.
        const double time = tt.lunge - 0.1;
        EXPECT_NEAR(tt.lunge_disp[0], c.d - 5 * time, 1e-12);  // inside the cone: straight at the aim point
        EXPECT_NEAR(tt.acc[0], tt.lunge_disp[0] / time, 1e-12);
    }
    // Aim outside the half-cone: along the facing, 0.3 of the way.
    tackle::TeamTackle tt;
    // The recharge value has no say in tackle, which looks at stun and lunge alone.
    tt.recharge = -1;
    // The steering input has squared length 0.01, under the 0.25 needed, so the facing is used.
    // The victim is a right angle off: c - a is about 0.707, three times that clamps to 1, and the
    // factor becomes the full 0.3.
    const tackle::Input side{{0, 0, 0}, {0, 0, 1}, {0, 0, 0.1}, {8, 0, 0}, {0, 0, 0}, 90, false};
    tt.tackle(side);
    EXPECT_EQ(tt.lunge_disp[0], 0.0);
    EXPECT_NEAR(tt.lunge_disp[2], 0.3 * 8, 1e-12);
}

TEST(Tackle, ReachStunAndLunge) {
    tackle::TeamTackle tt;
    // At 24 units a second the victim covers 10 units in the 10 ticks of the tackle, so the
    // meeting point is 2 + 10 = 12.
    const tackle::Input near{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {24, 0, 0}, 90, false};
    const auto at = tt.tackle(near);
    ASSERT_TRUE(std::holds_alternative<tackle::TackleAt>(at));
    EXPECT_EQ(std::get<tackle::TackleAt>(at).point, (Vec3{12, 0, 0}));
    EXPECT_EQ(std::get<tackle::TackleAt>(at).ticks, 10);
    tackle::Input dodging = near;
    dodging.victim_dodging = true;
    // The same record can be used again, since a tackle in reach leaves no stun or lunge behind.
    EXPECT_TRUE(std::holds_alternative<tackle::Dodged>(tt.tackle(dodging)));

    for (const bool stunned : {true, false}) {
        tackle::TeamTackle busy;
        if (stunned) busy.stun = 3;
        else busy.lunge = 0.2;
        const tackle::TeamTackle before = busy;
        EXPECT_TRUE(std::holds_alternative<tackle::NoTackle>(busy.tackle(near)));
        // Comparing the whole record shows that a refused try changes no field.
        EXPECT_EQ(busy, before);
    }
}

TEST(Tackle, PressInput) {
    const Vec3 a{0, 0, 0}, far{100, 0, 0}, near{2, 0, 0};
    EXPECT_TRUE(tackle::press_input(0, a, far).pressed);
    // A negative tick works too, as -24 % 24 is 0 in C++.
    EXPECT_TRUE(tackle::press_input(-24, a, far).pressed);
    EXPECT_FALSE(tackle::press_input(5, a, far).pressed);
    // Off the beat, but a squared distance of 4 is under 6.25, so closeness alone presses.
    EXPECT_TRUE(tackle::press_input(5, a, near).pressed);
    EXPECT_EQ(tackle::press_input(5, a, far).dir, (Vec3{1, 0, 0}));
    // With both points the same, the direction must come out as zero and not as NaN.
    EXPECT_EQ(tackle::press_input(5, a, a).dir, (Vec3{0, 0, 0}));
}

TEST(Tackle, StartTackle) {
    // 0 and 1 reach the one-tick minimums, and 10 is the ordinary length.
    for (const std::int32_t n : {0, 1, 10}) {
        Match m(console::Console{}, 3);
        m.tick = 100;
        const Index T = m.teams[1].chasers[0], V = *m.holder;
        m.players[V].vel = {2, 0, 0};
        // Straight below, so the ground distance is 0 and the push has to come from the victim's
        // motion.
        m.players[T].pos = sub(m.players[V].pos, Vec3{0, 3, 0});  // one above the other
        const Vec3 q = add(m.players[V].pos, Vec3{1, 0, 0});
        m.start_tackle(T, V, q, n, 1);
        // Lengths for tackler and victim: 1 and 1 for n = 0 or 1, and 10 and 9 for n = 10.
        const std::uint32_t len_t = n < 1 ? 1 : n, len_v = n - 1 < 1 ? 1 : n - 1;
        EXPECT_EQ(m.players[T].cmd->end - m.players[T].cmd->start, len_t);
        EXPECT_EQ(m.players[V].cmd->end - m.players[V].cmd->start, len_v);
        ASSERT_EQ(m.players[V].queue.size(), 1u);
        // The speed from before the tackle comes back through the queued command.
        EXPECT_EQ(m.players[V].queue[0].to_vel, (Vec3{2, 0, 0}));
        EXPECT_FALSE(m.holder);
        // The flight takes n as it is, so for n = 0 it ends at tick 100, before the commands do.
        EXPECT_EQ(m.flight->end_tick, 100u + static_cast<std::uint32_t>(n));
        EXPECT_EQ(m.teams[0].tackle.knock_back, (Vec3{0, 0, -12}));  // across the victim's motion
        EXPECT_EQ(m.teams[0].tackle.stun, 25);
        const Event& e = m.events.back();
        EXPECT_EQ(e.kind, EventKind::TackleStart);
        EXPECT_EQ(e.sub, 1);
        EXPECT_EQ(e.a, 100u + static_cast<std::uint64_t>(n));
        EXPECT_EQ(e.b, T);
        EXPECT_EQ(e.c, V);
    }
}

TEST(Tackle, Dodges) {
    struct Case {
        std::uint8_t type;
        std::size_t legs;
        std::uint32_t first_ticks;
    };
    // Type 3 has no legs: the dodge is still spent, but the player ends up without a command.
    for (const Case c : {Case{9, 1, 15}, Case{8, 4, 7}, Case{6, 4, 7}, Case{7, 4, 7}, Case{3, 0, 0}}) {
        Match m(console::Console{}, 3);
        m.tick = 50;
        const Index p = *m.holder;
        // Old commands are planted here to show that the dodge replaces them and does not queue
        // behind them.
        m.players[p].cmd = Command{};
        m.players[p].queue.assign(2, Command{});
        // The speed is all along the facing, so the roll keeps the full 6 as its forward motion.
        m.players[p].vel = {-6, 0, 0};
        m.power_bar.sub[0][0] = 0.5;
        m.start_dodge(0, p, c.type);
        EXPECT_TRUE(m.teams[0].tackle.dodging);
        EXPECT_EQ(m.teams[0].tackle.dodge_cool, 14);
        EXPECT_EQ(m.power_bar.sub[0][0], 0.0);
        EXPECT_EQ(m.events.back().kind, EventKind::DodgeStart);
        EXPECT_EQ(m.events.back().sub, c.type);
        EXPECT_EQ(m.events.back().a, p);
        const Player& pl = m.players[p];
        // Counts the running command together with the queue, since the first leg goes into cmd.
        EXPECT_EQ(pl.cmd.has_value() ? 1 + pl.queue.size() : pl.queue.size(), c.legs) << int(c.type);
        if (c.legs == 0) continue;
        EXPECT_EQ(pl.cmd->start, 50u);
        EXPECT_EQ(pl.cmd->end, 50u + c.first_ticks);
        if (c.legs > 1) {
            // A gap or overlap between legs would show up here.
            EXPECT_EQ(pl.queue[0].start, pl.cmd->end);
        }
        if (c.type == 6 || c.type == 7) {
            // A whole turn: the last leg ends 1.5 G along and 2 units aside.
            const double side = c.type == 6 ? 1.0 : -1.0;
            // The holder's start position. Over 1.5 seconds at -6 the roll should end at x = 4 - 9
            // = -5.
            const Vec3 P{4, pl.pos[1], 0};
            const Vec3& last = pl.queue.back().to;
            EXPECT_NEAR(last[0], P[0] + 1.5 * -6, 1e-9);
            EXPECT_NEAR(last[2], -2 * side, 1e-9);  // R = (0, 0, -1) for facing -x
        }
    }
    // A stunned team, a running dodge or its cool-down: nothing.
    Match m(console::Console{}, 3);
    m.teams[0].tackle.stun = 1;
    const std::size_t events = m.events.size();
    m.start_dodge(0, *m.holder, 9);
    // A refused dodge must not report itself, so the event count stays put.
    EXPECT_EQ(m.events.size(), events);
    EXPECT_FALSE(m.teams[0].tackle.dodging);
}

TEST(Tackle, SpecialMoveTakesTheLargestBearing) {
    struct Case {
        Vec3 pos;
        Index hoop;
        int draws;  // including the goal's own draw
    };
    // All three hoops lie behind a player at x = -140; from z = 20 the hoops stand steep.
    for (const Case c : {Case{{-140, 20, 2}, 5, 2}, Case{{-140, 20, -2}, 3, 2}, Case{{-100, 20, 20}, 5, 3}}) {
        Match m(console::Console{}, 3);
        const Index p = *m.holder;
        m.players[p].pos = c.pos;
        m.power_bar.unlocked[2] = true;
        // A copy from before the move, used to count how many numbers it takes.
        const rng::Rand r = m.rand;
        ASSERT_TRUE(m.special_move(0, p));
        // One draw goes to the variant and one to the goal. The third case stands far enough to
        // the side of its hoop to need the extra draw between variants 1 and 2.
        EXPECT_EQ(m.rand, after(r, c.draws));
        // Looked up by kind, so the check does not depend on events that follow the move.
        const Event& e = *std::find_if(m.events.begin(), m.events.end(),
                                       [](const Event& e) { return e.kind == EventKind::SpecialMove; });
        // The event carries the team, the player and the hoop, in that order.
        EXPECT_EQ(e.a, 0u);
        EXPECT_EQ(e.b, p);
        EXPECT_EQ(e.c, c.hoop);
        EXPECT_EQ(m.teams[0].score, 10);
        EXPECT_EQ(m.teams[0].special_moves, 1u);
        EXPECT_FALSE(m.holder);
    }
    Match m(console::Console{}, 3);
    m.power_bar.unlocked[2] = true;
    EXPECT_FALSE(m.special_move(0, *m.holder));  // out of the zone
}

TEST(Tackle, UberMove) {
    Match m(console::Console{}, 3);
    m.power_bar.uber[0] = true;
    m.power_bar.pots[0][3] = 0.5;
    m.power_bar.sub[0][3] = 0.4;
    EXPECT_FALSE(m.uber_move(0));  // not charged
    // A charge equal to the pot is enough.
    m.power_bar.sub[0][3] = 0.5;
    // The penalty comes off the other team's main bar: 0.3 - 0.1 = 0.2.
    m.power_bar.main[1] = 0.3;
    m.teams[0].uber_penalty = 0.1;
    ASSERT_TRUE(m.uber_move(0));
    EXPECT_EQ(m.power_bar.sub[0][3], 0.0);
    EXPECT_DOUBLE_EQ(m.power_bar.main[1], 0.2);
    const Event& e = *std::find_if(m.events.begin(), m.events.end(),
                                   [](const Event& e) { return e.kind == EventKind::UberMove; });
    EXPECT_EQ(e.c, 4u);  // straight ahead of the holder
    EXPECT_EQ(m.teams[0].score, 10);
}

TEST(Tackle, DefenceRoll) {
    Match m(console::Console{}, 3);
    // With the whole weight on one option the outcome does not hang on the draw, so no particular
    // seed is needed.
    m.rammet_rules.chase_weight = 0;
    m.rammet_rules.special_move_weight = 0;
    m.rammet_rules.rammet_weight = 1;
    // A pot of 0 counts as charged with whatever is in the bar.
    m.power_bar.pots[1][1] = 0;
    // Only the Rammet weighs: the roll falls through to the Rammet option (charged at pot 0).
    rng::Rand r = m.rand;
    EXPECT_EQ(m.defence_roll(1).first, 2u);
    EXPECT_EQ(m.rand, after(r, 1));
    // A seeker game forces the chase, yet the draw still happens, which keeps the generator in
    // step.
    m.power_bar.seeker_game = true;
    r = m.rand;
    const auto roll = m.defence_roll(1);
    EXPECT_EQ(roll.first, 0u);
    EXPECT_EQ(m.rand, after(r, 1));
    // Repeats the draw from the saved generator to check the unit value handed back.
    EXPECT_EQ(roll.second, static_cast<double>(after(r, 0).next()) / 32767.0);
    m.power_bar.seeker_game = false;
    m.rammet_rules.special_move_weight = 1;
    m.rammet_rules.rammet_weight = 0;
    EXPECT_EQ(m.defence_roll(1).first, 1u);  // the ball near the middle: special allowed
    m.rammet_rules.chase_weight = 1;
    m.rammet_rules.special_move_weight = 0;
    rng::Rand probe = m.rand;
    // A draw of 32767 makes u exactly 1, and 1 > 1 would fail the chase test, so the seed must not
    // give that number next.
    ASSERT_NE(probe.next(), 32767u);
    EXPECT_EQ(m.defence_roll(1).first, 0u);  // chase weight 1 beats any draw below 1
}

TEST(Tackle, SpecialTackleRun) {
    Match m(console::Console{}, 3);
    // The holder is noted now, because the strike hands the ball to j.
    const Index j = m.teams[1].chasers[0], h = *m.holder;
    m.teams[1].active = j;
    // Three steps for a computer run that has not lunged yet. The lunge takes left to 2, the step
    // during its command to 1, and the pursuit step to 0, where the strike follows in the same
    // call.
    m.teams[1].special_tackle = SpecialRun{3, 0, 0, false, true};
    rng::Rand r = m.rand;
    ASSERT_TRUE(m.run_special_tackle(1));
    EXPECT_TRUE(m.teams[1].special_tackle->lunged);
    EXPECT_EQ(m.teams[1].special_tackle->left, 2);
    ASSERT_TRUE(m.players[j].cmd);
    EXPECT_EQ(m.players[j].cmd->end, m.tick + 10);
    EXPECT_TRUE(m.run_special_tackle(1));  // still on its command
    EXPECT_EQ(m.teams[1].special_tackle->left, 1);
    // Clearing the command by hand stands for its end, as the tick does not move in this test.
    m.players[j].cmd.reset();
    // No number may be drawn before the strike, which then takes exactly one.
    EXPECT_EQ(m.rand, r);
    ASSERT_TRUE(m.run_special_tackle(1));  // the last pursuit tick ends in the tackle
    EXPECT_EQ(m.rand, after(r, 1));
    EXPECT_FALSE(m.teams[1].special_tackle);
    EXPECT_EQ(m.holder, j);
    EXPECT_EQ(m.teams[0].tackle.stun, 25);
    ASSERT_GE(m.events.size(), 2u);
    // The strike is reported before the catch that gives j the ball.
    EXPECT_EQ(m.events[m.events.size() - 2].kind, EventKind::SpecialTackle);
    EXPECT_EQ(m.events[m.events.size() - 2].c, h);
    EXPECT_EQ(m.events.back().kind, EventKind::Catch);

    // The victim's team dodging ends the run.
    Match d(console::Console{}, 3);
    // The index j comes from the first match; both are built with the same arguments.
    d.teams[1].active = j;
    d.teams[1].special_tackle = SpecialRun{3, 0, 0, false, false};
    d.teams[0].tackle.dodging = true;
    EXPECT_FALSE(d.run_special_tackle(1));
    // The run is removed, not paused, so it does not resume when the dodge is over.
    EXPECT_FALSE(d.teams[1].special_tackle);
}

}  // namespace
