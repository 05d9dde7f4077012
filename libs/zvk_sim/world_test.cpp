/*
 * Builds matches from a console and a seed, runs set-up calls and ticks on them, and compares the
 * result with exact numbers and with the state text. The checksum is the FNV-1a hash of that text,
 * so an unchanged checksum around a call means that the call left the hashed state alone. Members
 * outside the text, such as events, hoops and pitch maps, are checked by name instead. Most tests
 * start from a default console, so the numbers they expect are defaults.
 */
#include "zvk_sim/world.hpp"

#include <gtest/gtest.h>

#include <string>

#include "testing/formotion_writer.hpp"
#include "zvk_core/text.hpp"
#include "zvk_sim/text_writer.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::world;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(Match, FreshTextHasTheKnownFragments) {
    const console::Console c;
    const Match m(c, 1234);
    const std::string t = m.state_text();
    // With its search limited to position 0, rfind can match only at the very start, so this is a
    // prefix test. The tick leads, and the generator's first state is the seed itself.
    EXPECT_EQ(t.rfind("0 Rand { state: 1234 } [Player { team: 0, role: Keeper, pos: [91.5, 20.0, 3.0]", 0), 0u);
    // Team 1's second chaser stands at z = -0.0.
    EXPECT_TRUE(contains(t, "Player { team: 1, role: Chaser, pos: [-4.0, 21.25, -0.0], vel: [0.0, 0.0, 0.0], "
                            "fwd: [1.0, 0.0, 0.0]"));
    // The ball tuple: player 2 holds it at its own position.
    EXPECT_TRUE(contains(t, "] (Some(2), Some(0), [4.0, 21.25, 0.0], [0.0, 0.0, 0.0], None, false) ([true, true"));
    EXPECT_TRUE(contains(t, "lock: (0, None), receiver: None"));
    EXPECT_TRUE(contains(t, "settle: Settle { settled: -1, chosen: -1, count: 0 }"));
    EXPECT_TRUE(contains(t, "shooting_skill: 0.5, keeper_mode: 2"));
    // Kick-off, the challenge tuple, the wave, formations and race at the end.
    const std::string tail = " } None (1.0, 0, None) (0.0, 0.0) None None";
    // Compared as a suffix, since short pieces like these could match elsewhere. The fields follow
    // the member order of Match: no kick-off, then challenge_dir 1.0, defence_length 0 and no
    // rammet_target, and after the wave neither formations nor a race.
    EXPECT_EQ(t.substr(t.size() - tail.size()), tail);
    // checksum() does not build the string, so this ties its separate route to the text it stands
    // for.
    EXPECT_EQ(m.checksum(), text::fnv1a(t));
}

TEST(Match, TossWritesTheKickOff) {
    const console::Console c;
    Match m(c, 1);
    m.start_toss();
    const std::string t = m.state_text();
    EXPECT_TRUE(contains(t, " Some(KickOff { start: 0, toss: 70, kick: None, engaged: [false, false], "
                            "pushed: [false, false], window: false }) "));
    // The toss takes the Lobbet from its holder, so the first two fields become None. The end tick
    // is the largest 32-bit value, which no tick counter can pass.
    EXPECT_TRUE(contains(t, "(None, None, [0.0, 21.5, 0.0], [0.0, 0.0, 0.0], Some(Flight { flat: false, kind: Toss "
                            "{ player: None }, start_tick: 0, end_tick: 4294967295, from: [0.0, 21.5, 0.0]"));
    EXPECT_EQ(m.teams[0].active, m.teams[0].chasers[1]);
    EXPECT_EQ(m.teams[1].active, m.teams[1].chasers[1]);
}

