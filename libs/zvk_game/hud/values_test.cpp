/*
 * Checks the numbers, flags and picture names that the HUD value builders produce, with the
 * built-in scenes supplying the defaults. The functions keep no state, so a test changes its
 * input, builds the values again and reads them by name. The match tests alter one `Match` step by
 * step, so later expectations rest on earlier assignments, and a set of values already built does
 * not follow a later change.
 */
#include "zvk_game/hud/values.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "zvk_hud/built_in.hpp"

namespace {

using namespace zvk_game::hud;

zvk_hud::Scene built_in(const char* name) { return zvk_hud::Scene::from_ron(*zvk_hud::built_in(name)).value(); }

TEST(HudValues, ClockAndCountdownInWholeTicks) {
    // The lowest clock is the one for which 72 minus the ticks does not fit 32 bits.
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t ticks, seconds, countdown;
    };
    // The neighbours 24 and 25, 48 and 49, 71 and 72 straddle the changes. The two results do not
    // turn together: at 24 the clock already says 1, while the countdown leaves 3 only at 25.
    for (const Case c : std::vector<Case>{{lowest, 0, 3}, {-30, 0, 3}, {-1, 0, 3}, {0, 0, 3}, {24, 1, 3}, {25, 1, 2},
                                          {48, 2, 2}, {49, 2, 1}, {71, 2, 1}, {72, 3, 1}, {200, 8, 1}, {highest, highest / 24, 1}}) {
        EXPECT_EQ(clock_seconds(c.ticks), c.seconds) << c.ticks;
        EXPECT_EQ(countdown(c.ticks), c.countdown) << c.ticks;
    }
}

TEST(HudValues, ChallengeButtonsFollowTheKindAndThePassesDone) {
    const zvk_hud::Scene scene = built_in("challenge");
    // Kinds 0, 7 and -1 lie outside the known range and share the fallback of 12.
    const std::vector<std::pair<std::int32_t, float>> passes = {{1, 10}, {2, 3}, {3, 1}, {4, 5}, {5, 3},
                                                                {6, 3},  {0, 12}, {7, 12}, {-1, 12}};
    for (const auto& [kind, count] : passes)
        EXPECT_EQ(challenge_values(scene, {kind, 0, false, {}}).number("passes"), count) << kind;

    // Kind 4 has five buttons and there are four results, so the last button stays empty. Result 0
    // is a pass done and shows red, not empty.
    const std::vector<std::uint32_t> results{2, 3, 1, 0};
    const zvk_hud::Values v = challenge_values(scene, {4, 71, true, results});
    const std::vector<std::string> want{"Challenge_button_yellow", "Challenge_button_green", "Challenge_button_red",
                                        "Challenge_button_red", "Challenge_button_empty"};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(v.text("button." + std::to_string(i)), want[i]) << i;
    // 71 / 24 gives 2 whole seconds, and the one tick left of 72 gives 0, shown as 1.
    EXPECT_EQ(v.number("clock"), 2);
    EXPECT_EQ(v.number("countdown"), 1);
    EXPECT_TRUE(v.shows("counting"));
    EXPECT_FALSE(challenge_values(scene, {4, -5, false, results}).shows("counting"));
    EXPECT_EQ(challenge_values(scene, {4, -5, false, results}).number("clock"), 0);

    // More results than buttons read no further than the buttons.
    const std::vector<std::uint32_t> many(40, 3);
    EXPECT_EQ(challenge_values(scene, {3, 0, false, many}).text("button.0"), "Challenge_button_green");
}

class MatchValues : public ::testing::Test {
protected:
    // Starts without a race; a test that needs one assigns `match.race`.
    zvk_sim::world::Match match{zvk_sim::console::Console{}, 1};
    const zvk_hud::Scene scene = built_in("match");

    // With no argument both colours are absent. The first team is the left side.
    zvk_hud::Values values(std::array<TeamColour, 2> colours = {}) {
        return match_values(scene, match, {"England", "France"}, colours);
    }
};

TEST_F(MatchValues, TheRaceBringsTheGaugesInAndDrawsThePowerBarsBack) {
    // The two sides differ, so a mix-up between left and right would show.
    match.power_bar.main = {0.8, 0.4};
    zvk_hud::Values v = values();
    EXPECT_EQ(v.number("seeker.appear"), 0);
    EXPECT_EQ(v.number("seeker.glow"), 1);
    EXPECT_FLOAT_EQ(v.number("power.left"), 0.8f);
    EXPECT_FALSE(v.shows("race"));

    // From here on the race is set, and its ticks alone move the values checked below.
    match.race = zvk_sim::race::Race{};
    struct Case {
        std::int32_t ticks;
        float appear, glow;
    };
    // The gauges come in from 24 to 48 ticks and the glow fades from 48 to 60; 36 and 54 are the
    // midpoints, where the easing gives exactly one half. At 500 both hold their end values.
    for (const Case c : std::vector<Case>{{0, 0, 1}, {24, 0, 1}, {36, 0.5f, 1}, {48, 1, 1}, {54, 1, 0.5f}, {60, 1, 0}, {500, 1, 0}}) {
        match.race->ticks = c.ticks;
        v = values();
        EXPECT_FLOAT_EQ(v.number("seeker.appear"), c.appear) << c.ticks;
        EXPECT_FLOAT_EQ(v.number("seeker.glow"), c.glow) << c.ticks;
        // Worked out in double and narrowed at the end, in the same order as the code under test.
        EXPECT_FLOAT_EQ(v.number("power.left"), static_cast<float>(0.8 * (1.0 - c.appear))) << c.ticks;
        EXPECT_FLOAT_EQ(v.number("power.right"), static_cast<float>(0.4 * (1.0 - c.appear))) << c.ticks;
        EXPECT_TRUE(v.shows("race"));
    }
}

