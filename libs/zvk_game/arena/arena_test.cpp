/*
 * Checks the parts of an arena that need no renderer: the states handed to the effects, the clips
 * that events ask for, the animation clock and the cameras. The fixture starts a real match,
 * strips it to a quiet state and pairs it with a default Arena whose two snapshots agree. A test
 * then sets a few match fields and calls fx_actors, ticked or step_camera. These calls change the
 * arena: they remember earlier states, move an event cursor and keep the previous view. Repeated
 * calls and their order are therefore part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "testing/game_data/areas.hpp"
#include "testing/game_data/sink.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_game/arena/arena.hpp"
#include "testing/flyer_data.hpp"

namespace {

using zvk_game::fx::Actor;
using zvk_game::fx::ActorState;
using Tags = std::vector<std::string>;

// Nothing is loaded into the arena, so its flyer slots are empty until a test calls animate.
class ArenaActors : public testing::Test {
protected:
    zvk_testing::TempDir dir;
    zvk_testing::TempDir data;
    zvk_testing::ScopedEnv env;
    // A match can only be started once SetUp has written and opened the data, hence the optional.
    std::optional<zvk_sim::world::Match> match;
    zvk_game::arena::Arena arena;

    void SetUp() override {
        // Besides isolating settings and packs, this gives the debug switches no value. Several
        // tests compare stderr exactly, and a switch inherited from the shell would add lines or
        // change the camera team.
        env.set("ZVK_LIBRARY", (dir.path() / "library").string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_SETTINGS", (dir.path() / "settings.ron").string());
        env.set("ZVK_MOMENTUM", std::nullopt);
        env.set("ZVK_FX_TRIGGERS", std::nullopt);
        env.set("ZVK_FX_DEBUG", std::nullopt);
        env.set("ZVK_FLYER_DEBUG", std::nullopt);
        env.set("ZVK_CAM_TEAM", std::nullopt);
        env.set("ZVK_CAM_DEBUG", std::nullopt);
        zvk_testing::game_data::Sink sink(data.path());
        zvk_testing::game_data::write_stadium(sink);
        zvk_testing::game_data::write_match(sink);
        ASSERT_TRUE(sink.status());
        auto vfs = zvk_assets::vfs::Vfs::open(data.path());
        ASSERT_TRUE(vfs) << vfs.error().text();
        const zvk_game::arena::MatchSpec spec{"sum_fe", "hoopnorm", {"England", "France"}, 1, "Intl",
                                              std::nullopt, "skyhp"};
        match.emplace(spec.start(*vfs, 1).value());
        // A quiet start: nobody holds, nobody is picked, no race.
        match->holder.reset();
        match->flight.reset();
        match->race.reset();
        match->aim_hoop.reset();
        // With no human team, no active player and no boost, a tag seen later comes from what the
        // test itself has set.
        for (auto& team : match->teams) {
            team.active.reset();
            team.pass_target.reset();
            team.human = false;
            team.boost_hold = 0;
        }
        // Everyone stands at one spot on the middle line, far from the goal areas and facing +z.
        for (auto& player : match->players) player.pos = {0, 10, 60}, player.fwd = {0, 0, 1};
        // This must follow the changes above, because a snapshot holds the positions at the moment
        // it is taken. With equal snapshots, blending gives the same position for any alpha.
        arena.snapshot = zvk_game::arena::Snapshot::of(*match);
        arena.previous = arena.snapshot;
    }

    // Each call counts as one pass for the arena, which remembers the state it saw. Two calls on
    // an unchanged match may therefore return different tags, and the tests use that to tell
    // one-off tags from lasting ones.
    std::vector<ActorState> call() { return arena.fx_actors(*match, {0, 0, 0}, 1.0f); }

    // The result refers into states, so with a temporary list it may be used only within the same
    // expression. A missing actor is reported as a failure and gives an empty state, which keeps
    // the test running.
    static const ActorState& of(const std::vector<ActorState>& states, Actor actor) {
        const auto* found = zvk_game::fx::find_state(states, actor);
        EXPECT_TRUE(found);
        static const ActorState none;
        return found ? *found : none;
    }
    // Returns a copy, so the tags outlive a list that came straight from call().
    static Tags player(const std::vector<ActorState>& states, std::size_t i) {
        return of(states, Actor::player(static_cast<std::uint32_t>(i))).tags;
    }
    static bool has(const Tags& tags, const char* name) { return std::find(tags.begin(), tags.end(), name) != tags.end(); }
};

// Follows one chaser through a series of states in which each step builds on the one before,
// because the transition tags depend on the previous call. Moving or adding a call in between
// would change the expected lists.
TEST_F(ArenaActors, TheHumanActiveChaserCarriesItsHighlightThroughCatchAndGoalArea) {
    match->teams[0].human = true;
    const auto chaser = match->teams[0].chasers[0];
    match->teams[0].active = chaser;
    // With nobody holding, the first call also marks the change to defence.
    EXPECT_EQ(player(call(), chaser), (Tags{"ACTIVE", "STATE_TRANSITION_DEFENSE", "HIGHLIGHT_ACTIVE"}));
    auto states = call();
    EXPECT_EQ(player(states, chaser), (Tags{"ACTIVE", "HIGHLIGHT_ACTIVE"}));
    // The chasers that are not picked stay plain, so the highlight belongs to one player and not
    // to the team.
    for (std::size_t k = 1; k < 3; ++k) EXPECT_EQ(player(states, match->teams[0].chasers[k]), Tags{"NORMAL"});
    EXPECT_EQ(of(states, Actor::player(static_cast<std::uint32_t>(chaser))).name, "CHASER1");

    // Taking the ball swaps the highlight and marks the change for one call only; the next call
    // shows the lasting tags alone.
    match->holder = chaser;
    EXPECT_EQ(player(call(), chaser), (Tags{"ACTIVE", "POSSESSION", "STATE_TRANSITION", "HIGHLIGHT_POSSESSION"}));
    EXPECT_EQ(player(call(), chaser), (Tags{"ACTIVE", "POSSESSION", "HIGHLIGHT_POSSESSION"}));

    // Team 0's goal area is around (-150 w, 0).
    match->players[chaser].pos = {-150 * match->pitch_scale + 10, 10, 0};
    // The tag follows the match's position, not the snapshot, which still has the player in
    // midfield. Entering the area counts as another transition although the holder has not
    // changed.
    EXPECT_EQ(player(call(), chaser),
              (Tags{"ACTIVE", "IN_GOAL_AREA", "POSSESSION", "STATE_TRANSITION", "HIGHLIGHT_IN_GOAL_AREA"}));

    // Boosting replaces nothing but adds its name; no highlight once another is picked.
    match->teams[0].boost_hold = 3;
    EXPECT_TRUE(has(player(call(), chaser), "BOOST"));
    match->holder.reset();
    // boost_hold is still 3, yet the player loses BOOST as well once it is no longer the active
    // one.
    match->teams[0].active = match->teams[0].chasers[1];
    EXPECT_EQ(player(call(), chaser), Tags{"NORMAL"});
}

// The team number of an actor is 0 for the viewer's side and 1 for the other. Without a human,
// team 0 is the own side; a human team 1 turns the numbers round; and view_team decides over both.
TEST_F(ArenaActors, TheOwnSideIsRelativeAndPlayersMissingFromTheMatchGetNoActor) {
    const auto away = match->teams[1].keeper, home = match->teams[0].keeper;
    // An absent player still has its slot in the match, but no state may be made for it.
    match->players[match->teams[0].chasers[2]].present = false;
    auto states = call();
    EXPECT_EQ(of(states, Actor::player(static_cast<std::uint32_t>(home))).team, 0u);
    EXPECT_EQ(of(states, Actor::player(static_cast<std::uint32_t>(away))).team, 1u);
    EXPECT_FALSE(zvk_game::fx::find_state(states, Actor::player(static_cast<std::uint32_t>(match->teams[0].chasers[2]))));
    match->teams[1].human = true;
    states = call();
    EXPECT_EQ(of(states, Actor::player(static_cast<std::uint32_t>(away))).team, 0u);
    EXPECT_EQ(of(states, Actor::player(static_cast<std::uint32_t>(home))).team, 1u);
    arena.view_team = 0;
    EXPECT_EQ(of(call(), Actor::player(static_cast<std::uint32_t>(home))).team, 0u);
}

// The goal tags last as long as goal_hoop is set, whereas kick_off is used up by the call that
// reports it.
TEST_F(ArenaActors, AGoalLastsUntilTheKickOffAndTheKickOffTriggersOnce) {
    arena.goal_hoop = 4;
    auto states = call();
    for (std::uint32_t h = 0; h < 6; ++h) EXPECT_EQ(of(states, Actor::hoop(h)).tags, Tags{h == 4 ? "GOAL" : "GLOW"});
    EXPECT_EQ(of(states, Actor::of(Actor::Kind::World)).tags,
              (Tags{"ALWAYS_ON", "LOBBET_NORMALTRAIL", "GOAL_SCORED"}));
    arena.goal_hoop.reset();
    arena.kick_off = true;
    EXPECT_EQ(of(call(), Actor::of(Actor::Kind::World)).tags,
              (Tags{"ALWAYS_ON", "LOBBET_NORMALTRAIL", "LOBBET_KICKED_OFF"}));
    // The second call shows the name gone, and the flag itself is cleared by then.
    EXPECT_EQ(of(call(), Actor::of(Actor::Kind::World)).tags, (Tags{"ALWAYS_ON", "LOBBET_NORMALTRAIL"}));
    EXPECT_FALSE(arena.kick_off);
}

// Both hoops lie 10 ahead and 5 to one side, so the cosine to the holder's direction is 10 /
// sqrt(125), about 0.894, for each. The tie must go to the higher index.
TEST_F(ArenaActors, OfTwoEquallyAimedHoopsTheLaterIsTheTarget) {
    const auto chaser = match->teams[0].chasers[0];
    match->holder = chaser;
    match->players[chaser].pos = {0, 10, 0};
    match->players[chaser].fwd = {1, 0, 0};
    // The other team's hoops go behind the holder first, so only the two placed afterwards can
    // compete.
    for (std::size_t h = 0; h < 6; ++h)
        if (match->hoops[h].team != 0) match->hoops[h].pos = {-50, 10, 0};
    std::vector<std::size_t> aimed;
    for (std::size_t h = 0; h < 6; ++h)
        if (match->hoops[h].team != 0) aimed.push_back(h);
    // The next lines index the first two entries, so the test must stop here if there are fewer.
    ASSERT_GE(aimed.size(), 2u);
    match->hoops[aimed[0]].pos = {10, 10, 5};
    match->hoops[aimed[1]].pos = {10, 10, -5};
    auto states = call();
    EXPECT_EQ(of(states, Actor::hoop(static_cast<std::uint32_t>(aimed[1]))).tags, Tags{"TARGET"});
    EXPECT_EQ(of(states, Actor::hoop(static_cast<std::uint32_t>(aimed[0]))).tags, Tags{"GLOW"});
    // The simulation's own aim wins over the holder's.
    match->aim_hoop = aimed[0];
    EXPECT_EQ(of(call(), Actor::hoop(static_cast<std::uint32_t>(aimed[0]))).tags, Tags{"TARGET"});
}

// An active player of a human team is set up on purpose, to show that the race overrides it.
TEST_F(ArenaActors, InTheRaceEveryPresentPlayerSeeksAndNoneIsActive) {
    match->teams[0].human = true;
    match->teams[0].active = match->teams[0].chasers[0];
    match->race.emplace();
    // Only the second entry boosts, so BOOST has to appear on team 1's seeker and on nobody else.
    match->race->seekers[1].boosting = true;
    auto states = call();
    std::size_t players = 0;
    for (const auto& state : states) {
        if (state.actor.kind != Actor::Kind::Player) continue;
        ++players;
        EXPECT_TRUE(has(state.tags, "SEEKING")) << state.actor.index;
        EXPECT_FALSE(has(state.tags, "ACTIVE")) << state.actor.index;
        EXPECT_EQ(has(state.tags, "BOOST"), state.actor.index == match->teams[1].seeker) << state.actor.index;
    }
    // Nobody was marked absent, so the count equals the number of players. It also shows that the
    // checks in the loop really ran.
    EXPECT_EQ(players, match->players.size());
    EXPECT_TRUE(has(of(states, Actor::of(Actor::Kind::World)).tags, "WHISKET_TRAIL"));
}

TEST_F(ArenaActors, PositionsFollowAlphaAndTheTriggerLineIsPrinted) {
    // Only player 0 gets two different positions. Between x = 0 and x = 10, an alpha of 0.5 gives
    // 5; 1.5 gives 10 and not 15, so alpha is held at 1.
    arena.previous.positions[0] = {0, 0, 0};
    arena.snapshot.positions[0] = {10, 0, 0};
    EXPECT_EQ(arena.fx_actors(*match, {}, 0.5f)[0].position[0], 5.0f);
    EXPECT_EQ(arena.fx_actors(*match, {}, 1.5f)[0].position[0], 10.0f);
    env.set("ZVK_FX_TRIGGERS", "1");
    testing::internal::CaptureStderr();
    // The returned states do not matter here, only what the call prints.
    call();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(fmt::format("effects: tick {} player {} [\"NORMAL\"]\n", match->tick, match->teams[0].keeper)),
              std::string::npos)
        << err;
}

// An animated flyer in player slot i, on the test clip set.
void animate(zvk_game::arena::Arena& arena, std::size_t i) {
    const auto bytes = zvk_testing::flyer_data::animation_set_bytes();  // the set borrows them
    const auto fas = zvk_formats::fas::Fas::parse(bytes);
    ASSERT_TRUE(fas);
    // Fatal checks in this helper leave only the helper, so its callers ask HasFatalFailure before
    // they touch the flyer.
    auto clips = zvk_anim::control::decode_set(*fas, nullptr, nullptr);
    ASSERT_TRUE(clips);
    const std::size_t n = zvk_testing::flyer_data::kBones;
    const zvk_anim::pose::Pose pose(std::vector<zvk_anim::pose::F3>(n, {0, 0, 0}),
                                    std::vector<zvk_anim::pose::F3>(n, {1, 1, 1}), std::vector<std::size_t>(n, 0));
    // Grows the list only when needed; the slots below i stay empty, as for players without a
    // model.
    if (arena.flyers.size() <= i) arena.flyers.resize(i + 1);
    arena.flyers[i].emplace();
    arena.flyers[i]->flight.emplace(*clips, pose, 0, arena.tunings);
}

using zvk_sim::world::Event;
using zvk_sim::world::EventKind;

// The clip name depends on where the other player or the ball lies as seen from the one who acts.
// Facing +z, the four receivers at +z, -z, -x and +x must give front, back, left and right.
TEST_F(ArenaActors, EventsGiveTheirClipsByQuadrantAndSide) {
    using zvk_game::arena::requests::of_event;
    const auto thrower = match->teams[0].chasers[0], receiver = match->teams[0].chasers[1];
    match->players[thrower].pos = {0, 10, 0};
    match->players[thrower].fwd = {0, 0, 1};
    struct Case {
        zvk_game::arena::Vec3d at;
        const char* clip;
    };
    for (const Case& c : {Case{{0, 10, 20}, "med_na_kpch_throw_fs_lb"}, Case{{0, 10, -20}, "med_na_kpch_throw_bs_lb"},
                          Case{{-20, 10, 0}, "med_na_kpch_throw_ls_lb"}, Case{{20, 10, 1}, "med_na_kpch_throw_rs_lb"}}) {
        // Only the receiver moves between cases; the thrower's position and direction stay as set
        // above.
        match->players[receiver].pos = c.at;
        const auto got = of_event(*match, {EventKind::Release, 7, 0, 0, 30, thrower, receiver}, arena.previous);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].player, thrower);
        EXPECT_EQ(got[0].clips, (std::vector<zvk_game::flyer::Clip>{{c.clip, 1.3f, 5.0f}}));
    }
    // The Lobbet on the positive side, an odd tick: right and high.
    arena.previous.lobbet = {20, 10, 0};
    auto got = of_event(*match, {EventKind::Catch, 7, 0, 0, thrower}, arena.previous);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].clips[0].name, "med_na_kpch_catch_rh_lb");
    // The other side and an even tick change both letters of the name, from rh to ls.
    arena.previous.lobbet = {-20, 10, 0};
    EXPECT_EQ(of_event(*match, {EventKind::Catch, 8, 0, 0, thrower}, arena.previous)[0].clips[0].name,
              "med_na_kpch_catch_ls_lb");
    // A seeker gets no catch clip.
    EXPECT_TRUE(of_event(*match, {EventKind::Catch, 8, 0, 0, match->teams[0].seeker}, arena.previous).empty());
    // A tackle: the tackler turns to the victim, the victim to the tackler.
    const auto victim = match->teams[1].chasers[0];
    // The victim stands 20 ahead of the tackler and looks the same way. It is hit from behind,
    // hence the b. For the tackler the angle is 0, which picks the left clip.
    match->players[victim].pos = {0, 10, 20};
    match->players[victim].fwd = {0, 0, 1};
    got = of_event(*match, {EventKind::TackleStart, 7, 0, 0, 30, thrower, victim}, arena.previous);
    // One event can ask for clips on two players; the tackler's request comes first.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].clips[0].name, "med_na_ch_tackle_l_lb");
    EXPECT_EQ(got[1].player, victim);
    EXPECT_EQ(got[1].clips[0].name, "med_na_kpch_gethit_b");
}

// The frame times of the clips a flyer plays, bottom layer first.
std::vector<float> clip_times(const zvk_game::arena::Arena& arena, std::size_t i) {
    // Slot i must hold a flyer with a flight, because neither is checked here.
    std::vector<float> out;
    for (const auto& playing : arena.flyers[i]->flight->control.state.playing()) out.push_back(playing.time);
    return out;
}

// Shows that the animation runs one tick behind the time given to ticked, starts without a jump,
// catches up after a gap and ignores an earlier time.
TEST_F(ArenaActors, TheFirstTickOnlyStartsTheClockAndALateOneCatchesUp) {
    const std::size_t p = 3;
    animate(arena, p);
    if (HasFatalFailure()) return;
    const auto start = clip_times(arena, p);
    ASSERT_FALSE(start.empty());
    arena.ticked(*match, 2.0);
    ASSERT_TRUE(arena.last_advance);
    // The first call sets the mark to 2.0 - 1/24, about 1.958, and moves nothing: neither the
    // effects clock nor the clips.
    EXPECT_EQ(*arena.last_advance, 2.0 - 1.0 / 24);
    EXPECT_EQ(arena.fx.clock, 0.0f);
    EXPECT_EQ(clip_times(arena, p), start);
    // Two ticks later the animation is not behind by more than two ticks.
    arena.ticked(*match, 2.0 + 1.0 / 24);
    // One regular tick later the mark has still not moved.
    EXPECT_EQ(*arena.last_advance, 2.0 - 1.0 / 24);
    EXPECT_EQ(arena.fx.clock, 0.0f);
    EXPECT_EQ(clip_times(arena, p), start);
    arena.ticked(*match, 2.2);
    // The late tick moves the mark by 0.2 seconds, from about 1.958 to 2.158, while the effects
    // clock gains just one tick of 1/24.
    EXPECT_EQ(*arena.last_advance, 2.2 - 1.0 / 24);
    EXPECT_FLOAT_EQ(arena.fx.clock, 1.0f / 24);
    const auto caught_up = clip_times(arena, p);
    ASSERT_FALSE(caught_up.empty());
    // The largest time is compared, because the number of playing layers need not be the same
    // before and after.
    EXPECT_GT(*std::max_element(caught_up.begin(), caught_up.end()), *std::max_element(start.begin(), start.end()));
    // Time never runs back: neither the clock nor the clips.
    const auto pose = arena.flyers[p]->flight->control.pose;
    ASSERT_TRUE(pose);
    // 1.0 lies before the mark, so mark, clip times and pose must all stay as they were.
    arena.advance(1.0);
    EXPECT_EQ(*arena.last_advance, 2.2 - 1.0 / 24);
    EXPECT_EQ(clip_times(arena, p), caught_up);
    EXPECT_EQ(arena.flyers[p]->flight->control.pose->translations, pose->translations);
    EXPECT_EQ(arena.flyers[p]->flight->control.pose->rotations, pose->rotations);
    // The snapshots move on with every tick.
    match->players[0].pos = {5, 6, 7};
    // The old snapshot becomes the previous one, so the new position shows in snapshot while
    // previous keeps the spot from SetUp.
    arena.ticked(*match, 2.25);
    EXPECT_EQ(arena.snapshot.positions[0], (zvk_game::arena::Vec3d{5, 6, 7}));
    EXPECT_EQ(arena.previous.positions[0], (zvk_game::arena::Vec3d{0, 10, 60}));
}

TEST_F(ArenaActors, ATickRequestsEachClipOnceAndTellsItOnRequest) {
    const std::size_t p = 3;
    // A seeker does not get all the clips of the other roles, so the test makes sure that slot 3
    // is not one.
    ASSERT_NE(match->players[p].role, zvk_sim::world::Role::Seeker);
    animate(arena, p);
    if (HasFatalFailure()) return;
    // The receiver must be another player; with p at 3 this gives 4.
    const auto receiver = p == 4 ? 5u : 4u;
    match->players[p].pos = {0, 10, 0};
    match->players[p].fwd = {0, 0, 1};
    match->players[receiver].pos = {0, 10, 30};
    match->events.push_back({EventKind::LungeStart, 30, 0, 0, p});
    // The same event twice in one tick must lead to one request, so two lines are printed for
    // three events.
    match->events.push_back({EventKind::LungeStart, 30, 0, 0, p});
    match->events.push_back({EventKind::Release, 30, 0, 0, 40, p, receiver});
    env.set("ZVK_FLYER_DEBUG", "1");
    testing::internal::CaptureStderr();
    arena.ticked(*match, 1.25);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "t 1.25 player 3: [\"med_na_ch_bsttackle\"]\n"
                   "t 1.25 player 3: [\"med_na_kpch_throw_fs_lb\"]\n");
    // The cursor counts events read, not clips requested, so the duplicate is included. It has to
    // reach the end, or the next tick would request the clips again.
    EXPECT_EQ(arena.event_cursor, 3u);
    // The read events are not read again.
    testing::internal::CaptureStderr();
    arena.ticked(*match, 1.25 + 1.0 / 24);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The last value of the goal event is the hoop's index. It sets goal_hoop and the effects' goal
// position until a kick-off clears the hoop and raises kick_off.
TEST_F(ArenaActors, AGoalSetsTheHoopUntilTheKickOff) {
    env.set("ZVK_FX_DEBUG", "1");
    match->events.push_back({EventKind::Goal, 40, 0, 0, 0, 4});
    testing::internal::CaptureStderr();
    arena.ticked(*match, 2.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "effects: tick 40 goal in hoop 4\n");
    EXPECT_EQ(arena.goal_hoop, 4u);
    EXPECT_TRUE(arena.fx.goal_active);
    EXPECT_EQ(arena.fx.goal_position[0], static_cast<float>(match->hoops[4].pos[0]));
    match->events.push_back({EventKind::Restart, 90, 0, 0, 1});
    // Both events come in the same tick, yet just one line is expected for them.
    match->events.push_back({EventKind::KickOffWindow, 90});
    testing::internal::CaptureStderr();
    arena.ticked(*match, 2.0 + 1.0 / 24);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "effects: tick 90 kick-off\n");
    EXPECT_FALSE(arena.goal_hoop);
    EXPECT_TRUE(arena.kick_off);
}

bool same(const zvk_game::matchcam::View& a, const zvk_game::matchcam::View& b) {
    // Compares exactly, without a tolerance, so a view recomputed from other inputs counts as
    // different even when it is close.
    return a.eye == b.eye && a.dir == b.dir && a.up == b.up && a.fov == b.fov;
}

// The screen splits when both teams are human and no local seat is set. Otherwise there is one
// view, whose team comes from view_team, or from a valid override, or from the human team.
TEST_F(ArenaActors, TwoHumanTeamsSplitTheScreenAndTheOverrideCountsOnlyWithoutIt) {
    match->teams[0].human = match->teams[1].human = true;
    env.set("ZVK_CAM_TEAM", "1");
    arena.step_camera(*match);
    EXPECT_EQ(arena.camera_team, 0u);
    ASSERT_TRUE(arena.split);
    ASSERT_TRUE(arena.split->views);
    EXPECT_TRUE(arena.views && arena.control_dir);
    // The main view follows team 0 whatever the override, the lower one team 1.
    for (const std::size_t team : {0u, 1u}) {
        // Each team gets a new camera, because the arena's own cameras have also made just one
        // step. Reusing one would carry its movement over to the other team.
        zvk_game::matchcam::MatchCamera fresh;
        std::optional<zvk_game::seekercam::SeekerCam> seeker;
        const auto view = zvk_game::arena::step_view(*match, team, team, fresh, seeker, std::nullopt, {});
        EXPECT_TRUE(same(team == 0 ? arena.views->current : arena.split->views->current, view)) << team;
    }
    EXPECT_FALSE(same(arena.views->current, arena.split->views->current));
    // An online match's local seat: one view, the seat's team.
    arena.view_team = 1;
    env.set("ZVK_CAM_TEAM", std::nullopt);
    // The split has to go away by itself once it no longer applies, although both teams are still
    // human.
    arena.step_camera(*match);
    EXPECT_FALSE(arena.split);
    EXPECT_EQ(arena.camera_team, 1u);

    arena.view_team.reset();
    // Team 1 is now the only human side, so a camera team of 1 means that the override was
    // ignored.
    match->teams[0].human = false;
    for (const char* ignored : {"2", "abc", "", "+", "-0"}) {
        env.set("ZVK_CAM_TEAM", ignored);
        arena.step_camera(*match);
        EXPECT_EQ(arena.camera_team, 1u) << ignored;
    }
    // A plus sign before a valid digit is accepted, and the override then beats the human team.
    env.set("ZVK_CAM_TEAM", "+0");
    arena.step_camera(*match);
    EXPECT_EQ(arena.camera_team, 0u);
}

// A split view has half the height and so twice the width for its height. Halving the tangent of
// the half angle keeps the horizontal field unchanged: 60 * 0.75 = 45 degrees becomes about 23.4.
TEST_F(ArenaActors, TheSplitViewsNarrowTheirFieldOfViewAndOnlyTheUpperTakesThePackFar) {
    const zvk_game::matchcam::View down{{0, 40, 60}, {0, -1, 0}, {0, 0, 1}, 60};
    const zvk_game::matchcam::View wide{{0, 2, 0}, {0, 1, 0}, {0, 0, 1}, 90};
    arena.views = zvk_game::arena::Arena::ViewPair{down, down};
    const auto camera = zvk_game::arena::camera_of(*arena.views, 1.0f);
    // Set after the camera was made, so the 5000 below can only have been put in by view_cameras.
    arena.far = 5000;
    auto cameras = arena.view_cameras(camera, 1.0f);
    EXPECT_EQ(cameras.main.fov_y, camera.fov_y);
    EXPECT_EQ(cameras.main.far, 5000.0f);
    EXPECT_FALSE(cameras.second);

    arena.split.emplace();
    arena.split->views = zvk_game::arena::Arena::ViewPair{wide, wide};
    const auto narrowed = [](double fov) { return 2 * std::atan(0.5 * std::tan(fov / 2)); };
    cameras = arena.view_cameras(camera, 1.0f);
    EXPECT_NEAR(cameras.main.fov_y, narrowed(60 * 0.75 * std::numbers::pi / 180), 1e-6);
    EXPECT_EQ(cameras.main.far, 5000.0f);
    EXPECT_EQ(cameras.main.eye, camera.eye);
    ASSERT_TRUE(cameras.second);
    EXPECT_NEAR(cameras.second->fov_y, narrowed(90 * 0.75 * std::numbers::pi / 180), 1e-6);
    // The lower view keeps the 2000 that camera_of gives, since the pack's distance goes to the
    // main camera only.
    EXPECT_EQ(cameras.second->far, 2000.0f);
    EXPECT_EQ(cameras.second->eye, (std::array<float, 3>{0, 2, 0}));
}

// camera_team obeys the override and becomes 0, but in the race the view still follows the human
// side's seeker, which is shown by the printed position 40 rather than -40.
TEST_F(ArenaActors, TheSeekerViewFollowsTheHumanSeekerWhateverTheOverride) {
    match->teams[1].human = true;
    match->race.emplace();
    match->race->seekers[0].pos = {-40, 10, 0};
    match->race->seekers[1].pos = {40, 10, 0};
    env.set("ZVK_CAM_TEAM", "0");
    env.set("ZVK_CAM_DEBUG", "1");
    testing::internal::CaptureStderr();
    arena.step_camera(*match);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(arena.camera_team, 0u);
    EXPECT_TRUE(err.starts_with("seeker view 1: seeker [40.0, 10.0, 0.0] vel [0.0, 0.0, 0.0]")) << err;
    ASSERT_TRUE(arena.seeker);

    // During the intro the shown view stays and the seeker camera starts afresh after it.
    ASSERT_TRUE(arena.views);
    const auto shown = arena.views->current;
    // While intro is running, stepping must leave the shown view untouched and drop the seeker
    // camera, so that no old movement is carried into the next one.
    match->race->seekers[1].intro = 5;
    env.set("ZVK_CAM_DEBUG", std::nullopt);
    arena.step_camera(*match);
    EXPECT_TRUE(same(arena.views->current, shown));
    EXPECT_FALSE(arena.seeker);
}

// Two steps with a moved player in between let the previous and current views differ before the
// hold begins.
TEST_F(ArenaActors, WhileHeldTheViewsStandStill) {
    match->teams[0].human = match->teams[1].human = true;
    arena.step_camera(*match);
    match->players[match->teams[0].chasers[0]].pos = {30, 20, -40};
    arena.step_camera(*match);
    ASSERT_TRUE(arena.views && arena.split && arena.split->views);
    arena.hold = true;
    // These are copies taken before the step, so they keep the views as they were.
    const auto main = arena.views->current, second = arena.split->views->current;
    arena.step_camera(*match);
    // Holding also sets previous to the current view. Were only current frozen, blending between
    // the two would go on moving the picture with alpha.
    EXPECT_TRUE(same(arena.views->previous, main));
    EXPECT_TRUE(same(arena.views->current, main));
    EXPECT_TRUE(same(arena.split->views->previous, second));
    EXPECT_TRUE(same(arena.split->views->current, second));
}

}  // namespace
