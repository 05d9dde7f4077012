/*
 * Drives Fx::update step by step and checks the lists and counters it leaves behind. Small
 * builders make an actor, an emitter and a trail with plain values, so each test changes only what
 * it is about and the expected numbers can be worked out by hand. Time passes only through the dt
 * given to update, and the random state starts from a known seed, so the tests can replay the same
 * draws beside the code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "zvk_game/fx/fx.hpp"
#include "zvk_game/fx/random.hpp"
#include "zvk_game/fx/vec.hpp"

namespace zvk_game::fx {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Speed is 1 along z, enough to pass the speed thresholds used here, and the default tag switches
// on triggers named ACTIVE.
ActorState player(std::uint32_t index, std::vector<std::string> tags = {"ACTIVE"}) {
    ActorState s;
    s.actor = Actor::player(index);
    s.tags = std::move(tags);
    s.name = "CHASER1";
    s.velocity = {0, 0, 1};
    return s;
}

// The empty fields put no limit on the match, so it accepts any of the players used here.
Pattern players() { return Pattern{Pattern::Kind::Actor, {}, {}, {}}; }

// Zero variance makes the rate exact, and a life of 10 s outlasts the short runs, so the particle
// count equals the number emitted.
Descriptor emitter(float rate) {
    Descriptor d;
    d.locator_parent = players();
    d.trigger_node = "ACTIVE";
    d.behaviour.emission_rate = {rate, 0};
    d.behaviour.life = {10, 0};
    return d;
}

Fx with_emitter(const Descriptor& d) {
    Fx fx;
    fx.descriptors.push_back(d);
    return fx;
}

// ALWAYS_ON needs no matching tag on the actor.
Trail trail(float life) {
    Trail t;
    t.locator_parent = players();
    t.trigger_node = "ALWAYS_ON";
    t.life = life;
    t.width_start = 1;
    return t;
}

// uniform advances the state once, then scales its top 24 bits by 2^-24. A float holds 24 bits
// exactly, so the result stays below 1.
TEST(FxRandom, XorshiftFromTheLoadedState) {
    std::uint32_t state = 0x12345678;
    EXPECT_EQ(xorshift(state), 0x87985aa5u);
    EXPECT_EQ(xorshift(state), 0x155b24a3u);
    EXPECT_EQ(xorshift(state), 0x4820f4c4u);
    EXPECT_EQ(state, 0x4820f4c4u);
    state = 0x12345678;
    EXPECT_EQ(uniform(state), static_cast<float>(0x87985aa5u >> 8) * 0x1p-24f);
}

// Actors are part of the map keys, so this order decides how those maps are walked. Kind comes
// before index: player 9 sorts before Lobbet. Lobbet ignores its index, so 0 and 7 are the same
// actor.
TEST(FxActor, OrderAndEqualityByKindThenIndex) {
    EXPECT_EQ(Actor::of(Actor::Kind::Lobbet), (Actor{Actor::Kind::Lobbet, 7}));
    EXPECT_NE(Actor::player(1), Actor::player(2));
    EXPECT_LT(Actor::player(9), Actor::of(Actor::Kind::Lobbet));
    EXPECT_LT(Actor::rammet(0), Actor::rammet(1));
    EXPECT_LT(Actor::rammet(1), Actor::hoop(0));
    EXPECT_LT(Actor::hoop(5), Actor::of(Actor::Kind::Whisket));
    EXPECT_LT(Actor::of(Actor::Kind::Whisket), Actor::of(Actor::Kind::World));
}

TEST(FxUpdate, ClockStepIsHeldToAQuarterSecond) {
    const struct { float dt, clock; } cases[] = {{-1, 0}, {3, 0.25f}, {std::nanf(""), 0}, {kInf, 0.25f}, {0.1f, 0.1f}};
    for (const auto& c : cases) {
        Fx fx;
        fx.update({}, c.dt);
        EXPECT_EQ(fx.clock, c.clock) << c.dt;
    }
}

// Credit is rate times 0.05 s, and the whole part is emitted. Rate 10 gives 0.5, 1.0, 0.5, 1.0,
// hence counts 0, 1, 1, 2. The clamp at 2002.5 gives 100.125 per update: 100 is taken off, only 64
// particles appear, and 0.125 stays, which makes 0.25 after two updates.
TEST(FxUpdate, EmissionCreditRateClampAndCap) {
    const struct {
        const char* what;
        float base, clamp_min, clamp_max;
        std::vector<std::size_t> counts;  // particles after each update of 0.05 s
        float credit;                     // after the last
    } cases[] = {
        {"rate 10", 10, 0, 0, {0, 1, 1, 2}, 0},
        {"clamped to 100 per update", 1e6f, 0, 2002.5f, {64, 128}, 0.25f},
        {"raised by the minimum", 0, 2002.5f, 0, {64}, 0.125f},
        {"maximum 0 does not clamp", 40, 0, 0, {2, 4}, 0},
        {"negative rate", -40, 0, 0, {0, 0}, 0},
        {"NaN maximum is ignored", 40, 0, std::nanf(""), {2}, 0},
    };
    const std::vector<ActorState> actors{player(0)};
    for (const auto& c : cases) {
        Descriptor d = emitter(c.base);
        d.behaviour.emission_rate_clamp_min = c.clamp_min;
        d.behaviour.emission_rate_clamp_max = c.clamp_max;
        Fx fx = with_emitter(d);
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            fx.update(actors, 0.05f);
            EXPECT_EQ(fx.particles.size(), c.counts[i]) << c.what << " update " << i;
        }
        EXPECT_NEAR((fx.emission_credit[{0, Actor::player(0)}]), c.credit, 1e-3) << c.what;
    }
}

TEST(FxUpdate, SlowActorKeepsCreditAndTriggerOffClearsIt) {
    Descriptor d = emitter(10);
    d.behaviour.vel_thresh = 0.5f;
    Fx fx = with_emitter(d);
    ActorState s = player(0);
    fx.update(std::vector{s}, 0.05f);
    const auto key = std::pair{std::size_t{0}, Actor::player(0)};
    EXPECT_FLOAT_EQ(fx.emission_credit.at(key), 0.5f);
    // A speed of 0.1 is under the threshold of 0.5, but the trigger is still on.
    s.velocity = {0, 0, 0.1f};
    const std::uint32_t rng = fx.rng;
    fx.update(std::vector{s}, 0.05f);
    EXPECT_FLOAT_EQ(fx.emission_credit.at(key), 0.5f);
    EXPECT_EQ(fx.rng, rng);  // no rate drawn for a slow actor
    // The actor is still slow, so the entry goes only because the trigger is tested before the
    // speed.
    s.tags = {};
    fx.update(std::vector{s}, 0.05f);
    EXPECT_FALSE(fx.emission_credit.contains(key));
}

// Rate 20 for 0.05 s makes exactly one particle. Its drawn life of 0.01 is raised to 0.05, and its
// position stays an offset from origin.
TEST(FxUpdate, ParticleDrawsLifeAndPlacement) {
    Descriptor d = emitter(20);
    d.behaviour.life = {0.01f, 0};
    d.behaviour.pos = {{1, 2, 3}, {0, 0, 0}};
    d.dynamic_placement_flag = true;
    Fx fx = with_emitter(d);
    ActorState s = player(3);
    s.position = {5, 0, 0};
    s.facing = {1, 0, 0};
    fx.update(std::vector{s}, 0.05f);
    ASSERT_EQ(fx.particles.size(), 1u);
    const Particle& p = fx.particles[0];
    EXPECT_EQ(p.life, 0.05f);
    EXPECT_EQ(p.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(p.origin, (Vec3{5, 0, 0}));
    EXPECT_EQ(p.forward, (Vec3{1, 0, 0}));
    EXPECT_EQ(p.right, (Vec3{0, 0, -1}));
    // With dynamic placement the particle does not remember its actor.
    EXPECT_FALSE(p.actor);
    // One rate draw, then nine vector draws, life, and six size and turn draws.
    std::uint32_t want = 0x12345678;
    for (int i = 0; i < 17; ++i) xorshift(want);
    EXPECT_EQ(fx.rng, want);

    // Still alive just short of its 0.05 s, gone after.
    fx.descriptors.clear();
    fx.update({}, 0.04f);
    EXPECT_EQ(fx.particles.size(), 1u);
    fx.update({}, 0.02f);
    EXPECT_TRUE(fx.particles.empty());
}

// The angle is the eleventh draw, after one for the rate and nine for the vectors. The base
// position is zero, so the result is the ring offset alone, and z velocity is left as it was.
TEST(FxUpdate, RadialEmissionDrawsOneAngle) {
    Descriptor d = emitter(20);
    d.behaviour.do_radial = true;
    d.behaviour.ring_radius = {2, 3, 0};
    d.behaviour.vel = {{1, 1, 1}, {0, 0, 0}};
    Fx fx = with_emitter(d);
    fx.update(std::vector{player(0)}, 0.05f);
    ASSERT_EQ(fx.particles.size(), 1u);
    std::uint32_t state = 0x12345678;
    for (int i = 0; i < 10; ++i) xorshift(state);
    const float a = 2 * std::numbers::pi_v<float> * uniform(state);
    const Particle& p = fx.particles[0];
    EXPECT_FLOAT_EQ(p.position[0], std::cos(a) * 2);
    EXPECT_FLOAT_EQ(p.position[1], std::sin(a) * 3);
    EXPECT_FLOAT_EQ(p.velocity[0], std::cos(a));
    EXPECT_FLOAT_EQ(p.velocity[2], 1);
}

// Size serves as a label for the place in the list. Of 4100 entries the first 100 go, so the list
// starts at label 100. The life of 10 keeps age from removing any.
TEST(FxUpdate, NewestFourThousandParticlesStay) {
    Fx fx;
    fx.descriptors.push_back(emitter(0));
    fx.particles.resize(4100);
    for (std::size_t i = 0; i < fx.particles.size(); ++i) {
        fx.particles[i].life = 10;
        fx.particles[i].size = static_cast<float>(i);
    }
    fx.update({}, 0.01f);
    ASSERT_EQ(fx.particles.size(), 4000u);
    EXPECT_EQ(fx.particles.front().size, 100);
    EXPECT_EQ(fx.particles.back().size, 4099);
}

// Both players start a burst in the first update, and holding the trigger adds none. Player 0 goes
// off in the fourth update and on again in the fifth, which adds the third.
TEST(FxUpdate, BurstStartsOnEachRisingEdge) {
    Fx fx;
    Geom g;
    g.locator_parent = players();
    g.trigger_node = "POSSESSION";
    g.flag_burst = true;
    g.time_life = 10;
    fx.geoms.push_back(g);
    const std::vector<ActorState> on{player(0, {"POSSESSION"}), player(1, {"POSSESSION"})};
    const std::vector<ActorState> off{player(0), player(1, {"POSSESSION"})};
    const std::vector<std::size_t> counts{2, 2, 2, 2, 3};
    const std::vector<const std::vector<ActorState>*> frames{&on, &on, &on, &off, &on};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        fx.update(*frames[i], 0.1f);
        EXPECT_EQ(fx.bursts.size(), counts[i]) << "update " << i;
    }
    EXPECT_EQ(fx.bursts.back().actor, Actor::player(0));
    // Five updates of 0.1 s, counting the one that started the burst.
    EXPECT_FLOAT_EQ(fx.bursts.front().age, 0.5f);
    // Time life 0 still lasts 0.001 s.
    Fx brief;
    g.time_life = 0;
    brief.geoms.push_back(g);
    // A zero step starts both bursts at age 0. Two steps of 0.0005 then bring them to the 0.001
    // limit, where they end, and no new ones start because the trigger never went off.
    brief.update(on, 0);
    EXPECT_EQ(brief.bursts.size(), 2u);
    brief.update(on, 0.0005f);
    EXPECT_EQ(brief.bursts.size(), 2u);
    brief.update(on, 0.0005f);
    EXPECT_TRUE(brief.bursts.empty());
}

// The trail sits 2 units ahead of the actor. Facing (3, 5, 0) loses its y part and becomes the x
// direction, so the centre is (2, 0, 0). The half width has length 1 in each case, since a change
// of heading turns it without stretching it.
TEST(FxUpdate, TrailPointsFollowTheHeadingAndAge) {
    const struct {
        Vec3 facing;
        bool rot_ignore;
        Vec3 centre;
    } cases[] = {
        {{0, 0, 0}, false, {0, 0, 2}},     // no heading: (0, 1)
        {{3, 5, 0}, false, {2, 0, 0}},     // only x and z count
        {{-1, 0, 0}, true, {0, 0, 2}},     // frame not used
        {{kInf, 0, 0}, false, {0, 0, 2}},  // not finite: (0, 1)
    };
    for (const auto& c : cases) {
        Fx fx;
        Trail t = trail(0);
        t.pos = {0, 0, 2};
        t.flag_rot_ignore = c.rot_ignore;
        fx.trails.push_back(t);
        ActorState s = player(0);
        s.facing = c.facing;
        // The step must stay under the 0.01 s minimum life, or the point could expire before it is
        // checked.
        fx.update(std::vector{s}, 0.005f);
        const auto& points = fx.trail_points.at({0, Actor::player(0)});
        ASSERT_EQ(points.size(), 1u);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(points[0].centre[i], c.centre[i], 1e-6) << i;
        EXPECT_NEAR(length(points[0].half_width), 1, 1e-6);
    }

    // Life 0 keeps a point for 0.01 s; distances add up along the centres.
    Fx fx;
    fx.trails.push_back(trail(0));
    ActorState s = player(0);
    // Points are made at clock 0.006 and 0.012. At 0.018 the first is 0.012 old and goes, while
    // the second is 0.006 old and stays. At 0.024 the second goes too, and the empty list is
    // erased with it.
    fx.update(std::vector{s}, 0.006f);
    s.position = {0, 3, 4};
    fx.update(std::vector{s}, 0.006f);
    const auto& points = fx.trail_points.at({0, Actor::player(0)});
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[1].distance, 5);
    fx.update({}, 0.006f);
    EXPECT_EQ(fx.trail_points.begin()->second.size(), 1u);
    fx.update({}, 0.006f);
    EXPECT_TRUE(fx.trail_points.empty());
}

// The actors are passed as 5 then 2, yet come out as 2 then 5: the order follows the key, not the
// input.
TEST(FxUpdate, TrailListsInTrailThenActorOrder) {
    Fx fx;
    fx.trails = {trail(1), trail(1)};
    fx.update(std::vector{player(5), player(2)}, 0.01f);
    std::vector<std::pair<std::size_t, std::uint32_t>> keys;
    for (const auto& [key, points] : fx.trail_points) keys.emplace_back(key.first, key.second.index);
    EXPECT_EQ(keys, (std::vector<std::pair<std::size_t, std::uint32_t>>{{0, 2}, {0, 5}, {1, 2}, {1, 5}}));
}

// Only the third time of each element counts, and the longest is 1.0. Four steps of 0.25 add up to
// exactly 1.0 in binary, so the test can hit the boundary, where the goal is still active.
TEST(FxUpdate, GoalEndsAfterTheLongestElement) {
    Fx fx;
    fx.goal_render.ring[2] = 0.9f;
    fx.goal_render.flare[2] = 1.0f;
    fx.goal_render.sphere[2] = 0.6f;
    fx.goal_active = true;
    for (int i = 0; i < 4; ++i) fx.update({}, 0.25f);
    EXPECT_TRUE(fx.goal_active);  // exactly 1.0 s
    fx.update({}, 0.01f);
    EXPECT_FALSE(fx.goal_active);
    // NaN end times fall back to 0.
    fx.goal_render.ring[2] = fx.goal_render.flare[2] = fx.goal_render.sphere[2] = std::nanf("");
    fx.goal_active = true;
    // The clock already stands past 1 s, so the start must be moved up to measure from now.
    fx.goal_start = fx.clock;
    fx.update({}, 0.01f);
    EXPECT_FALSE(fx.goal_active);
}

// With infinite life nothing expires by age, so only the size limit can hold these lists down.
TEST(FxUpdate, EndlessLifeListsStayBounded) {
    const std::vector<ActorState> on{player(0)}, off{player(0, {})};
    Fx trails;
    trails.trails.push_back(trail(kInf));
    for (int i = 0; i < 100000; ++i) trails.update(on, 0.001f);
    EXPECT_EQ(trails.trail_points.at({0, Actor::player(0)}).size(), kMaxLive);

    Fx bursts;
    Geom g;
    g.locator_parent = players();
    g.trigger_node = "ACTIVE";
    g.flag_burst = true;
    g.time_life = kInf;
    bursts.geoms.push_back(g);
    // Switching every update gives 5000 rising edges, more than the limit. The last one comes at i
    // = 9998 and ages through two updates, hence 0.002.
    for (int i = 0; i < 10000; ++i) bursts.update(i % 2 ? off : on, 0.001f);
    EXPECT_EQ(bursts.bursts.size(), kMaxLive);
    EXPECT_FLOAT_EQ(bursts.bursts.back().age, 0.002f);  // the newest kept
}

// The emitter wants team 1 and a name that fits CHASER, which CHASER1 does. Player 0 fails on team
// and the keeper on name, so only player 1 can emit.
TEST(FxUpdate, WorldTriggerAndPatterns) {
    Descriptor d = emitter(20);
    d.locator_parent = Pattern{Pattern::Kind::Actor, 1, std::string("CHASER"), std::nullopt};
    d.trigger_parent = Pattern{Pattern::Kind::World, {}, {}, {}};
    d.trigger_node = "GOAL_SCORED";
    Fx fx = with_emitter(d);
    ActorState team0 = player(0, {"GOAL_SCORED"});
    ActorState team1 = player(1);
    team1.team = 1;
    ActorState keeper = player(2);
    keeper.team = 1;
    keeper.name = "KEEPER";
    ActorState world;
    world.actor = Actor::of(Actor::Kind::World);
    // Player 0 has the GOAL_SCORED tag, but the trigger looks at World, so the tag on a player
    // does not count.
    fx.update(std::vector{team0, team1, keeper}, 0.05f);
    EXPECT_TRUE(fx.particles.empty());  // no World state: off
    world.tags = {"GOAL_SCORED"};
    // Rate 20 for 0.05 s gives one particle for each matching actor, so a count of 1 shows that
    // just one matched.
    fx.update(std::vector{team0, team1, keeper, world}, 0.05f);
    ASSERT_EQ(fx.particles.size(), 1u);
    EXPECT_EQ(fx.particles[0].actor, Actor::player(1));
}

}  // namespace
}  // namespace zvk_game::fx
