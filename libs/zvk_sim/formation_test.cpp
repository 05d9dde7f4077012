/*
 * Runs the formation code on small built databases and hand-made slots, and checks picks, sides,
 * frame lag, segment ticks and the two motion helpers. Comparing the generator's state before and
 * after a pick shows whether it drew. Exact comparison is used where the arithmetic has to match
 * to the last bit, and a tolerance where curves or trigonometry add rounding.
 */
#include "zvk_sim/formation.hpp"

#include <gtest/gtest.h>

#include "testing/formotion_writer.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::formation;
using zvk_formats::formotion::Database;
using zvk_formats::formotion::Formotion;

// Both waypoints lie on one line, at half and full time. Slots that leave b at zero see them
// without the pz term, so a = (1, 1, 1) gives ends (-2, 0, 1) and (-4, 0, 2).
Formotion motion(std::string name, std::uint32_t flags, std::int32_t defend = 0, std::int32_t lpair = -1) {
    Formotion f;
    f.name = std::move(name);
    f.flags = flags;
    f.timesteps = 20;
    f.defend = defend;
    f.lpair = lpair;
    zvk_formats::formotion::Waypoint w;
    w.time = 0.5f;
    w.pos = {1, 0, 2};
    f.waypoints.push_back(w);
    w.time = 1.0f;
    w.pos = {2, 0, 4};
    f.waypoints.push_back(w);
    return f;
}

Db db_with(std::size_t list, std::vector<Formotion> motions) {
    Database d;
    zvk_formats::formotion::TransferList l;
    l.state = std::string(zvk_formats::formotion::state_words[list]);
    for (auto& f : motions) {
        // The name is copied before the next statement moves f away.
        l.formotions.push_back(f.name);
        d.formotions.push_back(std::move(f));
    }
    d.lists.push_back(l);
    return Db(d);
}

TEST(Formation, PickersAndTheirDraws) {
    const Db db = db_with(0, {motion("a", 1 | 8), motion("b", 1), motion("c", 1 | 8), motion("d", 1)});
    rng::Rand r{7};
    // The last preferred candidate, without a draw.
    EXPECT_EQ(pick(r, nullptr, db, 0, {1, 16, 0, -1})->data.name, "c");
    EXPECT_EQ(r.state, 7u);
    // Nothing qualifies on side 2: the list's first entry, still no draw.
    EXPECT_EQ(pick(r, nullptr, db, 0, {2, 16, 0, -1})->data.name, "a");
    EXPECT_EQ(r.state, 7u);
    // Only list 0 was filled, so list 3 has no first entry to fall back on and the result is null.
    EXPECT_EQ(pick(r, nullptr, db, 3, {1, 16, 0, -1}), nullptr);

    const Db beaters = db_with(12, {motion("x", 1, 1), motion("y", 2, 0)});
    // Mask 4 matches neither flag value, yet the pick must still use up one draw, which the
    // comparison with `once` confirms.
    EXPECT_EQ(pick_beater(r, beaters, 12, 4, 0)->data.name, "x");  // no candidate: first entry
    rng::Rand once{7};
    once.next();
    EXPECT_EQ(r.state, once.state);
    EXPECT_EQ(pick_beater(r, beaters, 12, 2, 0)->data.name, "y");

    // No AIDefend list: none, without a draw.
    const auto before = r.state;
    EXPECT_EQ(pick_defence(r, nullptr, db, 0, false), nullptr);
    EXPECT_EQ(r.state, before);
    // One entry has the mark bit and the other lacks it, so each search is left with a single
    // candidate and the drawn number cannot change the result.
    const Db defence = db_with(9, {motion("m", 0x80, 2), motion("u", 0, 2)});
    EXPECT_EQ(pick_defence(r, nullptr, defence, 2, true)->data.name, "m");
    EXPECT_EQ(pick_defence(r, nullptr, defence, 2, false)->data.name, "u");
}

TEST(Formation, FrameLagChain) {
    Frame f = Frame::make({1, 2, 3}, {4, 5, 6}, 24);
    // make fills indices 0 to 19 and leaves 20 at zero, so after one update the last entry is 0.9
    // times its neighbour, as checked below.
    EXPECT_EQ(f.pos[20], (Vec3{0, 0, 0}));
    EXPECT_EQ(f.vel[20], (Vec3{0, 0, 0}));
    EXPECT_EQ(f.pos[19], (Vec3{1, 2, 3}));
    f.update({11, 2, 3}, {1, 1, 1});
    EXPECT_EQ(f.pos[20][0], 0.9 * 1.0);
    EXPECT_EQ(f.vel[20][2], 0.9 * 6.0);
    EXPECT_EQ(f.pos[0], (Vec3{2, 2, 3}));  // capped at 24/24 a tick
    // The target's vertical velocity of 1 is dropped.
    EXPECT_EQ(f.vel[0], (Vec3{1, 0, 1}));
}

