// Passing plans and the pass aim on hand-built matches.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "zvk_sim/test_rand.hpp"
#include "zvk_sim/world.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::world;

using zvk_sim::testing::after;

TEST(Passing, PlanDraws) {
    passing::PassAi ai;
    ai.combo_prob = 1;
    ai.combo_min_chain = 2;
    passing::PassAi ranged = ai;
    ranged.pass_out_range = 1;  // 24 ticks of range: one raw step for the hold
    struct Case {
        const char* what;
        bool enter;
        const passing::PassAi* ai;
        bool combos;
        std::int32_t combo_left;
        int steps;
    };
    const Case cases[] = {
        {"enter", true, &ai, false, 0, 4},
        {"enter with a combo", true, &ai, true, 0, 5},
        {"redraw, no range, combo running", false, &ai, true, 3, 2},
        {"redraw, range, combo running", false, &ranged, true, 3, 3},
        {"redraw, no range, combos off", false, &ai, false, 0, 3},
        {"redraw, range, combos off", false, &ranged, false, 0, 4},
        {"redraw, range, combo drawn", false, &ranged, true, 0, 5},
    };
    for (const Case& c : cases) {
        rng::Rand rand{42};
        passing::PassPlan plan;
        plan.combo_left = c.combo_left;
        if (c.enter) passing::possession_enter(*c.ai, rand, c.combos, plan);
        else passing::possession_redraw(*c.ai, rand, c.combos, plan);
        EXPECT_EQ(rand, after(rng::Rand{42}, c.steps)) << c.what;
        if (c.combos && c.combo_left == 0) {
            EXPECT_EQ(plan.combo_left, 2) << c.what;
        }
    }
}

TEST(Passing, PlanValuesSaturate) {
    passing::PassAi zero;
    rng::Rand rand{1};
    passing::PassPlan plan{7, true, 9, 0};
    passing::possession_enter(zero, rand, true, plan);
    EXPECT_EQ(plan.passes_left, 0);
    EXPECT_EQ(plan.hold, 0);
    EXPECT_FALSE(plan.super_passing);

    passing::PassAi big;
    big.pass_number_base = std::nanf("");
    big.pass_out_base = 89478480.0f;  // 24 x this is 2147483520, just inside i32
    big.pass_out_range = 1e6f;
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        rng::Rand r{seed};
        passing::PassPlan p;
        p.combo_left = 1;
        passing::possession_redraw(big, r, false, p);
        EXPECT_EQ(p.passes_left, INT32_MIN);
        rng::Rand probe = after(rng::Rand{seed}, 2);
        const std::int64_t sum = 2147483520LL + probe.next();
        EXPECT_EQ(p.hold, sum > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(sum)) << seed;
    }
    // The hold base overflows on entry: i32's minimum, and the range added in f64.
    rng::Rand r{1};
    passing::PassPlan p;
    passing::PassAi huge;
    huge.pass_out_base = 1e9f;
    passing::possession_enter(huge, r, false, p);
    EXPECT_EQ(p.hold, INT32_MIN);
}

// Team 0's holder at (0, y, 0) passes; its mates and the opponents stand
// where each case puts them.
struct Pitchside {
    Match m{console::Console{}, 8};
    Index passer, mate, other;
    double y;
    Pitchside() {
        passer = m.teams[0].chasers[1];
        mate = m.teams[0].chasers[0];
        other = m.teams[0].chasers[2];
        y = m.players[passer].pos[1];
        m.players[passer].pos = {0, y, 0};
        m.players[other].pos = {0, y, 60};
        for (Index c : m.teams[1].chasers) m.players[c].pos = {0, y, -60};
        m.pass_help_max_distance = 100;
        m.pass_help_lead = 0;
    }
    double band(const Vec3& at) const {
        const double h0 = m.pitch.floor(at);
        return m.pitch.end_ramp(
            clamp(y, m.pitch.end_ramp(h0, at), m.pitch.end_ramp(h0 + m.pitch.max_height, at)), at);
    }
};