TEST_F(MatchValues, CardsShowForAHumanTeamOutsideTheRaceLitWhenAMoveIsReady) {
    // Only the left team is human. The right side's cards are hidden, yet their pictures are still
    // filled in and checked.
    match.teams[0].human = true;
    // Unlocking goes by move and is shared by both teams.
    match.power_bar.unlocked = {true, true, false, false};
    match.power_bar.pots[0] = {2, 2, 2, 0};
    match.power_bar.sub[0] = {2, 1.5, 3, 0};  // dodge ready, Rammet short, special locked
    match.power_bar.pots[1] = {0, 1, 1, 0};
    match.power_bar.sub[1] = {1, 1, 1, 0};  // no dodge pot, Rammet ready
    zvk_hud::Values v = values();
    EXPECT_TRUE(v.shows("cards.left"));
    EXPECT_FALSE(v.shows("cards.right"));
    // Equality is enough: 2 pots against a `sub` of 2.
    EXPECT_EQ(v.text("card.left.0"), "dodge_button_active");
    EXPECT_EQ(v.text("card.left.1"), "STO_buttons_empty");
    EXPECT_EQ(v.text("card.left.2"), "STO_buttons_empty");
    // 0 pots would pass the upper limit of 1, so this holds the rule that there must be some.
    EXPECT_EQ(v.text("card.right.0"), "STO_buttons_empty");
    EXPECT_EQ(v.text("card.right.1"), "rammet_button_active");

    match.power_bar.unlocked = {true, true, true, true};
    match.power_bar.sub[0] = {2, 2, 2, 0};
    v = values();
    EXPECT_EQ(v.text("card.left.2"), "specialmove_button_active");
    // Pots and `sub` stay as they were when the cards lit, so the lock alone turns them off.
    match.power_bar.unlocked = {false, false, false, false};
    v = values();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v.text("card.left." + std::to_string(i)), "STO_buttons_empty") << i;

    // The left team is still human; the race by itself hides its cards.
    match.race = zvk_sim::race::Race{};
    EXPECT_FALSE(values().shows("cards.left"));
}

TEST_F(MatchValues, ScoresTeamsColoursAndSeekerGauges) {
    match.teams[0].score = 10;
    match.teams[1].score = 40;
    match.power_bar.seeker_game = true;
    // One colour is given and one is missing: the first gets an alpha of 1, the second falls back
    // to grey.
    zvk_hud::Values v = values({std::array<float, 3>{0.8f, 0.4f, 0}, std::nullopt});
    EXPECT_EQ(v.number("score.left"), 10);
    EXPECT_EQ(v.number("score.right"), 40);
    EXPECT_EQ(v.text("team.left"), "England");
    EXPECT_EQ(v.text("team.right"), "France");
    EXPECT_EQ(*v.get("colour.left"), (zvk_hud::Value{zvk_hud::Value::Colour{{0.8f, 0.4f, 0, 1}}}));
    EXPECT_EQ(*v.get("colour.right"), (zvk_hud::Value{zvk_hud::Value::Colour{{0.5f, 0.5f, 0.5f, 1}}}));
    EXPECT_TRUE(v.shows("seeker_game"));

    match.race = zvk_sim::race::Race{};
    match.race_rules.minimum_boost_level = 0.3;
    // Above 1, so the gauge must be clamped, while the right side's 0.2 is below the minimum of
    // 0.3 and stays red.
    match.race->seekers[0].level = 1.7;
    match.race->seekers[1].level = 0.2;
    v = values();
    EXPECT_EQ(v.number("seeker.left.level"), 1);
    EXPECT_FLOAT_EQ(v.number("seeker.right.level"), 0.2f);
    EXPECT_EQ(v.text("seeker.left.bar"), "seeker_power_bar_green");
    EXPECT_EQ(v.text("seeker.right.bar"), "seeker_power_bar_red");
    // Boosting makes the bar green although the level is still 0.2.
    match.race->seekers[1].boosting = true;
    // NaN fails the clamp's test for being above 0, so the gauge reads 0 and NaN never reaches the
    // scene.
    match.race->seekers[0].level = std::numeric_limits<double>::quiet_NaN();
    v = values();
    EXPECT_EQ(v.text("seeker.right.bar"), "seeker_power_bar_green");
    EXPECT_EQ(v.number("seeker.left.level"), 0);
}

}  // namespace
