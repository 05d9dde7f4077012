// The front-end match run on the synthetic front end and game data.
#include "zvk_game/fematch/run.hpp"

#include <bit>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/challenge_play.hpp"
#include "testing/fematch_run.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/formotion_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/fematch/codes.hpp"
#include "zvk_game/fematch/events.hpp"
#include "zvk_game/fematch/inputs.hpp"

namespace {

using zvk_game::fematch::CsRequest;
using zvk_sim::world::Event;
using zvk_sim::world::EventKind;
using zvk_testing::fematch::Harness;
namespace anchor = zvk_game::cutscene::anchor;

// Crowd tables whose one row fits every match: an intro pair, goal
// cutscenes for each team, a catch and outros.
constexpr std::string_view kTables =
    "CCS.AddCCSItem IntroA \"csintroa\" x\n"
    "CCS.AddCCSItem IntroB \"csintrob\" x\n"
    "CCS.AddCCSItem Goal0 \"csgoal0\" x\n"
    "CCS.AddCCSItem Goal1 \"csgoal1\" x\n"
    "CCS.AddCCSItem Catch \"cscatch\" x\n"
    "CCS.AddCCSItem Out1 \"csout1\" x\n"
    "CCS.AddCCSItem Out2 \"csout2\" x\n"
    "CCS.AddCCSCMatchItem * * * * GER \"\" \"\" \"\" \"\" Goal0 Goal1 IntroA IntroB Catch \"\" \"\" \"\" Out1 Out2\n";

// Fields left out are 0, which the readers of an event take as a real team, player or hoop, not as
// "none". A test has to pass `b` and `c` wherever the event's kind reads them.
Event event(EventKind kind, std::uint32_t tick, std::uint8_t sub, std::uint64_t a, std::uint64_t b = 0,
            std::uint64_t c = 0) {
    Event e;
    e.kind = kind;
    e.tick = tick;
    e.sub = sub;
    e.a = a;
    e.b = b;
    e.c = c;
    return e;
}

// Gives each test its own library folder and a known environment. A test that needs one of the
// switches sets it in its body, after `SetUp`, and before the call that reads it.
class FeMatchRun : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("ZVK_LIBRARY", (dir.path() / "library").string());
        // Values from the shell that runs the tests would change the results: a ZVK_MATCH_SPEED of
        // 3, for one, makes a frame step three ticks where most tests count on one.
        for (const char* name : {"ZVK_MATCH_SPEED", "ZVK_SEEKER_GAME", "ZVK_UNLOCK_ALL", "ZVK_NO_CUTSCENES",
                                 "ZVK_FLOW_LOG"})
            env.set(name, std::nullopt);
    }
    // Makes a front end over the shared game data, with `files` as pairs of path and content laid
    // over it; a pair can replace a file of the fixture, as the crowd table is replaced below. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value, so a
    // failure is recorded and null may come back.
    std::unique_ptr<Harness> harness(const std::vector<std::pair<std::string, std::string>>& files = {}) {
        const auto& data = zvk_testing::game_data::shared_folder();
        EXPECT_TRUE(data) << data.error();
        auto h = data ? Harness::create(*data, files) : nullptr;
        EXPECT_TRUE(h);
        return h;
    }
    zvk_testing::ScopedEnv env;
    zvk_testing::TempDir dir;
};


TEST_F(FeMatchRun, StartLinesWithAndWithoutCrowdTables) {
    auto h = harness();
    ASSERT_TRUE(h->set("StadiumLoadSet", h->load_set({{"Stadium", "Stadium\\England\\gfx"}})));
    ASSERT_TRUE(h->set("Team1LoadSet", h->load_set({{"Team", "Teams\\England"}})));
    ASSERT_TRUE(h->set("Team2LoadSet", h->load_set({{"Team", "Teams\\France"}})));
    ASSERT_TRUE(h->set("SkillLevel", 2));
    EXPECT_EQ(h->start(1),
              "match: england against france at england (skill 2, skyhp)\n"
              "cutscenes: match H ENG FRA at XXX: record Some(1)\n");
    EXPECT_TRUE(h->run->tables);
    EXPECT_EQ(h->run->uber[0], "ubeng");
    EXPECT_EQ(h->run->uber[1], std::nullopt);

    // An empty crowd file leaves the run without tables. Nothing is stored in this harness, so the
    // line also shows the defaults: the same teams and stadium as above, but skill 0 in place of
    // 2.
    auto bare = harness({{"root/CCSCLI/CSCrowd.cli", ""}});
    EXPECT_EQ(bare->start(1),
              "match: england against france at england (skill 0, skyhp)\n"
              "cutscenes: match H ENG FRA at XXX: record None\n");
    EXPECT_FALSE(bare->run->tables);
}

