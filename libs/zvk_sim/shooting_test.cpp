// Hoop choice, the computer's shot plan and the release of a shot.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zvk_sim/test_rand.hpp"
#include "zvk_sim/world.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::world;

using zvk_sim::testing::after;

// A generator whose next 15-bit value is v.
rng::Rand drawing(std::uint32_t v) {
    // Newton's iteration for the inverse of 214013 modulo 2^32. An odd number is its own inverse
    // in the low 3 bits, and each round doubles the correct bits: 6, 12, 24, 48. Five rounds are
    // more than enough for 32.
    std::uint32_t inv = 214013u;
    for (int i = 0; i < 5; ++i) inv *= 2u - 214013u * inv;
    // Bits 16 to 30 of the new state are the output, so v must be at most 32767; a larger one
    // loses its top bit and fails the check below.
    const std::uint32_t next_state = v << 16;
    rng::Rand r{(next_state - 2531011u) * inv};
    EXPECT_EQ(rng::Rand(r).next(), v);
    return r;
}

// The hoops that team 0 attacks, as hoops() lays them out for scale 1 and goal height 20, with
// their real indices 3 to 5.
const std::vector<shooting::Candidate> three{{3, {-97.5, 23.75, 7.5}}, {4, {-97.5, 27.5, 0}}, {5, {-97.5, 20, -7.5}}};

TEST(Shooting, NearestBearing) {
    EXPECT_FALSE(shooting::nearest_bearing({0, 0, 0}, {1, 0, 0}, {}));
    EXPECT_EQ(shooting::nearest_bearing({-80, 20, 0}, {-1, 0, 0}, three), 4u);
    // Hoop 3 lies at (-17.5, 7.5) in x and z from here. Against the diagonal it scores about 0.93,
    // hoop 4 about 0.71 and hoop 5 about 0.37.
    EXPECT_EQ(shooting::nearest_bearing({-80, 20, 0}, {-1, 0, 1}, three), 3u);
    EXPECT_EQ(shooting::nearest_bearing({-80, 20, 0}, {0, 1, 0}, three), 3u);  // no horizontal part: all tie
}

TEST(Shooting, PickHoop) {
    const Vec3 from{-70, 20, 0};
    // Seen from the shooter the scores are about 0.15 for hoop 3, 0.07 for hoop 4 and almost 0 for
    // hoop 5, so they are best, middle and worst in the cases below.
    const Vec3 keeper{-95, 20, -7};  // in front of hoop 5
    struct Case {
        float skill;
        std::uint32_t raw;
        Index hoop;
    };
    const Case cases[] = {
        {1.0f, 0, 3}, {1.0f, 32766, 3}, {1.0f, 32767, 5},  // r = 1.0 is not below 1
        {0.0f, 0, 5}, {0.0f, 20000, 5},                    // no skill: the hoop by the keeper
        {0.5f, 8000, 3}, {0.5f, 20000, 4}, {0.5f, 30000, 5},  // below 0.25 best, below 0.75 middle
    };
    for (const Case& c : cases) {
        rng::Rand r = drawing(c.raw);
        // pick_hoop advances r in place, so the start is kept to count the draws.
        const rng::Rand start = r;
        EXPECT_EQ(shooting::pick_hoop(r, from, keeper, three, c.skill), c.hoop) << c.skill << " " << c.raw;
        EXPECT_EQ(r, after(start, 1));
    }
    rng::Rand r{4};
    // A single entry is best, middle and worst at once, so the roll cannot change the answer.
    EXPECT_EQ(shooting::pick_hoop(r, from, keeper, std::span(three).first(1), 0.3f), 3u);
    EXPECT_EQ(r, after(rng::Rand{4}, 1));  // one candidate still draws
    EXPECT_FALSE(shooting::pick_hoop(r, from, std::nullopt, three, 0.3f));
    EXPECT_FALSE(shooting::pick_hoop(r, from, keeper, {}, 0.3f));
    // Still one draw from the seed: neither the missing keeper nor the empty list has used one.
    EXPECT_EQ(r, after(rng::Rand{4}, 1));
}

// Team 0's holder close in front of the hoops it attacks.
Match shooter(float skill, std::uint32_t raw) {
    Match m(console::Console{}, 5);
    m.players[*m.holder].pos = {-140, 20, 0};
    m.teams[0].shooting_skill = skill;
    // raw fixes the first draw only. In WindUpLengths that is the wind-up's, and the hoop pick
    // takes whatever follows.
    m.rand = drawing(raw);
    return m;
}

