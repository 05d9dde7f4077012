// What the painter is shown of a running front-end match: when the run
// holds its picture, and the HUD through a restart's fade.
#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"
#include "testing/game_data/game_data.hpp"
#include "zvk_game/live/match_view.hpp"

namespace {

namespace live = zvk_game::live;
using zvk_game::restart::Phase;

// A match started straight from the data, without Live or a front end, so the tests can set its
// state by hand. Members go in reverse order: the run first, then the file system, then the
// directory.
struct Fixture {
    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    std::optional<zvk_game::fematch::MatchRun> run;
    Fixture() {
        EXPECT_TRUE(zvk_testing::game_data::write_all(dir.path()));
        vfs = zvk_assets::vfs::Vfs::open(dir.path()).value();
        zvk_game::arena::MatchSpec spec;
        spec.stadium = "england";
        spec.teams = {"England", "France"};
        run.emplace(spec.start(*vfs, 1).value(), spec);
    }
};

TEST(LiveMatchView, TheRunHoldsItsPicture) {
    Fixture r;
    zvk_game::fematch::MatchRun& run = *r.run;
    // A queued cutscene holds the picture when idle but not while fading out, so the fade can
    // finish, unless a cutscene is already playing. In the dark only a pending kick-off holds it.
    const struct {
        const char* what;
        Phase phase;
        bool pending, playing, queued, paused;
        bool holds;
    } cases[] = {
        {"in play", Phase::Idle, false, false, false, false, false},
        {"paused", Phase::Idle, false, false, false, true, true},
        {"a cutscene plays", Phase::Idle, false, true, false, false, true},
        {"fading in", Phase::FadingIn, false, false, false, false, true},
        {"dark, kick-off come", Phase::Dark, true, false, false, false, true},
        {"dark, waiting", Phase::Dark, false, false, false, false, false},
        {"fading out", Phase::FadingOut, false, false, false, false, false},
        {"queued, fading out", Phase::FadingOut, false, false, true, false, false},
        {"queued, idle", Phase::Idle, false, false, true, false, true},
        {"queued, fading out, playing", Phase::FadingOut, false, true, true, false, true},
    };
    for (const auto& c : cases) {
        // Every field is set anew for each case, so no row depends on the one before it.
        run.restart.phase = c.phase;
        run.restart.pending = c.pending;
        run.cutscene_playing = c.playing;
        run.queue.clear();
        if (c.queued) run.queue.push_back({});
        EXPECT_EQ(live::holds(run, c.paused), c.holds) << c.what;
        EXPECT_EQ(live::match_view(run, 0.25, c.paused).fraction, c.holds ? 1.0 : 0.25) << c.what;
    }
    // Clear all other reasons to hold, so that full time alone must do it.
    run.restart = {};
    run.queue.clear();
    run.cutscene_playing = false;
    run.match.finished = true;
    EXPECT_TRUE(live::holds(run, false)) << "full time";
}

TEST(LiveMatchView, TheHudFadesWithTheRestart) {
    Fixture r;
    zvk_game::fematch::MatchRun& run = *r.run;
    // The opacity is one minus the fade's amount. Count 9 fading out gives 0.5, and 40 is past the
    // end and stays at 0. Count 3 fading in has brought back a quarter. Idle and dark ignore the
    // count.
    const struct {
        Phase phase;
        std::uint32_t count;
        float opacity;
    } cases[] = {{Phase::Idle, 5, 1}, {Phase::FadingOut, 9, 0.5f}, {Phase::FadingOut, 40, 0},
                 {Phase::Dark, 3, 0},  {Phase::FadingIn, 3, 0.25f}, {Phase::FadingIn, 12, 1}};
    for (const auto& c : cases) {
        run.restart.phase = c.phase;
        run.restart.count = c.count;
        EXPECT_FLOAT_EQ(live::match_view(run, 0, false).hud_opacity, c.opacity) << static_cast<int>(c.phase) << " " << c.count;
    }
    run.seconds = 10;
    EXPECT_DOUBLE_EQ(live::match_view(run, 0.5, false).clock, 10 + 0.5 / 24);
}

}  // namespace