// The fixture's menu leads to its exhibition, whose screen picks the match
// through its load sets; its second entry goes on to the match's screen.
TEST_F(FeMatchRun, TheFixturesExhibitionFromItsMenu) {
    auto h = harness();
    constexpr std::uint16_t accept = 1 << 4, down = 1 << 1;
    // One entry is one frame's buttons. Each press is followed by seven empty entries, which let
    // the button go before the next press: four presses make 32 entries.
    const std::uint16_t route[] = {accept, 0, 0, 0, 0, 0, 0, 0, accept, 0, 0, 0, 0, 0, 0, 0,
                                   down,   0, 0, 0, 0, 0, 0, 0, accept, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(h->walk(route), "Match");
    EXPECT_EQ(h->start(1),
              "match: france against england at england (skill 2, skyhp)\n"
              "cutscenes: match H FRA ENG at ENG: record Some(1)\n");
    EXPECT_EQ(h->run->spec.sounds, "Audio/Stadium/Brk_Sum");
    EXPECT_EQ(h->run->screen_at_start, h->flow->manager.current);
    // France is the first team here, so England's "ubeng" stands second, the other way round from
    // the test above.
    EXPECT_EQ(h->run->uber, (std::array<std::optional<std::string>, 2>{std::nullopt, "ubeng"}));

    // Once the flow has moved on (the match's leave request), the match
    // stands still.
    h->step();
    zvk_game::fematch::leave_screen(*h->flow);
    const std::uint16_t idle[16] = {};
    EXPECT_EQ(h->walk(idle), "Menu");
    // Taken after the walk, so that the comparison below covers just the one step made once the
    // flow is back at the menu.
    const std::uint32_t tick = h->run->match.tick;
    EXPECT_FALSE(h->step().stepped);
    EXPECT_EQ(h->run->match.tick, tick);
}

// The leave request names the screen's own layer, not the backdrop it kept
// from the title, so that the manager takes it for the screen's.
TEST_F(FeMatchRun, TheLeaveRequestNamesTheScreensOwnLayer) {
    auto h = harness();
    constexpr std::uint16_t accept = 1 << 4;
    // The first two presses of the longer route above, which stop at the exhibition, one screen
    // before the match.
    const std::uint16_t route[] = {accept, 0, 0, 0, 0, 0, 0, 0, accept, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(h->walk(route), "Exhibition");
    zvk_game::fematch::leave_screen(*h->flow);
    ASSERT_EQ(h->flow->host.requests.size(), 1u);
    const auto& screen = *h->flow->manager.built[*h->flow->manager.current];
    // The screen holds the kept layer at index 0 and its own at index 1. Without the kept layer in
    // front, taking the first layer would give the right answer by chance and the test would show
    // nothing.
    ASSERT_EQ(screen.layers.size(), 2u);
    EXPECT_NE(h->flow->host.layers[screen.layers[0]].screen, h->flow->manager.current);
    EXPECT_EQ(h->flow->host.requests[0], (zvk_vrell::frontend::Request{0, 1, 1, screen.layers[1]}));
    // The exhibition's exit 1 leads to the match's screen.
    const std::size_t seen = h->flow->manager.steps.size();
    const std::uint16_t idle[16] = {};
    EXPECT_EQ(h->walk(idle), "Match");
    // Looks only at the steps added after the request was made; what the manager noted on the way
    // to the exhibition lies before `seen`.
    for (std::size_t k = seen; k < h->flow->manager.steps.size(); ++k)
        EXPECT_FALSE(std::holds_alternative<zvk_vrell::screens::step::FlowProblem>(h->flow->manager.steps[k]));
}

TEST_F(FeMatchRun, CodesOfStadiumAndMatchKind) {
    using zvk_game::fematch::match_code;
    using zvk_game::fematch::stadium_code;
    // 2 and 27 have codes while 1 and 28 on either side of them do not, so both ends of the range
    // are covered. A missing number gets the same "XXX" as one out of range.
    EXPECT_EQ(stadium_code(2), "BKZ");
    EXPECT_EQ(stadium_code(11), "ENG");
    EXPECT_EQ(stadium_code(13), "USA");
    EXPECT_EQ(stadium_code(27), "BUL");
    EXPECT_EQ(stadium_code(28), "XXX");
    EXPECT_EQ(stadium_code(1), "XXX");
    EXPECT_EQ(stadium_code(std::nullopt), "XXX");
    // 0x102 does not fit in a byte and still gets a code. A missing match type falls back to "H",
    // the code that 6 gives too.
    EXPECT_EQ(match_code(0x102), "P");
    EXPECT_EQ(match_code(5), "Q");
    EXPECT_EQ(match_code(6), "H");
    EXPECT_EQ(match_code(std::nullopt), "H");
}

TEST_F(FeMatchRun, SeedZeroIsSeedOne) {
    auto h = harness();
    // Starts afresh with the seed and takes the checksum after a single step, which is enough for
    // two seeds to differ. The same harness serves for each start.
    const auto first_checksum = [&](std::uint32_t seed) {
        h->start(seed);
        h->step();
        return h->run->match.checksum();
    };
    const std::uint64_t one = first_checksum(1);
    EXPECT_EQ(first_checksum(0), one);
    // Shows that the checksum depends on the seed at all; without this the equality above would
    // prove nothing.
    EXPECT_NE(first_checksum(2), one);
}

TEST_F(FeMatchRun, SpeedAndHumanTeams) {
    struct Case {
        std::optional<std::string> speed;
        std::uint32_t players;
        bool reverse;
        std::uint32_t steps;
        std::array<bool, 2> human;
    };
    // "0" and "fast" both end up as one step a frame. The first row expects three steps and no
    // human team although two players are set, and three players give no human team either. With
    // one player, `reverse` moves the human from team 0 to team 1.
    const Case cases[] = {
        {"3", 2, false, 3, {false, false}}, {"0", 2, false, 1, {true, true}},
        {"fast", 1, false, 1, {true, false}}, {std::nullopt, 1, true, 1, {false, true}},
        {std::nullopt, 3, false, 1, {false, false}},
    };
    auto h = harness();
    for (const Case& c : cases) {
        env.set("ZVK_MATCH_SPEED", c.speed);
        ASSERT_TRUE(h->set("NumberOfPlayers", c.players));
        // Bit 8 is set in both values, so they differ only in the low byte. A reader that tested
        // the whole word would take 0x100 as reversed and fail the row with one player and no
        // reversal.
        ASSERT_TRUE(h->set("ReverseTeams", c.reverse ? 0x101 : 0x100));
        h->start(1);
        // The start may leave the tick at any value, so the steps are counted as a difference.
        const std::uint32_t before = h->run->match.tick;
        EXPECT_TRUE(h->step().stepped);
        EXPECT_EQ(h->run->match.tick - before, c.steps) << c.speed.value_or("unset");
        EXPECT_EQ(h->run->match.teams[0].human, c.human[0]) << c.players;
        EXPECT_EQ(h->run->match.teams[1].human, c.human[1]) << c.players;
    }
}

TEST_F(FeMatchRun, InputsFromThePads) {
    using zvk_game::fematch::make_input;
    zvk_sim::human::Pad pad;
    // The two axes have different sizes, so a swapped part or a wrong sign shows in the results.
    // The view (0, 1) reaches the input code as the forward (1, 0), because `make_input` turns its
    // parts round.
    pad.axes = {0.5, 1, 0, 0};
    const auto in = make_input(pad, {0, 1}, false);
    EXPECT_EQ(in.stick, (zvk_sim::Vec3{-0.5, 0, -1}));
    EXPECT_EQ(in.raw, (zvk_sim::Vec3{1, 0, -0.5}));
    // Shoot is slot 16, boost 15, combo left 18 (pad index slot - 12).
    const auto flags = [](std::initializer_list<std::size_t> pressed, std::initializer_list<std::size_t> held) {
        // Slot 16 becomes index 4 and slot 15 index 3. `pressed` and `held` are filled separately,
        // as the input code treats a fresh press and a held button differently.
        zvk_sim::human::Pad p;
        for (std::size_t s : pressed) p.pressed[s - 12] = true;
        for (std::size_t s : held) p.held[s - 12] = true;
        return p;
    };
    // A special needs shoot freshly pressed while boost is held. The two checks after it take away
    // one half each: first the boost, then the fresh press, with shoot merely held.
    EXPECT_TRUE(make_input(flags({16}, {15}), {1, 0}, false).special);
    EXPECT_FALSE(make_input(flags({16}, {}), {1, 0}, false).special);
    EXPECT_FALSE(make_input(flags({}, {15, 16}), {1, 0}, false).special);
    // The same pad twice, with only the combo switch changed, so the flag can come from nothing
    // else.
    EXPECT_FALSE(make_input(flags({18}, {18}), {1, 0}, false).combo_left_held);
    EXPECT_TRUE(make_input(flags({18}, {18}), {1, 0}, true).combo_left_held);
}

TEST_F(FeMatchRun, CardsSwitchCombosAndTheHumanTeamsInputFollowsThePad) {
    auto h = harness();
    ASSERT_TRUE(h->set("NumberOfPlayers", 1));
    const std::uint16_t none[] = {0, 0};
    ASSERT_TRUE(h->cards(none));
    h->start(1);
    EXPECT_FALSE(h->run->match.combos_on);
    auto& pad = h->run->controls[0];
    // Bit 18 is the combo-left slot. The button is down in both halves of this test, so the
    // difference in the flag comes from the cards alone.
    pad.gamepad = zvk_game::gamepad::MatchInput{{0, 0, 0, 0}, 1u << 18};
    h->step();
    EXPECT_FALSE(h->run->match.teams[0].input.combo_left_held);

    const std::uint16_t combo[] = {0x8, 0};
    ASSERT_TRUE(h->cards(combo));
    h->start(1);
    EXPECT_TRUE(h->run->match.combos_on);
    // Goes through `h->run` again: the second start made a new run with its own pad states, and
    // `pad` was bound to the old one.
    h->run->controls[0].gamepad = zvk_game::gamepad::MatchInput{{0, 0, 0, 0}, 1u << 18};
    h->step();
    EXPECT_TRUE(h->run->match.teams[0].input.combo_left_held);
    ASSERT_TRUE(h->run->pad_input);
    EXPECT_TRUE(h->run->pad_input->combo_left_held);

    // Boost (slot 15) held, held, let go, let go.
    std::vector<std::int32_t> holds;
    for (bool boost : {true, true, false, false}) {
        h->run->controls[0].gamepad = zvk_game::gamepad::MatchInput{{0, 0, 0, 0}, boost ? 1u << 15 : 0u};
        h->step();
        holds.push_back(h->run->match.teams[0].boost_hold);
    }
    // The hold counts up by one a tick while boost is down. On release it turns into the negated
    // length, here -2 after two ticks, for a single tick, and then goes back to 0.
    EXPECT_EQ(holds, (std::vector<std::int32_t>{1, 2, -2, 0}));
}

// The cards unlock the moves; a human team's special move by its own
// card, a computer team's by element 3; ZVK_UNLOCK_ALL gives everything.
TEST_F(FeMatchRun, SpecialMovesFromTheCardsOrUnlockAll) {
    struct Case {
        bool unlock_all;
        std::uint16_t england;  // element 9, whose 0x1C unlocks "ENG"
        std::uint16_t third;    // element 3, read for the computer's team
        std::array<bool, 4> unlocked;
        std::array<bool, 2> uber;
    };
    // 0x18 has two of the three bits of 0x1C and is not enough for England's move. With one
    // player, team 0 goes by `england` and team 1 by `third`; the last row has both at 0 and gets
    // the moves from the switch alone.
    const Case cases[] = {
        {false, 0x1C, 0x8, {true, true, true, false}, {true, true}},
        {false, 0x18, 0x0, {true, true, true, false}, {false, false}},
        {true, 0, 0, {true, true, true, false}, {true, true}},
    };
    auto h = harness();
    ASSERT_TRUE(h->set("NumberOfPlayers", 1));
    for (const Case& c : cases) {
        env.set("ZVK_UNLOCK_ALL", c.unlock_all ? std::optional<std::string>("1") : std::nullopt);
        std::array<std::uint16_t, 14> words{};
        words[0] = 0x8;
        words[1] = 0x4;
        words[3] = c.third;
        words[9] = c.england;
        ASSERT_TRUE(h->cards(words));
        h->start(1);
        const auto& bar = h->run->match.power_bar;
        EXPECT_EQ(bar.unlocked, c.unlocked) << c.england;
        EXPECT_EQ(bar.uber, c.uber) << c.england;
        EXPECT_TRUE(h->run->match.combos_on);
    }
    // The last case left the switch on, which would unlock everything for the check below.
    env.set("ZVK_UNLOCK_ALL", std::nullopt);
    // Just the second word is set, so exactly the second entry is unlocked. Combos stay off, which
    // shows that they go by the first word.
    const std::uint16_t second_only[] = {0, 0x4};
    ASSERT_TRUE(h->cards(second_only));
    h->start(1);
    EXPECT_EQ(h->run->match.power_bar.unlocked, (std::array<bool, 4>{false, true, false, false}));
    EXPECT_FALSE(h->run->match.combos_on);
}

TEST_F(FeMatchRun, TheSecondHumanTeamUsesTheSecondPadOnlyWithItsGamepad) {
    auto h = harness();
    ASSERT_TRUE(h->set("NumberOfPlayers", 2));
    h->start(1);
    h->run->controls[0].gamepad = zvk_game::gamepad::MatchInput{{0.5f, 0, 0, 0}, 0};
    h->step({1, 0});
    // No gamepad is stored in the second pad state yet, so both human teams are driven from the
    // first. The check after it makes sure that the two equal inputs are not simply both empty.
    EXPECT_EQ(h->run->match.teams[1].input, h->run->match.teams[0].input);
    EXPECT_NE(h->run->match.teams[0].input.stick, (zvk_sim::Vec3{0, 0, 0}));
    // A gamepad at rest still counts as present. From here team 1 follows it and stands still,
    // although the first stick is pushed as before.
    h->run->controls[1].gamepad = zvk_game::gamepad::MatchInput{{0, 0, 0, 0}, 0};
    h->step({1, 0});
    EXPECT_EQ(h->run->match.teams[1].input.stick, (zvk_sim::Vec3{0, 0, 0}));
    EXPECT_NE(h->run->match.teams[0].input.stick, (zvk_sim::Vec3{0, 0, 0}));
}

TEST_F(FeMatchRun, TheSeekerRaceTakesTheStickUnrotated) {
    env.set("ZVK_SEEKER_GAME", "1");
    auto h = harness();
    ASSERT_TRUE(h->set("NumberOfPlayers", 1));
    h->start(1);
    ASSERT_TRUE(h->run->match.race);
    h->run->controls[0].gamepad = zvk_game::gamepad::MatchInput{{0.5f, 0.25f, 0, 0}, 0};
    // The view (0, 1) turns a team's stick, as the test of `make_input` shows, so a race stick
    // that went through the same turn would not match the raw axes below.
    h->step({0, 1});
    // Checked again because the step could have ended the race, and the next lines read from it.
    ASSERT_TRUE(h->run->match.race);
    const auto& stick = h->run->match.race->seekers[0].pad.stick;
    const auto& axes = h->run->controls[0].pad.axes;
    EXPECT_EQ(stick, (std::array<double, 2>{axes[0], axes[1]}));
    // Guards the comparison above: two zero sticks would be equal with or without a turn.
    EXPECT_NE(axes[0], 0.0);
}

TEST_F(FeMatchRun, EventsToRequests) {
    auto h = harness();
    h->start(1);
    auto& run = *h->run;
    const auto& m = run.match;
    const auto pos = [&](std::size_t p) { return m.players[p].pos; };
    // Worked out here from the hoops, not taken from the code under test: index 1 of a position is
    // its height.
    std::array<double, 6> heights{};
    for (std::size_t i = 0; i < 6; ++i) heights[i] = m.hoops[i].pos[1];
    // Role names count from 1, so the chaser at index 1 is expected as "chaser2" throughout the
    // test.
    const std::size_t chaser = m.teams[0].chasers[1], keeper = m.teams[1].keeper;

    // A special move and the goal scene of its tick: the shot and "Score2" only.
    const Event move_then_scene[] = {event(EventKind::SpecialMove, 9, 0, 0, chaser, 2),
                                     event(EventKind::GoalScene, 9, 3, 0)};
    EXPECT_EQ(requests(run, move_then_scene),
              (std::vector<CsRequest>{{anchor::Toward{pos(chaser), m.hoops[2].pos}, "Shoot30", "chaser2", {}, 0},
                                      {anchor::ScorerToward{pos(chaser), 0}, "Score2", "chaser2", {}, 0}}));
    const Event volley[] = {event(EventKind::SpecialMove, 9, 1, 0, chaser, 2)};
    EXPECT_EQ(requests(run, volley).front(), (CsRequest{anchor::SideOn{0, heights}, "shvol", "chaser2", {}, 0}));

    // An uber move with the team's cutscene, "Score2" set back from the hoop.
    const Event uber[] = {event(EventKind::UberMove, 9, 0, 0, chaser, 4)};
    // Repeats the rule for the step back from the hoop, so the test holds whether or not the
    // fixture's team has an override.
    const double o = m.teams[0].dir_override ? 10 * *m.teams[0].dir_override : -10.0;
    const auto& hoop = m.hoops[4].pos;
    EXPECT_EQ(requests(run, uber),
              (std::vector<CsRequest>{{anchor::Reoriented{0, heights}, "ubeng", {}, {}, 0},
                                      {anchor::ScorerToward{{hoop[0] - o, hoop[1], hoop[2]}, 0}, "Score2", {}, {}, 0}}));

    // Special tackles by sub, with the tackled player's role as partner.
    const char* names[] = {"tacar", "takick", "tasum", "tasum"};
    for (std::uint8_t sub = 0; sub < 4; ++sub) {
        const Event tackle[] = {event(EventKind::SpecialTackle, 9, sub, 0, chaser, keeper)};
        EXPECT_EQ(requests(run, tackle),
                  (std::vector<CsRequest>{{anchor::Toward{pos(chaser), pos(keeper)}, names[sub], "chaser2", "keeper", 0}}));
    }

    // A Rammet hit counts with a sub; a goal scene names its last shooter.
    const Event glancing[] = {event(EventKind::RammetHit, 9, 0, 1, keeper)};
    EXPECT_TRUE(requests(run, glancing).empty());
    // `a` says team 0 but the keeper plays for team 1. The request is expected for team 1, which
    // shows that the player decides and not the event's `a`.
    const Event hit[] = {event(EventKind::RammetHit, 9, 1, 0, keeper)};
    EXPECT_EQ(requests(run, hit), (std::vector<CsRequest>{{anchor::Reoriented{1, heights}, "HitRamm", {}, {}, 1}}));
    // The shot also stays in the run after this call. The checks with `crowd_scene` further down
    // hold no shot of their own and still expect the keeper, so they have to stay behind this one.
    const Event shot_then_scene[] = {event(EventKind::Shoot, 3, 0, 0, keeper, 0), event(EventKind::GoalScene, 5, 3, 1)};
    EXPECT_EQ(requests(run, shot_then_scene),
              (std::vector<CsRequest>{{anchor::ScorerToward{pos(keeper), 1}, "Score2", "keeper", {}, 1}}));
    // A scene after a move of another tick is not the move's; sub 1 is the
    // scorer's in the cup codes "P" and "Q" only.
    const Event move_then_later_scene[] = {event(EventKind::UberMove, 9, 0, 0, chaser, 4),
                                           event(EventKind::GoalScene, 10, 3, 1)};
    EXPECT_EQ(requests(run, move_then_later_scene).back().name, "Score2");
    // The count is what proves that the scene got through: the uber move ends in a "Score2" as
    // well, so the name of the last request would be the same had the scene been dropped.
    EXPECT_EQ(requests(run, move_then_later_scene).size(), 3u);
    const Event crowd_scene[] = {event(EventKind::GoalScene, 5, 1, 1)};
    // Under the code "H" a sub 1 scene goes to the tables, and the fixture's row has nothing for
    // team 1.
    EXPECT_TRUE(requests(run, crowd_scene).empty());
    run.match_code = "P";
    EXPECT_EQ(requests(run, crowd_scene),
              (std::vector<CsRequest>{{anchor::ScorerToward{pos(keeper), 1}, "Score2", "keeper", {}, 1}}));
    run.match_code = "H";
    // Another scene of team 1 is the tables' pick for that team.
    const Event picked[] = {event(EventKind::GoalScene, 5, 0, 1)};
    EXPECT_EQ(requests(run, picked), (std::vector<CsRequest>{}));  // the fixture's row has no pick for team 1
}

TEST_F(FeMatchRun, IntroAndPicksFromTheTables) {
    auto h = harness({{"root/CCSCLI/CSCrowd.cli", std::string(kTables)}});
    h->start(1);
    auto& run = *h->run;
    // The two intro names of the row are alternatives, so one request is queued and not two. Which
    // one it is depends on the draw, and the test takes either.
    ASSERT_EQ(run.queue.size(), 1u);
    EXPECT_TRUE(run.queue.front().name == "csintroa" || run.queue.front().name == "csintrob");
    const Event scene[] = {event(EventKind::GoalScene, 5, 0, 1)};
    // The table's pick is named with side 0 even though the goal scene is team 1's; the team only
    // decides which of the two goal entries is looked up.
    EXPECT_EQ(requests(run, scene), (std::vector<CsRequest>{{anchor::None{}, "csgoal1", {}, {}, 0}}));

    // With only the second intro name there is no intro.
    std::string second_only(kTables);
    // 13 is the length of "IntroA IntroB" (6 + 1 + 6). The replacement keeps both columns and
    // leaves the first one empty, so the columns behind them do not move.
    second_only.replace(second_only.find("IntroA IntroB"), 13, "\"\" IntroB");
    auto h2 = harness({{"root/CCSCLI/CSCrowd.cli", second_only}});
    h2->start(1);
    EXPECT_TRUE(h2->run->queue.empty());
}

TEST_F(FeMatchRun, EventsOfTheSeekerRaceAreDropped) {
    env.set("ZVK_SEEKER_GAME", "1");
    auto h = harness({{"root/CCSCLI/CSCrowd.cli", std::string(kTables)}});
    h->start(1);
    // Takes out the intro queued at the start, which would hold the match and also spoil the check
    // for an empty queue.
    h->run->queue.clear();
    auto& m = h->run->match;
    ASSERT_TRUE(m.race);
    // A tackle between two real players, which `requests` would turn into a "tacar" request
    // outside the race. An event with bad indexes would be dropped anyway and show nothing.
    m.events.push_back(event(EventKind::SpecialTackle, m.tick, 0, 0, m.teams[0].chasers[0], m.teams[1].keeper));
    h->step();
    EXPECT_TRUE(h->run->queue.empty());
    // The events count as seen although none was used, so they are not turned into requests later
    // on.
    EXPECT_EQ(h->run->events_seen, m.events.size());
}

TEST_F(FeMatchRun, TheCupIsWonOnEqualPoints) {
    auto h = harness();
    ASSERT_TRUE(h->set("MatchType", 4));
    // 18 is the lowest round that counts as the final; the end of the test takes 17 to show the
    // other side of that limit.
    ASSERT_TRUE(h->set("WCRoundNumber", 18));
    for (const char* name : {"WCFinalRoundPlayerPoints", "WCFinalRoundOpponentPoints", "WCFinalRoundOtherPoints"})
        ASSERT_TRUE(h->set(name, 7));
    h->start(1);
    testing::internal::CaptureStderr();
    const auto cup = zvk_game::fematch::cup_check(*h->run, *h->flow);
    // No goal has been scored yet, so the match adds 0 to both sides and the printed numbers are
    // the stored 7s. Equal points on all three still win the cup.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WINCHECK: WinWorld: player 7, opponent 7, others 7\n");
    ASSERT_TRUE(cup);
    EXPECT_TRUE(cup->won);
    // One point more for the others, 8 against 7, is enough to lose it. The check still returns a
    // value with `won` false, unlike the round 17 case, which returns none.
    ASSERT_TRUE(h->set("WCFinalRoundOtherPoints", 8));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zvk_game::fematch::cup_check(*h->run, *h->flow)->won);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(h->set("WCRoundNumber", 17));
    EXPECT_FALSE(zvk_game::fematch::cup_check(*h->run, *h->flow));
}

TEST_F(FeMatchRun, RestartHoldsAndDarkness) {
    auto h = harness();
    h->start(1);
    auto& run = *h->run;
    // The goal starts the restart's fade, and nine ticks later it is half dark. The restart is
    // ticked directly, so the match itself does not move meanwhile.
    run.match.events.push_back(event(EventKind::Goal, run.match.tick, 0, 0));
    for (int i = 0; i < 9; ++i) run.restart.tick(run.match, false);
    EXPECT_FLOAT_EQ(run.darkness(), 0.5f);
    run.restart = {};
    // A fresh restart has seen no events, so the goal pushed above would start the fade again.
    // Marking all events as seen keeps the phases set by hand below.
    run.restart.seen = run.match.events.size();

    const std::uint32_t tick = run.match.tick;
    // From here three reasons to wait are tried one after the other: a playing cutscene, the
    // fade-in, and the dark phase with a restart pending. The tick is compared once at the end, so
    // a step in any of them would show.
    run.cutscene_playing = true;
    EXPECT_FALSE(h->step().stepped);
    run.cutscene_playing = false;
    run.restart.phase = zvk_game::restart::Phase::FadingIn;
    run.restart.count = 0;
    EXPECT_FALSE(h->step().stepped);
    run.restart.phase = zvk_game::restart::Phase::Dark;
    run.restart.pending = true;
    run.queue.push_back({});  // keeps it dark
    EXPECT_FALSE(h->step().stepped);
    EXPECT_EQ(run.match.tick, tick);
    run.queue.clear();
    run.restart = {};
    run.restart.seen = run.match.events.size();
    EXPECT_TRUE(h->step().stepped);
    // Exactly one tick on, which shows that the held frames are not made up for later.
    EXPECT_EQ(run.match.tick, tick + 1);
}

// A queued cutscene lets the match on only while a restart fades out, and
// never while one plays.
TEST_F(FeMatchRun, AQueuedCutsceneHoldsTheMatchExceptDuringAFadeOut) {
    auto h = harness();
    h->start(1);
    auto& run = *h->run;
    run.restart.seen = run.match.events.size();
    // An empty request is enough, as the wait depends on whether the queue holds anything and not
    // on what it holds.
    run.queue.push_back({});
    EXPECT_FALSE(h->step().stepped);
    run.restart.phase = zvk_game::restart::Phase::FadingOut;
    // Puts the fade at its start, so that it is still fading out in both of the frames checked
    // below.
    run.restart.count = 0;
    EXPECT_TRUE(h->step().stepped);
    run.cutscene_playing = true;
    EXPECT_FALSE(h->step().stepped);
    // The phase has not moved on, so the playing cutscene alone is what held the last frame.
    EXPECT_EQ(run.restart.phase, zvk_game::restart::Phase::FadingOut);
}

// The pause flag holds the match and the restart's fade alike.
TEST_F(FeMatchRun, ThePauseHoldsTheMatchAndTheFade) {
    auto h = harness();
    h->start(1);
    auto& run = *h->run;
    run.restart.seen = run.match.events.size();
    run.restart.phase = zvk_game::restart::Phase::FadingOut;
    // A count in the middle of the fade: it has to stay at 3 while paused and be 4 after one free
    // frame. From 0, a fade that was set back would look the same as one that waited.
    run.restart.count = 3;
    const std::uint32_t tick = run.match.tick;
    h->flow->host.paused = true;
    EXPECT_FALSE(h->step().stepped);
    EXPECT_EQ(run.match.tick, tick);
    EXPECT_EQ(run.restart.count, 3u);
    h->flow->host.paused = false;
    EXPECT_TRUE(h->step().stepped);
    EXPECT_EQ(run.restart.count, 4u);
}

// Plays a seeker game for a while, then its race ends with a catch by
// team 0 (the synthetic course's races run on for hours); the frame on
// which the run first sees the match over.
std::uint64_t run_to_end(Harness& h) {
    for (int i = 0; i < 48; ++i) h.step();
    auto& m = h.run->match;
    EXPECT_TRUE(m.race);
    // The EXPECT above records a failure but does not stop, so the missing race has to be caught
    // here before it is read.
    if (!m.race) return 0;
    m.race->caught = 0;
    // Gives up after 10 frames, so a match that does not finish fails the test and does not run on
    // without end.
    const auto* f = h.step_until([&](const zvk_testing::fematch::Frame&) { return m.finished; }, 10);
    EXPECT_TRUE(f);
    // The match finishes inside the step of the frame found, and the run acts on it in the next
    // one, hence the 1. A result of 0 means failure, which the callers have to check.
    return f ? f->number + 1 : 0;
}

TEST_F(FeMatchRun, AComputerMatchWritesItsScores72FramesAfterItsEnd) {
    // With cutscenes on, those queued at the end would have to be played before the scores are
    // written, and the frame count below would not be a plain 72.
    env.set("ZVK_NO_CUTSCENES", "1");
    env.set("ZVK_SEEKER_GAME", "1");
    auto h = harness();
    h->start(1);
    const std::uint64_t end = run_to_end(*h);
    ASSERT_NE(end, 0u);
    h->step_until([](const zvk_testing::fematch::Frame& f) { return !f.writes.empty(); }, 200);
    const auto& written = h->frames.back();
    EXPECT_EQ(written.number, end + 72);
    const auto& m = h->run->match;
    EXPECT_EQ(written.writes, (std::vector<std::pair<std::string, std::uint32_t>>{
                                  {"Team1Score", static_cast<std::uint32_t>(m.teams[0].score)},
                                  {"Team2Score", static_cast<std::uint32_t>(m.teams[1].score)}}));
    // Runs on past the writing, so that a second leave request or log entry would turn up in the
    // counts below.
    for (int i = 0; i < 30; ++i) h->step();
    std::size_t leaves = 0;
    for (const auto& f : h->frames)
        for (const auto& r : f.requests) {
            ++leaves;
            EXPECT_EQ(r.kind, zvk_vrell::frontend::Request::Exit);
            EXPECT_EQ(r.flag, 1);
            EXPECT_EQ(r.node, 1u);
        }
    EXPECT_EQ(leaves, 1u);
    const std::string log = zvk_testing::text_of(dir.path() / "library" / "matches.ron");
    // One line in the log is one match: the later frames must not append it again.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_EQ(h->all_printed().find("WINCHECK"), std::string::npos);
}

TEST_F(FeMatchRun, AFailedLogWriteIsToldAndTheScoresStillWritten) {
    env.set("ZVK_NO_CUTSCENES", "1");
    env.set("ZVK_SEEKER_GAME", "1");
    // The library path from `SetUp` now names a plain file, so no log can be created in it.
    dir.write("library", "a file where the library folder should be");
    auto h = harness();
    h->start(1);
    ASSERT_NE(run_to_end(*h), 0u);
    const auto* written = h->step_until([](const zvk_testing::fematch::Frame& f) { return !f.writes.empty(); }, 200);
    ASSERT_TRUE(written);
    // `rfind` with position 0 looks only at the start of the text, so this asks whether the
    // frame's output begins with the log's message.
    EXPECT_EQ(written->printed.rfind("match log: ", 0), 0u) << written->printed;
    EXPECT_EQ(written->requests.size(), 1u);
}

TEST_F(FeMatchRun, EndCutscenesComeFirstThenTheScores) {
    env.set("ZVK_SEEKER_GAME", "1");
    auto h = harness({{"root/CCSCLI/CSCrowd.cli", std::string(kTables)}});
    h->start(1);
    // The crowd tables queue an intro at the start, which would hold the match before its end
    // could come.
    h->run->queue.clear();
    ASSERT_NE(run_to_end(*h), 0u);
    h->step();
    ASSERT_TRUE(h->run->end_queued);
    std::vector<std::string> played;
    // The live game plays each one for a few frames.
    while (!h->run->queue.empty()) {
        played.push_back(h->run->queue.front().name);
        h->run->queue.pop_front();
        h->run->cutscene_playing = true;
        // The scores have to wait for as long as a cutscene plays, and between two of them while
        // the queue still holds one.
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(h->step().writes.empty());
        h->run->cutscene_playing = false;
    }
    EXPECT_EQ(played.front(), "cscatch");
    // The catch and the winner's outro. The match is not a cup's final, so no third one is added.
    EXPECT_EQ(played.size(), 2u);
    // With the queue empty and nothing playing, the very next frame writes the scores.
    EXPECT_FALSE(h->step().writes.empty());
}

// The files of a challenge of the given kind in the folder "ctest"; `challenge_sets` has to be
// given the same name for the match to find them.
std::vector<std::pair<std::string, std::string>> challenge_files(std::int32_t kind) {
    return {{"match/ctest/matchdesc.txt", zvk_testing::challenge_description(kind)},
            {"match/ctest/formotionDB.txt", zvk_testing::write_formotion_db(zvk_testing::sample_formotion_db())}};
}

// Stores what the menus would have chosen for a challenge. `desc` is the folder of the match
// description: "ctest" is stored as "Match\ctest". Has to run before the start, which reads the
// load sets.
void challenge_sets(Harness& h, std::string_view desc) {
    ASSERT_TRUE(h.set("StadiumLoadSet", h.load_set({{"Stadium", "Stadium\\chal_01\\gfx"}, {"Stadium", "Stadium\\hoopchal\\gfx"}})));
    ASSERT_TRUE(h.set("Team1LoadSet", h.load_set({{"Team", "Teams\\Carrow"}})));
    ASSERT_TRUE(h.set("Team2LoadSet", h.load_set({{"Team", "Teams\\Vask"}})));
    ASSERT_TRUE(h.set("MatchDescLoadSet", h.load_set({{"MatchDesc", fmt::format("Match\\{}", desc)}})));
}

TEST_F(FeMatchRun, APassingChallenge) {
    env.set("ZVK_MATCH_SPEED", "2");
    auto h = harness();
    challenge_sets(*h, "cpass");
    ASSERT_TRUE(h->set("CurrentChallengeNum", 3));
    h->start(1);
    auto& run = *h->run;
    ASSERT_TRUE(run.challenge);
    EXPECT_TRUE(run.match.teams[0].human);
    EXPECT_FALSE(run.tables);

    // The briefing number once, the intro once; nothing starts while it plays.
    EXPECT_FALSE(h->step().stepped);
    EXPECT_EQ(run.briefing, 3u);
    // Takes the number as the live game does. It stays empty from here on, which the check further
    // down uses to show that the briefing is given once only.
    run.briefing.reset();
    ASSERT_EQ(run.queue.size(), 1u);
    EXPECT_EQ(run.queue.front().name, "chpass");
    run.queue.pop_front();
    run.cutscene_playing = true;
    EXPECT_FALSE(h->step().stepped);
    run.cutscene_playing = false;

    // Through the countdown and while the pad is still held, a neutral input.
    run.controls[0].gamepad = zvk_game::gamepad::MatchInput{{0.5f, 0, 0, 0}, 1u << 12};
    // The body runs only for frames that are still in the countdown after their step; the frame
    // that reaches the running phase ends the loop and is checked after it.
    while (h->step().stepped && run.challenge->phase == zvk_sim::challenge::Phase::Countdown)
        EXPECT_EQ(run.match.teams[0].input, zvk_sim::human::Input{});
    EXPECT_EQ(run.challenge->phase, zvk_sim::challenge::Phase::Running);
    // The challenge runs but the button from the countdown is still down, so the input stays
    // neutral. It takes one frame with everything let go before the pushed stick counts.
    h->step();
    EXPECT_EQ(run.match.teams[0].input, zvk_sim::human::Input{});
    run.controls[0].gamepad = zvk_game::gamepad::MatchInput{};
    h->step();
    run.controls[0].gamepad = zvk_game::gamepad::MatchInput{{0.5f, 0, 0, 0}, 0};
    h->step();
    EXPECT_NE(run.match.teams[0].input.stick, (zvk_sim::Vec3{0, 0, 0}));
    EXPECT_EQ(run.briefing, std::nullopt);
    EXPECT_TRUE(run.queue.empty());

    // Done: 72 frames on, the results.
    auto& ch = *run.challenge;
    ch.phase = zvk_sim::challenge::Phase::Done;
    // The counts all differ, so each part of the score can be told apart: the parts expected below
    // add up to 250.
    ch.yellows = 1, ch.misses = 2, ch.plain_goals = 3, ch.spare = 4, ch.wild_throws = 5;
    ch.count = 6;
    // 300 ticks at 24 a second are 12.5 seconds, which is why the time is expected to be above 12.
    ch.ticks = 300;
    env.set("ZVK_FLOW_LOG", "");
    const std::uint64_t done = h->step().number;
    const auto* written = h->step_until([](const auto& f) { return !f.writes.empty(); }, 100);
    ASSERT_TRUE(written);
    // The same wait of 72 frames as at the end of a match.
    EXPECT_EQ(written->number, done + 72);
    const float time = ch.time();
    EXPECT_EQ(written->printed, fmt::format("cpass: Done in {} s (6 passes)\n"
                                            "challenge end: Challenge_Time Some({}) CurrentChallengeNum Some(3) "
                                            "PassTime None\n",
                                            zvk_core::fixed(time, 2), zvk_core::debug(time)));
    EXPECT_GT(time, 12.0f);
    // The data store holds 32-bit words, so time and score are written as the bits of a float and
    // not as whole numbers.
    EXPECT_EQ(written->writes, (std::vector<std::pair<std::string, std::uint32_t>>{
                                   {"Challenge_Time", std::bit_cast<std::uint32_t>(time)},
                                   {"score", std::bit_cast<std::uint32_t>(5.0f + 20 + 30 + 120 + 75)}}));
    EXPECT_EQ(written->requests.size(), 1u);
    // 72 frames after the end the fade has just finished: (72 - 48) / 24 = 1.
    EXPECT_FLOAT_EQ(run.darkness(), 1.0f);
    EXPECT_TRUE(h->step().stepped);  // the match plays on without input

    // The scene's cameras stand still once the challenge is done or timed out.
    using zvk_sim::challenge::Phase;
    for (const auto& [phase, over] : {std::pair{Phase::Waiting, false}, std::pair{Phase::Countdown, false},
                                      std::pair{Phase::Running, false}, std::pair{Phase::Done, true},
                                      std::pair{Phase::TimedOut, true}}) {
        ch.phase = phase;
        EXPECT_EQ(run.challenge_over(), over) << zvk_sim::challenge::name(phase);
    }
}

// While the hold key's low byte is set a waiting challenge neither reads
// its briefing nor queues its intro.
TEST_F(FeMatchRun, AWaitingChallengeHoldsWhileItsHoldKeyIsSet) {
    auto h = harness();
    challenge_sets(*h, "cpass");
    ASSERT_TRUE(h->set("CurrentChallengeNum", 3));
    ASSERT_TRUE(h->set_key(0x7DA5B162, 0x1));
    h->start(1);
    auto& run = *h->run;
    ASSERT_TRUE(run.challenge);
    EXPECT_FALSE(h->step().stepped);
    EXPECT_FALSE(run.briefing);
    EXPECT_TRUE(run.queue.empty());
    // The value is not zero, but its low byte is, so the hold ends. The step still returns false,
    // now because the intro it has just queued holds the match.
    ASSERT_TRUE(h->set_key(0x7DA5B162, 0x100));
    EXPECT_FALSE(h->step().stepped);
    EXPECT_EQ(run.briefing, 3u);
    ASSERT_EQ(run.queue.size(), 1u);
    EXPECT_EQ(run.queue.front().name, "chpass");
}

TEST_F(FeMatchRun, ACombinationChallengeSwitchesCombosWithoutCards) {
    // Kind 6 is written into the description of the challenge. No cards are stored in this test,
    // so the combo switch can come only from the kind.
    auto h = harness(challenge_files(6));
    challenge_sets(*h, "ctest");
    h->start(1);
    ASSERT_TRUE(h->run->challenge);
    EXPECT_EQ(h->run->challenge->kind, 6);
    EXPECT_TRUE(h->run->match.combos_on);
}

TEST_F(FeMatchRun, RolesOfThePlayers) {
    auto h = harness();
    h->start(1);
    const auto& run = *h->run;
    // The second team is used, so the lookup has to find the player's own team before it compares
    // the places.
    const auto& t = run.match.teams[1];
    EXPECT_EQ(run.role_file(t.keeper), "keeper");
    EXPECT_EQ(run.role_file(t.chasers[2]), "chaser3");
    EXPECT_EQ(run.role_file(t.beaters[0]), "beater1");
    EXPECT_EQ(run.role_file(t.seeker), "seeker");
    // The first index past the players: it gets no role and is not looked up.
    EXPECT_EQ(run.role_file(run.match.players.size()), std::nullopt);
}

}  // namespace