TEST(Passing, AimAtAChaserInTheCone) {
    struct Case {
        Vec3 mate_pos;
        Vec3 mate_vel;
        double lead;
        double power;
        Vec3 target;  // x and z
        std::int32_t flight;
    };
    // t1 = trunc(|T - P| / (1.55 p + 0.2)) >= 6; t2 = trunc(2 x (d1 < 1 ? d1 : d1 / 2)).
    const Case cases[] = {
        {{-10, 0, 0}, {0, 0, 0}, 0, 0.5, {-10, 0, 0}, 10},       // t1 = trunc(10 / 0.975)
        {{-10, 0, 0}, {0, 0, 24}, 2, 0.5, {-10, 0, 2}, 10},      // lead 2: t2 = 2, t1 = trunc(10.198 / 0.975)
        {{-3, 0, 0}, {0, 0, 240}, 30, 1.0, {-3, 0, 30}, 30},     // t2 = 30 beats t1 = trunc(30.15 / 1.75)
        {{-4, 0, 0}, {0, 0, 0}, 0, 0.5, {-4, 0, 0}, 6},          // t1 at least 6
    };
    for (const Case& c : cases) {
        Pitchside s;
        s.m.players[s.mate].pos = {c.mate_pos[0], s.y, c.mate_pos[2]};
        s.m.players[s.mate].vel = c.mate_vel;
        s.m.pass_help_lead = c.lead;
        const rng::Rand before = s.m.rand;
        s.m.aim(0, s.passer, {-1, 0, 0}, c.power);
        const Team& t = s.m.teams[0];
        EXPECT_EQ(s.m.rand, before);  // a pass in the cone draws nothing
        EXPECT_EQ(t.receiver, s.mate);
        EXPECT_EQ(t.pass_target, s.mate);
        EXPECT_TRUE(t.in_cone);
        EXPECT_EQ(t.lock, (std::pair<std::int32_t, std::optional<Index>>{3, s.mate}));
        EXPECT_EQ(t.target[0], c.target[0]);
        EXPECT_EQ(t.target[2], c.target[2]);
        EXPECT_EQ(t.target[1], s.band(t.target));
        ASSERT_EQ(t.target[1], s.y) << "the hand-worked flights assume a level pass";
        EXPECT_EQ(t.flight, c.flight) << c.mate_pos[0];
    }
}

TEST(Passing, LowPowerKeeperAndFreePass) {
    // Below 0.2 the throw is that of 0.2.
    Pitchside a, b;
    for (Pitchside* s : {&a, &b}) s->m.players[s->mate].pos = {-5, s->y, 0};
    a.m.aim(0, a.passer, {-1, 0, 0}, 0.0);
    b.m.aim(0, b.passer, {-1, 0, 0}, 0.2);
    EXPECT_EQ(a.m.state_text(), b.m.state_text());

    // A keeper passes to the nearest own chaser whatever the direction.
    Match k(console::Console{}, 8);
    k.aim(0, k.teams[0].keeper, {0, 0, 1}, 0.5);
    EXPECT_EQ(k.teams[0].receiver, k.teams[0].chasers[2]);
    EXPECT_TRUE(k.teams[0].in_cone);

    // Nobody in the cone and no lock: a free pass, two draws, the nearest weighted catcher.
    Pitchside f;
    f.m.players[f.mate].pos = {0, f.y, 30};
    const rng::Rand before = f.m.rand;
    f.m.aim(0, f.passer, {-1, 0, 0}, 0.5);
    EXPECT_EQ(f.m.rand, after(before, 2));
    EXPECT_FALSE(f.m.teams[0].in_cone);
    EXPECT_FALSE(f.m.teams[0].pass_target);
    EXPECT_EQ(f.m.teams[0].receiver, f.mate);
    EXPECT_GE(f.m.teams[0].flight, 6);

    // A lock keeps the receiver for further aims.
    f.m.teams[0].lock = {2, f.other};
    f.m.aim(0, f.passer, {-1, 0, 0}, 0.5);
    EXPECT_EQ(f.m.teams[0].receiver, f.other);
    EXPECT_EQ(f.m.teams[0].lock.first, 1);
}

}  // namespace