TEST(Match, ChecksumFollowsConsoleSeedAndState) {
    console::Console c;
    ASSERT_TRUE(c.run("Passing.PassAI.ProbThrow", "0.5"));
    const Match a(c, 77), b(c, 77), other_seed(c, 78);
    EXPECT_EQ(a.checksum(), b.checksum());
    EXPECT_NE(a.checksum(), other_seed.checksum());
    // Same seed as the first match, so a different checksum can come only from the ProbThrow
    // value.
    const Match fresh_console(console::Console{}, 77);
    EXPECT_NE(a.checksum(), fresh_console.checksum());
    // A copy starts with the same checksum, so one edited field is the sole cause of the
    // difference.
    Match knocked = a;
    knocked.players[9].knocked = 5;
    EXPECT_NE(knocked.checksum(), a.checksum());
    Match signed_zero = a;
    signed_zero.players[9].pos[2] = 0.0;  // -0.0 and 0.0 differ in the text
    EXPECT_NE(signed_zero.checksum(), a.checksum());
}

// A memo kept across ticks gives the checksum without it, tick after
// tick of a played match; so does one so small that values keep evicting
// each other.
TEST(Match, ChecksumWithAMemoIsTheSame) {
    const console::Console c;
    Match m(c, 2024);
    // Loaded so that the formation state, None in a fresh match, is also part of what gets hashed.
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.start_toss();
    text::NumberMemo memo, tiny(1);
    for (int k = 0; k < 300; ++k) {
        m.step();
        const std::uint64_t plain = m.checksum();
        // ASSERT ends the test at the first tick that differs, and k names it: a failure at k = 0
        // comes after one step.
        ASSERT_EQ(plain, text::fnv1a(m.state_text())) << k;
        ASSERT_EQ(m.checksum(memo), plain) << k;
        ASSERT_EQ(m.checksum(tiny), plain) << k;
    }
}

TEST(Match, DefaultsFromAnEmptyRegistry) {
    const console::Console c;
    const Match m(c, 0);
    for (const Team& t : m.teams) {
        EXPECT_EQ(t.pass_cone, 60.0);
        EXPECT_EQ(t.other_team_catch_mod, 3.0);
        EXPECT_EQ(t.this_team_catch_mod, 1.0);
        EXPECT_EQ(t.chaser_speed, 1.0);
        EXPECT_EQ(t.keeper_speed, 5.0);
        EXPECT_EQ(t.shooting_skill, 0.5f);
        EXPECT_EQ(t.keeper_mode, 2);
        // Compared exactly as a double: 0.012 passed through a float on the way would no longer be
        // equal.
        EXPECT_EQ(t.pass_increment, 0.012);
        EXPECT_EQ(t.combo_bar_multiplier, 1.0);
        EXPECT_EQ(t.lunge_cone, 90.0);
        EXPECT_EQ(t.tweak_ai_def, 1.0);
        EXPECT_EQ(t.evade_probs.spin, 0.5);  // the console's own default
    }
    EXPECT_EQ(m.max_speed, 20.0);
    EXPECT_EQ(m.celebration_chance, 40.0);
    // The first and last hoops stand at opposite ends, so the two checks cover both signs of x.
    EXPECT_EQ(m.hoops[0].pos, (Vec3{97.5, 23.75, -7.5}));
    EXPECT_EQ(m.hoops[5].pos, (Vec3{-97.5, 20.0, -7.5}));
    EXPECT_EQ(m.rammet_rules.summon_period, 24);
    EXPECT_EQ(m.walls.list.size(), 7u);
}

TEST(Match, TeamSideTuning) {
    console::Console c;
    // Commands run from here on belong to team 1. Team 0 must keep its defaults, which is why both
    // teams are read below.
    c.team = 1;
    ASSERT_TRUE(c.run("Formotions.TweakTime", "AI_DEF 1.5"));
    // The console accepts this record, but its name merely begins with ai_def. It must not count
    // as a match, so the value stays 1.5 and does not become 9.
    ASSERT_TRUE(c.run("Formotions.TweakTime", "ai_defx 9"));
    ASSERT_TRUE(c.run("Keeper.Mode", "99999999999"));  // saturates to the i32 range
    ASSERT_TRUE(c.run("Keeper.Speed", "7"));
    const Match m(c, 0);
    EXPECT_EQ(m.teams[0].tweak_ai_def, 1.0);
    EXPECT_EQ(m.teams[1].tweak_ai_def, 1.5);
    // Keeping only the low 32 bits of 99999999999 would give 1215752191, so the exact maximum
    // proves a clamp and not a wrap.
    EXPECT_EQ(m.teams[1].keeper_mode, 2147483647);
    EXPECT_EQ(m.teams[0].keeper_speed, 5.0);
    EXPECT_EQ(m.teams[1].keeper_speed, 7.0);
}

