// The power bar, the keeper's guard point and curve, and the approach table.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "zvk_sim/approach.hpp"
#include "zvk_sim/keeper.hpp"
#include "zvk_sim/powerbar.hpp"

namespace {

using namespace zvk_sim;

TEST(PowerBar, SharedScaleAndSeekerGame) {
    powerbar::PowerBar bar;
    EXPECT_FALSE(bar.add(0, false, 0.5));
    EXPECT_TRUE(bar.add(1, false, 0.5));
    EXPECT_TRUE(bar.seeker_game);
    EXPECT_FALSE(bar.add(1, false, 0.5));  // the bar no longer changes
    EXPECT_EQ(bar.main[1], 0.5);

    powerbar::PowerBar full;
    full.main = {0.7, 0.3};
    full.seeker_game = false;
    EXPECT_FALSE(full.add(0, false, 0.2));  // already full before: no new start
    EXPECT_EQ(full.main[0], 0.7);
}

TEST(PowerBar, SubChargesAndNegativeAmounts) {
    powerbar::PowerBar bar;
    bar.unlocked = {true, true, false, false};
    bar.uber = {true, false};
    bar.pots[0] = {0.1, -1.0, 0.5, std::nan("")};
    bar.add(0, true, 0.3);
    EXPECT_EQ(bar.sub[0][0], 0.1);  // capped by its pot
    EXPECT_EQ(bar.sub[0][1], 0.0);  // a negative pot caps at 0
    EXPECT_EQ(bar.sub[0][2], 0.0);  // not unlocked
    EXPECT_EQ(bar.sub[0][3], 0.0);  // a NaN pot caps at 0
    bar.add(0, true, -1.0);
    EXPECT_EQ(bar.main[0], 0.0);
    EXPECT_EQ(bar.total[0], 0.0);
    EXPECT_EQ(bar.sub[0][0], 0.0);
    bar.main[1] = 0.2;
    bar.penalise(1, 0.5);
    EXPECT_EQ(bar.main[1], 0.0);
}

TEST(Keeper, BezierEndsAndMiddle) {
    const Vec3 a{0, 0, 0}, av{24, 0, 0}, b{10, 5, -2}, bv{0, 0, 0};
    const auto start = keeper::bezier(a, av, b, bv, 1.0, 0.0);
    EXPECT_EQ(start.pos, a);
    EXPECT_EQ(start.vel, av);
    const auto end = keeper::bezier(a, av, b, bv, 1.0, 1.0);
    EXPECT_EQ(end.pos, b);
    EXPECT_EQ(end.vel, bv);
    // Still velocities at both ends: a straight, symmetric move.
    const auto mid = keeper::bezier(a, {0, 0, 0}, b, bv, 2.0, 0.5);
    EXPECT_EQ(mid.pos, (Vec3{5, 2.5, -1}));
}

TEST(Keeper, GuardPoint) {
    const std::vector<std::pair<Index, Vec3>> hoops = {{0, {97.5, 23.75, -7.5}}, {1, {97.5, 27.5, 0}}, {2, {97.5, 20, 7.5}}};
    keeper::GuardInput in;
    in.ball_pos = {0, 20, 7.4};
    in.keeper_mode = 0;
    in.sign_own = 1;
    in.sign_other = 1;
    in.line = 97.5;
    // A ball at rest, held by nobody, travels along the other team's sign:
    // the hoop most in that direction is the one in line with it.
    auto g = keeper::guard_point(hoops, in);
    EXPECT_EQ(g.hoop, 2u);
    // Keeper mode 1 always takes the nearest hoop.
    in.ball_pos = {50, 20, -6};
    in.keeper_mode = 1;
    EXPECT_EQ(keeper::guard_point(hoops, in).hoop, 0u);
    // A ball past the end line pulls the point back to 97.5 s - 1.
    in.ball_pos = {120, 27.5, 0};
    g = keeper::guard_point(hoops, in);
    EXPECT_EQ(g.hoop, 1u);
    EXPECT_EQ(g.point[0], 96.5);
    // A line of almost nothing gives crossed bounds: a result, no abort.
    in.line = 0.5;
    EXPECT_EQ(keeper::guard_point(hoops, in).point[0], -0.5);
    // No hoops: hoop 0 at the origin.
    EXPECT_EQ(keeper::guard_point({}, in).hoop, 0u);
}

TEST(Keeper, GuardHeightFollowsAShot) {
    const std::vector<std::pair<Index, Vec3>> hoops = {{1, {97.5, 27.5, 0}}};
    keeper::GuardInput in;
    in.keeper_mode = 1;
    in.sign_own = 1;
    in.sign_other = 1;
    in.line = 97.5;
    in.ball_pos = {80, 20, 0};
    in.ball_vel = {10, 14, 0};
    // Crossing 5 units in front of the hoop after 1.25 s at 20 + 17.5 - 9.375.
    EXPECT_EQ(keeper::guard_point(hoops, in).point[1], 28.125);
    // Too far off the hoop's height, too slow (k >= 5) or held: the line from the ball.
    const Vec3 e = unit(Vec3{17.5, 7.5, 0});
    const double line_y = 27.5 - 5 * e[1];
    in.ball_vel = {10, 5, 0};
    EXPECT_EQ(keeper::guard_point(hoops, in).point[1], line_y);
    in.ball_vel = {2, 14, 0};
    EXPECT_EQ(keeper::guard_point(hoops, in).point[1], line_y);
    in.ball_vel = {10, 14, 0};
    in.held = true;
    EXPECT_EQ(keeper::guard_point(hoops, in).point[1], line_y);
}

TEST(Approach, TableFromTheLog) {
    console::Console c;
    EXPECT_EQ(approach::Table::from_console(c).select, (std::array<double, 3>{0.35, 0.65, 0.0}));
    EXPECT_EQ(approach::Table::from_console(c).accuracy, (std::array<double, 3>{1.0, 1.0, 0.5}));
    ASSERT_TRUE(c.run("AI.Defense.Select", "BLOCKSIDE 0.9"));
    ASSERT_TRUE(c.run("AI.Defense.Select", "0.7"));
    ASSERT_TRUE(c.run("AI.Defense.Accuracy", "<null> 0.25"));
    ASSERT_TRUE(c.run("AI.Defense.Accuracy", "sideways 0.1"));
    const auto t = approach::Table::from_console(c);
    EXPECT_EQ(t.select, (std::array<double, 3>{0.35, 0.9, 0.0}));
    EXPECT_EQ(t.accuracy, (std::array<double, 3>{1.0, 1.0, 0.25}));
}

TEST(Approach, BlockSide) {
    approach::BlockInput in;
    in.point = {0, 0, 5};
    in.sign = 1;
    // a = 0: correction 0.6 d limited to c = 2 before the final clamp to 1.
    auto r = approach::block_side(0, 1, in);
    EXPECT_EQ(r.dir, (Vec3{1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)}));
    EXPECT_FALSE(r.point_close);
    EXPECT_FALSE(r.point_behind);
    in.point = {-2, 0, 0.5};
    r = approach::block_side(1, 1, in);
    EXPECT_TRUE(r.point_behind);
    // A large sideways speed is limited to +-10 only on the side opposite to b.
    in.point = {0, 0, -5};
    in.first_vel = {0, 0, 45};
    in.second_vel = {0, 0, 30};
    EXPECT_LT(approach::block_side(0, 1, in).dir[2], 0.0);   // limited: 10 - 30
    EXPECT_GT(approach::block_side(0, -1, in).dir[2], 0.0);  // not limited: 15 - 2
    // Bounds that cross (a < -1 gives c < 0) still give a result.
    EXPECT_FALSE(std::isnan(approach::block_side(-3, 1, in).dir[0]));
}

}  // namespace