TEST(Formation, SlotSidesAndRelease) {
    Team t;
    t.slots[0].active = true;
    t.slots[0].side = 1;
    t.slots[1].active = true;
    t.slots[1].side = 2;
    // Player 9 is none of the chasers, so no slot is released and just the third is filled. Sides
    // 1 and 2 are taken, which leaves 4.
    t.assign({1, 2, 3}, 9, false);
    EXPECT_EQ(t.slots[2].side, 4u);
    EXPECT_EQ(t.slots[2].player, 3u);

    t.slots[1].frame = Frame::make({5, 0, 0}, {}, 20);
    t.slots[1].trail = {5, 0, 0};
    // Player 2 sits in slot 1, which is released and not refilled because he is now the active
    // player.
    t.assign({1, 2, 3}, 2, false);  // chaser 1 takes the ball
    EXPECT_FALSE(t.slots[1].active);
    EXPECT_TRUE(t.slots[1].frame);
    EXPECT_EQ(t.slots[1].trail, (Vec3{5, 0, 0}));
    EXPECT_EQ(t.active, Index{2});
}

TEST(Formation, ChallengeOneScalesEveryList) {
    auto db = std::make_shared<const Db>(zvk_testing::sample_formotion_db());
    // Without the challenge, list 0 would give a = (10, 8, 10) and list 3 would give (6, 4, 6), so
    // equal results show that the override comes first. None of these lists marks an opponent, so
    // an empty `other` is enough.
    for (const Index list : {Index{0}, Index{3}, Index{10}}) {
        Team t;
        t.db = db;
        t.turn = {1, 0};
        t.challenge = 1;
        t.next = list;
        t.assign({1, 2, 3}, 2, false);
        std::vector<Body> bodies(14, Body{{0, 0, 0}, {0, 0, 0}, true});
        rng::Rand r{1};
        Team other;
        t.select(r, other, bodies, 0);
        EXPECT_EQ(t.slots[0].a, (Vec3{25, 10, 25}));
        EXPECT_EQ(t.slots[0].b, (Vec3{1, 1, 1}));
        EXPECT_TRUE(t.slots[0].formotion);
        EXPECT_TRUE(t.slots[0].frame);
    }
}

TEST(Formation, SlotRunsItsWaypointsToTheEnd) {
    Slot s;
    s.frame = Frame::make({0, 0, 0}, {0, 0, 0}, 20);
    s.a = {1, 1, 1};
    const auto e = Entry::make(motion("m", 1));
    start_slot(s, e, {{0, 0, 0}, {0, 0, 0}, true}, 1, 0, 1);
    EXPECT_EQ(s.n, 21);
    EXPECT_EQ(s.seg_end, 10);
    EXPECT_EQ(s.end.first, (Vec3{-2, 0, 1}));
    Body b{{0, 0, 0}, {0, 0, 0}, true};
    int moves = 0;
    // The body is moved by hand because run_slot_on only proposes a position. The first segment
    // takes ticks 1 to 10 and the second 11 to 21, hence 21 moves; the limit of 40 ends the loop
    // if done is never set.
    for (int i = 0; i < 40 && !s.done; ++i) {
        const Step st = run_slot_on(s, {1, 0}, std::nullopt, b, 30);
        if (st.kind == 0) {
            ++moves;
            EXPECT_LE(len(sub(st.pos, b.pos)), 30.0 / 24 + 1e-12);
            b.pos = st.pos;
        }
    }
    EXPECT_TRUE(s.done);
    EXPECT_EQ(moves, 21);
    EXPECT_NEAR(b.pos[0], -4, 1e-9);
    EXPECT_NEAR(b.pos[2], 2, 1e-9);
}

TEST(Formation, SegmentTicksAreTakenInF32) {
    // 0.7f x 10 rounds to 7 in f32 but is 6.99999988 in f64; 0.9f likewise.
    Formotion f = motion("m", 1);
    f.timesteps = 9;
    f.waypoints[0].time = 0.7f;
    f.waypoints[1].time = 0.9f;
    Slot s;
    s.frame = Frame::make({0, 0, 0}, {0, 0, 0}, 20);
    start_slot(s, Entry::make(f), {{0, 0, 0}, {0, 0, 0}, true}, 1, 0, 1);
    EXPECT_EQ(s.n, 10);
    EXPECT_EQ(s.seg_end, 7);
    const Body b{{0, 0, 0}, {0, 0, 0}, true};
    // Seven calls run ticks 1 to 7; the last one pushes the tick past seg_end and opens the second
    // segment at tick 7.
    for (int i = 0; i < 7; ++i) run_slot_on(s, {1, 0}, std::nullopt, b, 30);
    EXPECT_EQ(s.waypoint, 1u);
    EXPECT_EQ(s.seg_start, 7);
    EXPECT_EQ(s.seg_end, 9);
}

TEST(Formation, TurnTowardsAndGlide) {
    EXPECT_EQ(turn_towards({1, 0, 0}, {1, 0, 0}, 0.3), (Vec3{1, 0, 0}));
    // Halfway through a right angle is 45 degrees, so both components are the square root of one
    // half.
    const Vec3 q = turn_towards({1, 0, 0}, {0, 0, 1}, 0.5);
    EXPECT_NEAR(q[0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(q[2], std::sqrt(0.5), 1e-15);
    const Vec3 back = turn_towards({1, 0, 0}, {-1, 0, 0}, 0.5);  // opposite: turns about the vertical
    EXPECT_NEAR(back[2], 1, 1e-9);
    // The distance of 100 is first cut to speed 30, then to the change allowed in one tick.
    const auto [pos, vel] = glide({0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {0, 0, 0}, 30, 48);
    EXPECT_EQ(vel, (Vec3{2, 0, 0}));  // acceleration 48/24 a tick
    EXPECT_EQ(pos[0], 2 * 0.041666666666666664);
}

}  // namespace