TEST(Match, TeamLastReadsSkipTexts) {
    console::Console c;
    // No script can put a text into a Float row; a registry filled by other
    // means can, and the read still finds the number before it.
    const std::size_t row = *c.index("Keeper.Speed");
    // The second index is the team. Team 1's read passes over "fast" and finds 7; team 0 has no
    // number at all and falls back to 5.
    c.values[row][1] = {console::Value::number(7), console::Value::word("fast")};
    c.values[row][0] = {console::Value::word("slow")};
    const Match m(c, 0);
    EXPECT_EQ(m.teams[1].keeper_speed, 7.0);
    EXPECT_EQ(m.teams[0].keeper_speed, 5.0);
    EXPECT_EQ(m.attack_sign(0), -1.0);
    EXPECT_EQ(m.attack_sign(1), 1.0);
}

TEST(Match, PlaceTeamAndSpline) {
    const console::Console c;
    Match m(c, 0);
    m.players[9].pos = {1, 2, 3};
    m.place_team(1, 0);
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign bit is tested directly; the checksum
    // depends on it.
    EXPECT_TRUE(std::signbit(m.players[9].pos[2]));
    m.place_team(0, 1);
    EXPECT_EQ(m.players[1].pos[0], 70.0);
    EXPECT_EQ(m.players[1].pos[2], -3.5);
    EXPECT_EQ(m.players[4].pos[0], 80.0);
    EXPECT_EQ(m.players[0].pos[0], 91.5);
    spline::Spline s;
    s.points.resize(7);
    m.use_spline(s);
    // Seven points have the indices 0 to 6, so the first cursor starts on the whole middle index,
    // 3 and not 3.5, and the second at 0.
    EXPECT_EQ(m.spline_cursor, (std::array<double, 2>{3.0, 0.0}));
}

TEST(Match, HeightMapsAreCheckedBeforeUse) {
    const console::Console c;
    Match m(c, 0);
    const std::uint64_t before = m.checksum();
    // Twenty rows is the right count; only the width of 3 is wrong, so the row length must be
    // checked too.
    const pitch::MapRows bad(20, std::vector<double>(3, 0.0));
    EXPECT_FALSE(m.use_height_maps({bad}));
    EXPECT_EQ(m.checksum(), before);
    EXPECT_TRUE(m.use_height_maps({}));
    EXPECT_EQ(m.checksum(), before);
    const pitch::MapRows low(20, std::vector<double>(10, 0.0));  // floor at 5
    ASSERT_TRUE(m.use_height_maps({low}));
    EXPECT_EQ(m.pitch.maps.size(), 1u);
    // New maps also move players already placed: player 2 keeps its 1.25 above the floor and goes
    // from 21.25 to 6.25.
    EXPECT_EQ(m.players[2].pos[1], 5.0 + 1.25);
}

