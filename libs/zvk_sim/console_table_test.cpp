/*
 * Pins the contents of the console table and the state a new Console derives from it. The tests
 * count rows by scope and logging, sample rows at fixed indexes with their defaults, and list the
 * pattern rows in order. Because a row's position is its key, adding, removing or moving rows
 * shows up here, and the expected numbers have to change together with the table.
 */
#include "zvk_sim/console_table.hpp"

#include <gtest/gtest.h>

#include <string>

#include "zvk_sim/console.hpp"

namespace {

using namespace zvk_sim::console;

// The five scope and logging counts cover every row once: 331 + 231 + 24 + 17 + 78 = 681.
TEST(ConsoleTable, CountsByKindFromTheRegistry) {
    const Console c;
    const auto rows = table();
    ASSERT_EQ(rows.size(), 681u);
    ASSERT_EQ(c.values.size(), 681u);
    int shared = 0, shared_logged = 0, team = 0, team_logged = 0, ignored = 0, untyped = 0, non_zero = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Def& d = rows[i];
        switch (d.scope) {
            // The conditional yields one of the two counters itself, so the increment applies to
            // the chosen one.
            case Scope::Shared: (d.logged ? shared_logged : shared)++; break;
            case Scope::Team: (d.logged ? team_logged : team)++; break;
            case Scope::Ignored: ignored++; EXPECT_TRUE(d.logged) << d.name; break;
        }
        if (d.types.empty()) {
            ++untyped;
            EXPECT_TRUE(d.logged) << d.name;
        }
        // Defaults as the registry stores them: logged rows start empty.
        const auto& v = c.values[i];
        if (d.logged) {
            EXPECT_TRUE(v[0].empty() && v[1].empty()) << d.name;
        } else {
            // These sizes are asserted, not just expected, because the lines below read element 0.
            ASSERT_EQ(v[0].size(), 1u);
            ASSERT_EQ(v[1].size(), 1u);
            EXPECT_EQ(v[0][0], v[1][0]);
            if (v[0][0].num != 0.0) ++non_zero;
        }
        EXPECT_LE(d.name.size(), 53u);
    }
    EXPECT_EQ(shared, 331);
    EXPECT_EQ(shared_logged, 231);
    EXPECT_EQ(team, 24);
    EXPECT_EQ(team_logged, 17);
    EXPECT_EQ(ignored, 78);
    EXPECT_EQ(untyped, 31);
    EXPECT_EQ(non_zero, 256);
    EXPECT_EQ(c.patterns.size(), 12u);
    // The name map drops repeated keys, so this count also shows that no two exact names are equal
    // once lower-cased.
    EXPECT_EQ(c.names.size(), 681u - 12u);
}

TEST(ConsoleTable, NamedRowsHaveTheirIndexAndDefault) {
    const Console c;
    struct Row {
        const char* name;
        std::size_t index;
        double def;
    };
    const Row rows[] = {
        {"AI.CLITeam", 0, 0.0},
        {"Anim.StreamBufferSize", 19, 384.0},
        {"Rammet.acc_control", 175, 2.5},
        {"CSMgr.FadeInSecsOverride", 270, -1.0},
        {"Passing.PassAI.ProbThrow", 462, 0.25},
        {"SeekerGame.RollSpeed", 585, 0.00018},
        {"Tackle.PivotSizeAngle", 648, 1.570796},
        {"WavyFlags.WindParamsBanner", 680, 0.0},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(c.index(r.name), r.index) << r.name;
        EXPECT_EQ(table()[r.index].name, r.name);
        // Logged rows start with no values, so reading element 0 of their arguments would be out
        // of bounds; only their index and spelling are checked.
        if (!table()[r.index].logged) {
            EXPECT_EQ(c.args(r.name, false)[0].num, r.def) << r.name;
            EXPECT_EQ(c.args(r.name, true)[0].num, r.def) << r.name;
        }
    }
    EXPECT_EQ(table()[362].name, "GoalRender.?.SizeEnd");
    EXPECT_EQ(table()[471].name, "Pitch.Collision.Clear");
}

// The order matters because a lookup returns the first pattern that fits. Each name is followed by
// a space, hence the one at the end of the expected text.
TEST(ConsoleTable, PatternsInTableOrder) {
    const Console c;
    std::string names;
    for (const auto& p : c.patterns) names += std::string(table()[p.index].name) + " ";
    EXPECT_EQ(names,
              "GameRender.?.Enable GameUpdate.?.Enable GoalRender.?.EndTime GoalRender.?.FadeInTime "
              "GoalRender.?.FadeOutTime GoalRender.?.MidTime GoalRender.?.SizeEnd GoalRender.?.SizeMid "
              "GoalRender.?.SizeStart GoalRender.?.StartTime Heaps.?.Allocs Heaps.?.Usage ");
}

}  // namespace
