/*
 * Pins the exact words, texts and numbers given for small made-up inputs. The play-by-play tests
 * share a list of four players, feed events through play_by_play and compare whole strings, so a
 * changed space or digit fails. The other tests check the replay's label, number and string
 * helpers, the framing measure of a view, and the turning of seconds into ticks. The tests share
 * no state and can run in any order.
 */
#include "zvk_game/sim/play_by_play.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zvk_game/sim/replay.hpp"
#include "zvk_game/sim/sim.hpp"

namespace {

using namespace zvk_game::sim;
using zvk_sim::world::Event;
using zvk_sim::world::EventKind;
using zvk_sim::world::Player;
using zvk_sim::world::Role;

// The events name players by their index here: 0 is team 0's Keeper, 1 its Chaser, 2 team 1's
// Beater and 3 its Seeker. A new order would change the names in the expected texts. Team 0 has no
// Seeker.
std::vector<Player> players() {
    const std::pair<zvk_sim::Index, Role> made[] = {{0, Role::Keeper}, {0, Role::Chaser}, {1, Role::Beater}, {1, Role::Seeker}};
    std::vector<Player> out;
    for (const auto& [team, role] : made) {
        Player& p = out.emplace_back();
        p.team = team;
        p.role = role;
    }
    return out;
}

// The tick is fixed at 48, two seconds at 24 ticks a second, and texts with a due tick in a count
// from there: a = 60 is 12 ticks on and reads 2.50 s.
Event ev(EventKind kind, std::uint8_t sub = 0, std::uint64_t a = 0, std::uint64_t b = 0, std::uint64_t c = 0,
         double d = 0, std::uint8_t sub2 = 0) {
    // The fields go in Event's own order, where sub2 stands right after sub although it is the
    // last argument here.
    return {kind, 48, sub, sub2, a, b, c, d};
}

// Packs the kind into the low byte of a and the flag into the bit above it, with the team in b:
// race(6, true, 0) gives a = 262 and b = 0. A kind of 256 or more would run into the flag.
Event race(std::uint64_t kind, bool flag, std::uint64_t team) {
    return ev(EventKind::SeekerRace, 0, kind + 256 * (flag ? 1 : 0), team);
}

TEST(PlayByPlay, EveryKindHasItsWordAndText) {
    using K = EventKind;
    // The shot's power of 0.125 lies exactly between two hundredths, so "0.12" pins that a tie
    // goes to the even digit. "team 0 Seeker" is expected although the list has no such player, so
    // the race texts can't come from looking one up.
    const std::vector<std::tuple<Event, std::string, std::string>> cases = {
        {ev(K::WindUp, 0, 1), "windup", "team 0 Chaser winds up"},
        {ev(K::Release, 1, 60, 1, 2, 0, 1), "pass", "team 0 Chaser passes to team 1 Beater (12 ticks, in the cone, volley)"},
        {ev(K::Release, 0, 50, 1, 2), "pass", "team 0 Chaser passes to team 1 Beater (2 ticks, catch race)"},
        {ev(K::Catch, 0, 2), "catch", "team 1 Beater catches"},
        {ev(K::ShotPlanned, 0, 9, 1), "shotwindup", "team 0 Chaser winds up a shot (9 ticks)"},
        {ev(K::Shoot, 0, 60, 1, 4, 0.125), "shot", "team 0 Chaser shoots at hoop 4 (power 0.12, due at 2.50 s)"},
        {ev(K::Pickup, 6, 0), "intercept", "team 0 Keeper intercepts the pass"},
        {ev(K::Pickup, 9, 0), "save", "team 0 Keeper saves the shot"},
        {ev(K::Pickup, 2, 0), "intercept", "team 0 Keeper picks up the ball"},
        {ev(K::Goal, 0, 1, 3), "goal", "GOAL for team 1 at hoop 3: 0 - 10"},
        {ev(K::GoalScene, 3, 1), "goal", "the goal's cutscene: the celebration"},
        {ev(K::GoalScene, 1, 1), "goal", "the goal's cutscene: the crowd's"},
        {ev(K::SpecialMove, 1, 0, 1, 2), "special", "team 0 Chaser makes the special move at hoop 2"},
        {ev(K::UberMove, 0, 0, 1, 5), "special", "team 0 Chaser makes the team's uber move at hoop 5"},
        {ev(K::SpecialTackle, 0, 1, 2, 1), "special", "team 1 Beater takes the ball from team 0 Chaser with the special tackle"},
        {ev(K::Restart, 0, 1), "kickoff", "team 1 kicks off"},
        {ev(K::KickOffEngaged, 0, 0, 1), "toss", "team 0 wins the toss: team 0 Chaser flies to take it"},
        {ev(K::KickOffWindow), "toss", "the kick-off's window opens"},
        {ev(K::PowerFull), "seeker", "the power bars are full: the Seeker game starts"},
        {ev(K::LungeStart, 0, 2), "lunge", "team 1 Beater lunges"},
        {ev(K::LungeFailed, 0, 2), "lunge-miss", "team 1 Beater's lunge misses"},
        {ev(K::TackleStart, 1, 54, 2, 1), "tackle", "team 1 Beater tackles team 0 Chaser at the end of his lunge (ball changes hands at 2.25 s)"},
        {ev(K::TackleStart, 0, 54, 2, 1), "tackle", "team 1 Beater tackles team 0 Chaser (ball changes hands at 2.25 s)"},
        {ev(K::DodgedPast, 0, 2), "whiff", "team 1 Beater misses a dodging carrier"},
        {ev(K::DodgeStart, 3, 1), "dodge", "team 0 Chaser dodges (3)"},
        {race(0, true, 1), "grab", "team 1 Seeker reaches for the Whisket"},
        {race(0, false, 0), "grab", "team 0 Seeker reaches for the Whisket (too early)"},
        {race(1, false, 0), "missed", "team 0 Seeker misses the Whisket"},
        {race(2, false, 0), "caught", "team 0 Seeker CATCHES THE WHISKET: 150 - 0"},
        {race(3, false, 1), "attack", "team 1 Seeker goes for the other"},
        {race(4, false, 1), "hit", "team 1 Seeker is knocked back"},
        {race(5, false, 0), "bump", "the seekers bump"},
        {race(6, true, 0), "stance", "team 0 Seeker is within reach of the Whisket"},
        {race(6, false, 1), "stance", "team 1 Seeker falls out of reach of the Whisket"},
        {ev(K::RammetSummon, 0, 1, 2), "summon", "team 1: team 1 Beater summons the Rammet"},
        {ev(K::RammetWarning, 0, 2), "swing", "team 1 Beater swings"},
        {ev(K::RammetStrike, 0, 0), "launch", "team 0's Rammet is launched"},
        {ev(K::RammetHit, 1, 1, 0), "rammethit", "team 1's Rammet hits team 0 Keeper from the front"},
        {ev(K::RammetHit, 0, 1, 0), "rammethit", "team 1's Rammet hits team 0 Keeper"},
        {ev(K::KnockLoose, 0, 1), "fumble", "team 0 Chaser drops the Lobbet"},
        {ev(K::BatAway, 0, 2), "block", "team 1 Beater bats the Rammet away"},
    };
    for (const auto& [event, word, text] : cases) {
        // A call for each row starts the score again at 0 - 0, which is why the goal reads 0 - 10
        // and the catch 150 - 0 whatever rows come before them.
        const auto lines = play_by_play(players(), {event});
        // Ends the test on a wrong count, because the checks below index the first line.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].word, word);
        EXPECT_EQ(lines[0].text, text);
        EXPECT_EQ(lines[0].tick, 48u);
    }
}

TEST(PlayByPlay, RunningScoreOverGoalsAndTheCatch) {
    // The goals are written out because ev would stamp them with tick 48. The catch does carry 48,
    // less than the 250 before it, so the score has to follow the order of the list and not the
    // ticks.
    const std::vector<Event> events = {{EventKind::Goal, 24, 0, 0, 1, 2}, {EventKind::Goal, 250, 0, 0, 1, 2},
                                       race(2, false, 0)};
    const auto lines = play_by_play(players(), events);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(line_text(lines[0]), "   1.00 s  GOAL for team 1 at hoop 2: 0 - 10");
    // 250 ticks / 24 = 10.4166... s, rounded to 10.42 and padded to seven characters.
    EXPECT_EQ(line_text(lines[1]), "  10.42 s  GOAL for team 1 at hoop 2: 0 - 20");
    EXPECT_EQ(lines[2].text, "team 0 Seeker CATCHES THE WHISKET: 150 - 20");
}

TEST(Replay, LabelsNumbersAndStrings) {
    EXPECT_EQ(team_label("teams/England/team_2.cli"), "England (team_2)");
    // The ending is stripped as often as it repeats, while a path without a folder, as in the next
    // case, keeps it.
    EXPECT_EQ(team_label("a/b.cli.cli"), "a (b)");
    EXPECT_EQ(team_label("team.cli"), "team.cli");
    // A slash at the very start leaves an empty folder name, and the space before the bracket
    // stays.
    EXPECT_EQ(team_label("/x.cli"), " (x)");
    // Covers zeros that must go and zeros that must stay: 120.004 becomes "120.00" and then "120",
    // but the zeros of 100 stand before the point and are kept.
    const std::vector<std::pair<double, std::string>> numbers = {
        {97.5, "97.5"}, {3.0, "3"}, {0.0, "0"}, {-1.256, "-1.26"}, {120.004, "120"}, {100.0, "100"},
        {std::nan(""), "null"}, {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"}};
    for (const auto& [value, text] : numbers) EXPECT_EQ(replay_number(value), text) << value;
    EXPECT_EQ(json_string("a\"b\\c\td\x01"), "\"a\\\"b\\\\c\\u0009d\\u0001\"");
    // The byte ff can't occur in UTF-8, so it comes out as the replacement character U+FFFD, which
    // is ef bf bd in UTF-8.
    EXPECT_EQ(json_string("\xff"), "\"\xef\xbf\xbd\"");
}

TEST(Framed, AxisBehindAndDegenerateUp) {
    // Looks along z from the origin. A point on the axis measures 0, and one behind or exactly to
    // the side gets the fixed value 10.
    const View view{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 90};
    EXPECT_EQ(framed(view, {0, 0, 5}), 0.0f);
    EXPECT_EQ(framed(view, {0, 0, -5}), 10.0f);
    EXPECT_EQ(framed(view, {1, 0, 0}), 10.0f);
    // This point is 45 degrees off the axis, half of the view's 90, and measures 1. The tolerance
    // allows for float rounding.
    EXPECT_NEAR(framed(view, {5, 0, 5}), 1.0f, 1e-5f);
    // The third vector is parallel to the second, so the two span no plane, yet the result must
    // still be a plain 0 and not NaN.
    const View flat{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, 90};
    EXPECT_EQ(framed(flat, {3, 4, 5}), 0.0f);
}

TEST(SimTicks, SaturateAndDefault) {
    // Zero, negative and NaN lengths fall back to 1440 ticks, the same as 60 seconds.
    EXPECT_EQ(tick_count(0), 1440u);
    EXPECT_EQ(tick_count(-3), 1440u);
    EXPECT_EQ(tick_count(std::nan("")), 1440u);
    // A tiny positive length isn't a missing one: 0.01 * 24 = 0.24 is cut to 0 ticks, with no
    // fallback.
    EXPECT_EQ(tick_count(0.01), 0u);
    EXPECT_EQ(tick_count(60), 1440u);
    EXPECT_EQ(tick_count(1.5), 36u);
    // A length too large for 32 bits stops at the highest count instead of wrapping round.
    EXPECT_EQ(tick_count(1e300), 4294967295u);
}

}  // namespace
