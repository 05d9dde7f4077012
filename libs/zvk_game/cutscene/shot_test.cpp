/*
 * Checks the pure helpers behind the `cutscene` command, with no game data and no drawing. Texts
 * as the environment would give them go through the point and team readers. Points made by hand, a
 * motion type, a name and a team go through `placement`, whose chosen anchor is told by its place
 * in the variant. Last, single samples go through the WAV conversion. The tests share no state, so
 * their order is free.
 */
#include "zvk_game/cutscene/shot.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

namespace cs = zvk_game::cutscene;
using cs::Vec3;

TEST(CutsceneShot, EnvironmentPointsAndTeam) {
    EXPECT_EQ(cs::env_point("1,2,3"), (Vec3{1, 2, 3}));
    EXPECT_EQ(cs::env_point(" 1 , -2.5,3e1 "), (Vec3{1, -2.5, 30}));
    EXPECT_EQ(cs::env_point("1,2,x,3"), (Vec3{1, 2, 3}));
    EXPECT_EQ(cs::env_point("1,2,nan,inf,3"), (Vec3{1, 2, 3}));
    // "1 2 3" is one piece between commas and not a number: blanks do not separate here.
    for (const char* text : {"1,2", "1,2,3,4", "", "1 2 3", ",,,"}) EXPECT_FALSE(cs::env_point(text)) << text;
    EXPECT_FALSE(cs::env_point(std::nullopt));

    EXPECT_EQ(cs::env_team("1"), 1u);
    EXPECT_EQ(cs::env_team("+1"), 1u);
    EXPECT_EQ(cs::env_team("007"), 7u);
    for (const char* text : {"", "+", "-1", " 1", "1x", "one", "99999999999999999999999"})
        EXPECT_EQ(cs::env_team(text), 0u) << text;
    EXPECT_EQ(cs::env_team(std::nullopt), 0u);
}

TEST(CutsceneShot, PlacementRulesInOrder) {
    const Vec3 at{1, 2, 3}, goal{4, 5, 6};
    const auto kind = [](const cs::Anchor& a) { return a.index(); };
    // Must follow the order of `Anchor`'s alternatives, as `kind` gives only the index.
    enum { None, Toward, ScorerToward, Reoriented, SideOn };
    // The order of the rules shows where they clash: eTEAM_ABSOLUTE and the name HitRamm win over
    // a position and a goal, a side-on name wins over eAWAY_FROM_GOAL, and that one needs a
    // position or nothing is placed.
    EXPECT_EQ(kind(cs::placement("eTEAM_ABSOLUTE", "goal01", 1, at, goal)), Reoriented);
    EXPECT_EQ(kind(cs::placement("", "HitRamm", 0, at, goal)), Reoriented);
    EXPECT_EQ(kind(cs::placement("eAWAY_FROM_GOAL", "shvol", 1, at, goal)), SideOn);
    EXPECT_EQ(kind(cs::placement("", "SHROL", 0, std::nullopt, std::nullopt)), SideOn);
    EXPECT_EQ(kind(cs::placement("eAWAY_FROM_GOAL", "goal01", 1, at, goal)), ScorerToward);
    EXPECT_EQ(kind(cs::placement("eAWAY_FROM_GOAL", "goal01", 1, std::nullopt, goal)), None);
    EXPECT_EQ(kind(cs::placement("eFREE", "goal01", 1, at, goal)), Toward);
    EXPECT_EQ(kind(cs::placement("eFREE", "goal01", 1, at, std::nullopt)), None);
    EXPECT_EQ(kind(cs::placement("", "testcs", 0, std::nullopt, goal)), None);

    const auto side = std::get<cs::anchor::SideOn>(cs::placement("", "shvol", 1, std::nullopt, std::nullopt));
    EXPECT_EQ(side.team, 1u);
    EXPECT_EQ(side.hoop_heights, (std::array<double, 6>{23.75, 27.5, 20, 23.75, 27.5, 20}));
    const auto toward = std::get<cs::anchor::Toward>(cs::placement("", "x", 0, at, goal));
    EXPECT_EQ(toward.at, at);
    EXPECT_EQ(toward.toward, goal);
    const auto scorer = std::get<cs::anchor::ScorerToward>(cs::placement("eAWAY_FROM_GOAL", "x", 1, at, goal));
    EXPECT_EQ(scorer.at, at);
    EXPECT_EQ(scorer.team, 1u);
}

TEST(CutsceneShot, WavSamplesClampAndCutTowardZero) {
    // 0.5 gives 16383.5 and is cut to 16383; -1 gives -32767, so -32768 does not occur.
    const std::pair<float, std::int16_t> cases[] = {
        {0.0f, 0},      {1.0f, 32767},   {-1.0f, -32767}, {2.0f, 32767}, {-7.0f, -32767},
        {0.5f, 16383},  {-0.5f, -16383}, {0.99999f, 32766},
        {std::numeric_limits<float>::infinity(), 32767}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& [x, s] : cases) EXPECT_EQ(cs::wav_sample(x), s) << x;
}

}  // namespace
