/*
 * Drives the music router with scripted matches, one tick at a time, and compares the numbers it
 * returns. The zone and stadium name functions are checked on their own with tables of cases.
 * Order matters within a router test, because the router carries its read position, zones and
 * attack time from tick to tick.
 */
#include "zvk_game/audio/router.hpp"

#include <gtest/gtest.h>

#include "testing/scripted_match.hpp"
#include "zvk_game/audio/zone.hpp"

namespace {

using zvk_game::audio::MusicRouter;
using zvk_sim::world::EventKind;
using zvk_testing::ScriptedMatch;
using Events = std::vector<std::uint64_t>;

// The scores in each case are those before the goal, which adds 10. From 10:20 a goal by team 0
// makes 20:20, and level is not behind, so it gives 6 and not 5.
TEST(MusicRouter, GoalsAreJudgedForTeamZeroAfterTheTicksGoals) {
    struct Case {
        std::int32_t a, b;
        zvk_sim::Index scorer;
        Events want;
    };
    const std::vector<Case> cases = {
        {10, 20, 0, {6}},  // 10:20 -> 20:20
        {0, 20, 0, {5}},   // 0:20 -> 10:20
        {0, 0, 1, {1}},    // 0:0 -> 0:10
        {20, 0, 1, {6}},   // still ahead
    };
    for (const Case& c : cases) {
        ScriptedMatch s;
        MusicRouter r;
        // Lets the router take in the starting zone first, so the next tick returns only what the
        // goal caused.
        EXPECT_EQ(r.tick(*s), Events{});
        s.scores(c.a, c.b);
        s.goal(c.scorer);
        EXPECT_EQ(r.tick(*s), c.want) << c.a << ":" << c.b;
        EXPECT_EQ(r.tick(*s), Events{});  // each event read once
    }
}

TEST(MusicRouter, OtherEventsAndTheEnd) {
    ScriptedMatch s;
    MusicRouter r;
    s.event(EventKind::UberMove);
    s.event(EventKind::PowerFull);
    // Only the low byte is compared: 0x102 ends in 2 and posts 13, while 3 posts nothing.
    s.event(EventKind::SeekerRace, 0x102);
    s.event(EventKind::SeekerRace, 3);
    s.event(EventKind::SpecialMove);
    EXPECT_EQ(r.tick(*s), (Events{10, 7, 13}));
    s.scores(0, 10);
    s.finish();
    EXPECT_EQ(r.tick(*s), Events{11});
    EXPECT_EQ(r.tick(*s), Events{});
    ScriptedMatch level;
    MusicRouter r2;
    level.finish();
    EXPECT_EQ(r2.tick(*level), Events{12});
}

// Entries at 5, 14 and 40 seconds have gaps of 5, 9 and 26 seconds, giving nothing, 4 and 3. The
// quiet first entry still sets the time that the next gap is measured from.
TEST(MusicRouter, AttackZoneEntriesByTheirGap) {
    ScriptedMatch s;
    MusicRouter r;
    s.holder(0);
    s.ball(0.0, 0.0);
    EXPECT_EQ(r.tick(*s), Events{});
    const auto enter = [&](double second) {
        s.at_second(second);
        s.ball(-140.0, 0.0);
        return r.tick(*s);
    };
    const auto leave = [&] {
        s.ball(0.0, 0.0);
        return r.tick(*s);
    };
    EXPECT_EQ(enter(5), Events{});
    EXPECT_EQ(r.last_attack_ms, 5000u);
    EXPECT_EQ(leave(), Events{6});
    EXPECT_EQ(enter(14), Events{4});
    s.scores(0, 10);
    EXPECT_EQ(leave(), Events{5});
    EXPECT_EQ(enter(40), Events{3});
    // Moving on between the other zones posts nothing.
    s.ball(0.0, 0.0);
    EXPECT_EQ(r.tick(*s), Events{5});
    s.ball(-20.0, 0.0);
    EXPECT_EQ(r.tick(*s), Events{});
    s.ball(140.0, 0.0);
    EXPECT_EQ(r.tick(*s), Events{});
}

// Zones held by team 1 do not touch the last zone kept for team 0. That zone is still 1 when team
// 0 gets the ball back at -20, so the 6 comes only then.
TEST(MusicRouter, LosingTheBallInTheAttackZonePostsOnlyWhenTeamZeroMovesOnWithIt) {
    ScriptedMatch s;
    MusicRouter r;
    s.holder(0);
    s.at_second(30);
    s.ball(-140.0, 0.0);
    EXPECT_EQ(r.tick(*s), Events{3});
    s.holder(1);
    EXPECT_EQ(r.tick(*s), Events{});  // zone 1 of team 1 is the far end
    s.ball(0.0, 0.0);
    EXPECT_EQ(r.tick(*s), Events{});
    s.holder(0);
    s.ball(-20.0, 0.0);
    EXPECT_EQ(r.tick(*s), Events{6});
}

// The goal areas are circles of radius 84 around x = 150 and -150, edge excluded: -66 is exactly
// 84 away and outside, -67 is 83 away and inside. At scale 2 the centre moves to 300 and the
// radius to 168, so -130 falls outside.
TEST(BallZone, FromTheSideInPossession) {
    struct Case {
        std::optional<zvk_sim::Index> team;
        double x, z, scale;
        std::uint8_t want;
    };
    const std::vector<Case> cases = {
        {std::nullopt, -140, 0, 1, 4}, {0, 140, 0, 1, 0},  {0, -140, 0, 1, 1}, {0, -20, 0, 1, 3},
        {0, 0, 0, 1, 2},               {0, 20, 0, 1, 2},   {1, 140, 0, 1, 1},  {1, -140, 0, 1, 0},
        {1, 20, 0, 1, 3},              {1, 0, 0, 1, 2},    {0, -66, 0, 1, 3},  {0, -67, 0, 1, 1},
        {0, -150, 84, 1, 3},           {0, -130, 0, 2, 3}, {0, -290, 0, 2, 1},
    };
    for (const Case& c : cases) {
        ScriptedMatch s;
        s.possession(c.team);
        s.ball(c.x, c.z);
        s.match().pitch_scale = c.scale;
        EXPECT_EQ(zvk_game::audio::ball_zone(*s), c.want) << c.x << "," << c.z << " x" << c.scale;
    }
}

// The prefix has to be complete, so "br" and "skyho" fall through to "Intl".
TEST(MatchScore, ByStadiumName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Brk_Sum", "BR"}, {"BRK", "BR"},  {"skyhop", "KH"}, {"KHx", "KH"}, {"chal_01", "chal"},
        {"england", "Intl"}, {"ch", "Intl"}, {"", "Intl"},   {"br", "Intl"}, {"skyho", "Intl"},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(zvk_game::audio::match_score(name), want) << name;
}

}  // namespace
