#include "zvk_sim/walls.hpp"

#include <gtest/gtest.h>

#include "zvk_sim/console.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::walls;

Walls from(std::initializer_list<std::pair<const char*, const char*>> lines) {
    console::Console c;
    for (const auto& [name, args] : lines) EXPECT_TRUE(c.run(name, args)) << name << " " << args;
    return Walls::from_console(c, 225, 85);
}

TEST(Walls, BuiltInList) {
    const Walls w = from({});
    ASSERT_EQ(w.list.size(), 7u);
    const Wall expected[7] = {
        {std::nullopt, true, false, {86.5, 0}, {1, 0}, 2},   {std::nullopt, true, false, {-86.5, 0}, {-1, 0}, 3},
        {std::nullopt, true, false, {93.5, 0}, {-1, 0}, 2},  {std::nullopt, true, false, {-93.5, 0}, {1, 0}, 3},
        {std::nullopt, true, false, {92.5, 0}, {-1, 0}, 1},  {std::nullopt, true, false, {-92.5, 0}, {1, 0}, 1},
        {std::nullopt, false, false, {0, 0}, {225, 85}, 0},
    };
    for (int i = 0; i < 7; ++i) EXPECT_EQ(w.list[i], expected[i]) << i;
}

TEST(Walls, ConsoleRecords) {
    EXPECT_TRUE(from({{"Pitch.Collision.Clear", ""}}).list.empty());
    const Walls after_clear = from({{"Pitch.Collision.Clear", ""}, {"Pitch.Collision.Line", "1 3 4 10 20 7"}});
    ASSERT_EQ(after_clear.list.size(), 1u);
    EXPECT_EQ(after_clear.list[0], (Wall{1, true, false, {10, 20}, {0.6, 0.8}, 7}));

    EXPECT_EQ(from({{"Pitch.Collision.Line", "1 0.05 0.05 0 0"}}).list.size(), 7u);  // n.n below 0.01
    EXPECT_EQ(from({{"Pitch.Collision.Line", "10 1 0 0 0"}}).list.size(), 7u);
    EXPECT_EQ(from({{"Pitch.Collision.Line", "-1 1 0 0 0"}}).list.size(), 7u);
    EXPECT_EQ(from({{"Pitch.Collision.Line", "1 1 0 0"}}).list.size(), 7u);  // fewer than five values
    // A fractional id (only a log written by other means holds one) truncates.
    console::Console c;
    c.log.push_back({*c.index("Pitch.Collision.Ellipse2"), 1,
                     {console::Value::number(-0.5), console::Value::number(1), console::Value::number(2),
                      console::Value::number(30), console::Value::number(40)}});
    const Walls truncated = Walls::from_console(c, 225, 85);
    ASSERT_EQ(truncated.list.size(), 8u);
    EXPECT_EQ(truncated.list[0], (Wall{0, false, true, {1, 2}, {30, 40}, 0}));

    const Walls replaced = from({{"Pitch.Collision.Ellipse", "3 0 0 10 10 1"},
                                 {"Pitch.Collision.Ellipse", "4 0 0 20 20 1"},
                                 {"Pitch.Collision.Line", "3 0 1 5 5 -2"}});
    ASSERT_EQ(replaced.list.size(), 9u);
    EXPECT_EQ(replaced.list[0].id, 3);
    EXPECT_TRUE(replaced.list[0].is_line);
    EXPECT_EQ(replaced.list[0].group, 0u);  // a negative group saturates to 0
    EXPECT_EQ(replaced.list[1].id, 4);
    EXPECT_FALSE(replaced.list[2].id);
}

TEST(Walls, SweepStepsBackInWholeUnits) {
    const Walls w = from({});
    EXPECT_EQ(w.sweep({1, 2, 3}, {0.09, 0, 0}, 0), (Vec3{1, 2, 3}));
    EXPECT_EQ(w.sweep({0, 20, 0}, {3, 0, 4}, 0), (Vec3{3, 20, 4}));
    // Towards line 5 at x = 92.5: every round whose point lies within 2 of
    // it steps back one unit along the movement.
    const Vec3 end = w.sweep({85, 20, 0}, {10, 0, 0}, 0);
    EXPECT_EQ(end[0], 90.0);
    // Each step back is V / |V|, divided: 6 / 10 is 0.6, where 6 x (1 / 10)
    // would be one bit above it. Four rounds lie within 2 of line 5.
    const Vec3 back = w.sweep({85, -6, 0}, {8, 6, 0}, 0);
    EXPECT_EQ(back[0], (((93.0 - 0.8) - 0.8) - 0.8) - 0.8);
    EXPECT_EQ(back[1], (((0.0 - 0.6) - 0.6) - 0.6) - 0.6);
    // A broken movement ends rather than looping on.
    const Vec3 huge = w.sweep({0, 0, 0}, {1e300, 0, 0}, 0);
    EXPECT_EQ(huge[0], 1e300);
}

TEST(Walls, CommitHoldsAMoverAtTheLine) {
    const Walls w = from({});
    const auto [pos, vel] = w.commit(0, 0, {90, 20, 0}, {95, 21, 0}, {12, 4, 0});
    EXPECT_EQ(pos, (Vec3{90, 21, 0}));
    EXPECT_EQ(vel, (Vec3{0, 2, 0}));
    // Far inside every wall, or moving away: unchanged.
    const auto inside = w.commit(0, 0, {0, 20, 0}, {1, 20, 1}, {24, 0, 24});
    EXPECT_EQ(inside.first, (Vec3{1, 20, 1}));
    EXPECT_EQ(inside.second, (Vec3{24, 0, 24}));
    const auto away = w.commit(0, 0, {91, 20, 0}, {90, 20, 0}, {-24, 2, 0});
    EXPECT_EQ(away.first, (Vec3{90, 20, 0}));
    EXPECT_EQ(away.second, (Vec3{-24, 2, 0}));
}

TEST(Walls, GroupsByClassAndTeam) {
    const Walls w = from({});
    // Team 1's keeper (class 1) is held between -93.5 and -86.5.
    const auto own = w.commit(1, 1, {-92, 20, 0}, {-96, 20, 0}, {-24, 0, 0});
    EXPECT_EQ(own.first[0], -92.0);
    // Team 0's keeper lives at the other end: its lines push it back there.
    const auto other = w.commit(1, 0, {-92, 20, 0}, {-96, 20, 0}, {-24, 0, 0});
    EXPECT_EQ(other.first[0], 86.5);
    // Every wall applies to the all-classes mover, whatever its group.
    const auto all = w.commit(every_class, 0, {0, 20, 0}, {0.5, 20, 0}, {12, 0, 0});
    EXPECT_EQ(all.first[0], -86.5);  // team 1's keeper line at -86.5 takes it
}

}  // namespace