TEST(Shooting, WindUpLengths) {
    struct Case {
        float skill;
        std::uint32_t raw;
        std::int32_t n;
    };
    const Case cases[] = {
        {0.0f, 0, 2},       // 1 tick: 2
        {-1.0f, 0, 2},      // below 0: 2
        {1.0f, 100, 24},    // 25: 24
        {0.5f, 0, 13},      // q + 1
        {std::nanf(""), 0, 2},
        {1e30f, 0, 2},      // overflow
    };
    for (const Case& c : cases) {
        Match m = shooter(c.skill, c.raw);
        const Index p = *m.holder;
        const rng::Rand start = m.rand;
        m.shot_options(0, p);
        EXPECT_EQ(m.teams[0].shot.total, c.n) << c.skill;
        // Planning and the first countdown step happen in the same call, so left is already one
        // below total.
        EXPECT_EQ(m.teams[0].shot.left, c.n - 1) << c.skill;
        // Exactly two draws also shows that the shooter stands in the inner part of the zone,
        // where the extra draw for a distant shot is not made.
        EXPECT_EQ(m.rand, after(start, 2));  // the wind-up and the hoop pick
        const Event& e = *std::find_if(m.events.begin(), m.events.end(),
                                       [](const Event& e) { return e.kind == EventKind::ShotPlanned; });
        EXPECT_EQ(e.a, static_cast<std::uint64_t>(c.n));
        EXPECT_EQ(e.b, p);
        EXPECT_TRUE(m.teams[0].shot.hoop);
        EXPECT_EQ(m.aim_hoop, m.teams[0].shot.hoop);
        // One of n steps is done: (n - (n - 1)) / n.
        EXPECT_DOUBLE_EQ(m.teams[0].shot.power, 1.0 / c.n);
    }
}

TEST(Shooting, CountdownReleasesTheShot) {
    Match m = shooter(0.0f, 0);
    const Index p = *m.holder;
    m.shot_options(0, p);
    // Skill 0 with a draw of 0 gives the shortest wind-up, 2, so the next call releases.
    ASSERT_EQ(m.teams[0].shot.left, 1);
    const Index hoop = *m.teams[0].shot.hoop;
    // The release chooses no new hoop or power, so the values read here are those of the shot:
    // power 1/2 and a speed of 25.
    const double power = m.teams[0].shot.power;
    m.shot_options(0, p);
    EXPECT_FALSE(m.holder);
    ASSERT_TRUE(m.flight);
    EXPECT_EQ(std::get<flight::Shot>(m.flight->kind), (flight::Shot{hoop, 0}));
    const Event& e = m.events.back();
    EXPECT_EQ(e.kind, EventKind::Shoot);
    EXPECT_EQ(e.a, m.flight->end_tick - 1);
    EXPECT_EQ(e.c, hoop);
    EXPECT_EQ(e.d, power);
    const double d = len(sub(m.hoops[hoop].pos, m.players[p].pos));
    EXPECT_EQ(m.flight->end_tick - m.tick, static_cast<std::uint32_t>(d / (10 * power + 20) * 24));

    // Out of the zone nothing is planned and nothing drawn.
    Match far = shooter(0.5f, 0);
    // In the middle of the pitch the distance to the zone's centre is 150 times the pitch scale,
    // against a radius of 84 times it.
    far.players[*far.holder].pos = {0, 20, 0};
    const rng::Rand start = far.rand;
    far.shot_options(0, *far.holder);
    EXPECT_EQ(far.rand, start);
    EXPECT_EQ(far.teams[0].shot.total, 0);
}

TEST(Shooting, ShootShortAndWithoutHoop) {
    Match m(console::Console{}, 5);
    const Index p = *m.holder;
    m.tick = 30;
    // One unit away at power 0 takes 1 / 20 x 24 = 1.2 ticks, cut to 1 and raised to 5, so the
    // flight ends at 30 + 5.
    m.players[p].pos = add(m.hoops[3].pos, Vec3{1, 0, 0});
    m.teams[0].shot.hoop = 3;
    m.shoot(0, p);
    EXPECT_EQ(m.flight->end_tick, 35u);  // at least 5 ticks
    EXPECT_EQ(m.events.back().a, 34u);

    Match n(console::Console{}, 5);
    n.teams[0].lock = {2, n.teams[0].chasers[0]};
    n.teams[0].receiver = n.teams[0].chasers[0];
    // Without a planned hoop only the lock and the receiver are cleared. Comparing the whole state
    // text also shows that the ball stays with its holder.
    Match expected = n;
    expected.teams[0].lock = {0, std::nullopt};
    expected.teams[0].receiver.reset();
    n.shoot(0, *n.holder);
    EXPECT_EQ(n.state_text(), expected.state_text());
    EXPECT_EQ(n.events.size(), expected.events.size());
}

}  // namespace