TEST(Match, ChallengeDescriptions) {
    const console::Console c;
    zvk_formats::matchdesc::MatchDesc d;
    d.match_type = "CHALLENGE";
    d.match_subtype = 2;
    // Team 0 has players 0 to 6 and team 1 starts at 7. The unknown type is taken as a chaser, so
    // team 1 gets players 8 and 9. The repeated eSeeker is a second claim on a team's single
    // seeker place.
    d.players = {{"eKeeper", 0, {}}, {"eChaser", 1, {}}, {"eWhatever", 1, {}}, {"eSeeker", 0, {}}, {"eSeeker", 0, {}}};
    d.balls = {"eLobbet", "eRammet"};
    Match m(c, 0);
    m.use_description(d);
    EXPECT_TRUE(m.players[0].present);
    EXPECT_TRUE(m.players[6].present);
    EXPECT_FALSE(m.players[1].present);
    // An absent player stays in the list, so indices do not shift, and is parked far below the
    // pitch.
    EXPECT_EQ(m.players[1].pos, (Vec3{0, -1000, 0}));
    EXPECT_TRUE(m.players[8].present && m.players[9].present && !m.players[10].present);
    EXPECT_TRUE(m.pursuit_rules);
    EXPECT_TRUE(m.rammets[0].present);
    EXPECT_FALSE(m.rammets[1].present);
    // The hoops move out to x = 4875, far beyond the pitch.
    EXPECT_EQ(m.hoops[0].pos[0], 97.5 * 50);
    EXPECT_EQ(m.approach_table.select[0], 1.0);
    // Kind 2 gives the Lobbet to team 1's first present chaser.
    EXPECT_EQ(m.holder, 8u);
    ASSERT_EQ(m.events.size(), 1u);
    EXPECT_EQ(m.events[0].kind, EventKind::Restart);
    EXPECT_EQ(m.events[0].a, 1u);
    EXPECT_EQ(m.teams[1].dir_override, 1.0);
    // A toss never starts in a challenge.
    const std::uint64_t before = m.checksum();
    m.start_toss();
    EXPECT_EQ(m.checksum(), before);

    zvk_formats::matchdesc::MatchDesc no_ball = d;
    no_ball.match_subtype = 3;
    no_ball.balls = {};
    Match n(c, 0);
    n.use_description(no_ball);
    EXPECT_FALSE(n.holder);
    EXPECT_FALSE(n.lobbet_on);
    n.start_toss();
    EXPECT_FALSE(n.kick_off);

    // The same players and balls under another match type must leave the hashed state untouched.
    zvk_formats::matchdesc::MatchDesc plain = d;
    plain.match_type = "exhibition";
    Match p(c, 0);
    const std::uint64_t fresh = p.checksum();
    p.use_description(plain);
    EXPECT_EQ(p.checksum(), fresh);
}

TEST(Match, ChallengeNumberFromTheDescriptionText) {
    const console::Console c;
    const auto desc = [](const std::string& subtype) {
        // Goes through the real parser, so the number's path from text to match is tested as a
        // whole.
        const std::string text = "<MATCH_DESCRIPTION>\n{\nmatchtype = challenge\nmatchsubtype = " + subtype +
                                 "\n}\n<player>\n{\ntype = eSeeker\nteam = 1\n}\n";
        auto d = zvk_formats::matchdesc::MatchDesc::parse(zvk_core::as_bytes(text));
        EXPECT_TRUE(d);
        return *d;
    };
    Match three(c, 0);
    three.use_description(desc("3"));
    EXPECT_EQ(three.challenge, 3);
    EXPECT_TRUE(three.players[three.teams[1].seeker].present);
    // Beyond i32, like an unreadable number, leaves the challenge absent.
    for (const char* subtype : {"2147483648", "4294967295", "x"}) {
        Match m(c, 0);
        m.use_description(desc(subtype));
        // Cut to 32 bits, 4294967295 would read as -1, a number that could pass for a real
        // challenge.
        EXPECT_FALSE(m.challenge) << subtype;
    }
    Match top(c, 0);
    // The largest i32 is still accepted, which fixes the limit from the other side.
    top.use_description(desc("2147483647"));
    EXPECT_EQ(top.challenge, 2147483647);
}

TEST(Match, SeekerGameStartsFromThePowerBar) {
    const console::Console c;
    Match m(c, 0);
    m.start_seeker_game();
    EXPECT_TRUE(m.power_bar.seeker_game);
    ASSERT_EQ(m.events.size(), 1u);
    // Starting the seeker game reports a full bar at once, before any tick has run.
    EXPECT_EQ(m.events[0].kind, EventKind::PowerFull);
}

}  // namespace
