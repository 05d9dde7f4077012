// The live game's frames without a window, on the synthetic game data:
// what the scripts' engine events do, the menu words, and the movies.
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

#include <SDL2/SDL_mouse.h>
#include <gtest/gtest.h>

#include "testing/game_data/game_data.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/disc/fonts.hpp"
#include "zvk_game/fe/flag_store.hpp"
#include "zvk_game/fematch/events.hpp"
#include "zvk_game/live/live.hpp"
#include "zvk_game/options/volumes.hpp"
#include "zvk_game/play/controls.hpp"
#include "zvk_packs/stack.hpp"

namespace {

namespace live = zvk_game::live;
namespace ev = zvk_vrell::frontend::engine_event;
namespace opt = zvk_game::options;
using zvk_assets::vfs::Vfs;

// Each test drives a real Live by hand: it posts events or sets fields, calls tick() and looks at
// the result. The clock lambda holds this object's address, so a Game must not be copied or moved
// once built. No test advances the clock, so frames come only from calls to tick().
struct Game {
    zvk_testing::TempDir dir;
    zvk_testing::ScopedEnv env;
    std::optional<Vfs> vfs;
    std::optional<live::Live> live;
    std::ostringstream err;
    live::Clock::time_point clock{};

    Game() {
        EXPECT_TRUE(zvk_testing::game_data::write_all(dir.path()));
        // Settings go into the temporary directory, so a test can read back what a frame saved, or
        // tell from a missing file that nothing was saved.
        env.set("ZVK_SETTINGS", (dir.path() / "settings.ron").string());
        // Unset whatever the caller's shell may have, or the screen fit would depend on the
        // machine running the tests.
        env.set("ZVK_STRETCH_SCREEN", std::nullopt);
        vfs = Vfs::open(dir.path()).value();
        const std::filesystem::path exe[] = {dir.path() / "ZVK.exe"};
        auto flow = zvk_frontend::session::start_flow_in(*vfs, exe, std::nullopt, std::nullopt);
        EXPECT_TRUE(flow) << flow.error();
        // The fonts are looked up while the flow still has its resources. The next line moves
        // those out into the disc and leaves an empty set behind, so the two can't change places.
        const auto fonts = zvk_frontend::disc::font_files(*vfs, flow->resources);
        auto disc = zvk_frontend::disc::Disc::shared(*vfs, std::exchange(flow->resources, {}), fonts, std::nullopt, nullptr);
        live.emplace(std::move(*flow), std::move(disc), *vfs,
                     zvk_game::gamepad::Gamepads::with_layer(tl::unexpected(std::string("none here"))),
                     [this] { return clock; });
        live->err = &err;
    }
    // Only queues the event. Nothing happens until the next tick(), so several posts before one
    // tick stand for several script calls in the same frame.
    void post(zvk_vrell::frontend::EngineEvent e) { live->flow.host.engine_events.push_back(std::move(e)); }
    // Data-store entries of 32 bits, as the scripts make them.
    void entries(std::initializer_list<std::uint32_t> keys) {
        for (const std::uint32_t key : keys) {
            const std::vector<std::uint32_t> args = {key, 2, 1};
            EXPECT_TRUE(live->flow.host.call(live->flow.vm, zvk_formats::flow::name_hash("DataStore_CreateEntry"), args, 0));
        }
    }
    // A missing entry reads as 0xDEADBEEF and not as 0, since 0 is also the bit pattern of the
    // level 0.0f and would let a check pass on an entry that was never made.
    std::uint32_t stored(std::uint32_t key) {
        return live->flow.host.datastore_u32(live->flow.vm.memory, key).value_or(0xDEADBEEF);
    }
    std::filesystem::path settings() const { return dir.path() / "settings.ron"; }
    // Reads the file again on each call, so it shows what reached the disk and not just what Live
    // holds in memory.
    zvk_settings::Settings saved() const { return zvk_settings::Settings::read(settings()).value(); }
    // The manager's steps pile up over the whole run, so this gives every screen entered since the
    // start, in order, with repeats. Steps of other kinds are passed over.
    std::vector<std::string> entered() const {
        std::vector<std::string> names;
        for (const auto& step : live->flow.manager.steps)
            if (const auto* e = std::get_if<zvk_vrell::screens::step::Entered>(&step))
                names.push_back(live->flow.node_name(e->node));
        return names;
    }
};

TEST(LiveFrames, TheLastValidDisplayModeIsWrittenToTheSettings) {
    Game g;
    g.live->flow.host.display_modes = {{640, 480, 32}, {800, 600, 32}, {800, 600, 16}};
    g.post(ev::ChangeDisplay{1});
    g.post(ev::ChangeDisplay{0});
    // The list has modes 0 to 2, so 3 is out of range and is dropped. It must not undo the valid 0
    // before it, which in turn wins over the earlier 1.
    g.post(ev::ChangeDisplay{3});
    g.live->tick();
    EXPECT_EQ(g.live->size, (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
    EXPECT_EQ(g.saved().display.width, 640u);
    EXPECT_EQ(g.saved().display.height, 480u);
    // Handled once: the next frame leaves the file alone.
    std::filesystem::remove(g.settings());
    g.live->tick();
    EXPECT_FALSE(std::filesystem::exists(g.settings()));
}

TEST(LiveFrames, AskingForTheLevelsFillsTheDataStoreAndLeavesTheFile) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Game g;
    g.entries({opt::kSpeechEntry, opt::kEffectsEntry, opt::kMusicEntry});
    // The checks below fix the order of these values: the second is the music, the third the
    // effects and the fourth the speech.
    g.live->volumes = {1, 0.25f, 0.5f, nan};
    // These three events in one frame only ask for the levels, so their 0.9 must show up nowhere.
    // A lone event of type 3, as in the next test, does change the music.
    g.post(ev::AudioVolume{3, 0.9f});
    g.post(ev::AudioVolume{1, 0.9f});
    g.post(ev::AudioVolume{2, 0.9f});
    g.live->tick();
    EXPECT_EQ(g.stored(opt::kSpeechEntry), std::bit_cast<std::uint32_t>(0.0f)) << "not a number is written as 0";
    EXPECT_EQ(g.stored(opt::kEffectsEntry), std::bit_cast<std::uint32_t>(0.5f));
    EXPECT_EQ(g.stored(opt::kMusicEntry), std::bit_cast<std::uint32_t>(0.25f));
    EXPECT_FALSE(std::filesystem::exists(g.settings()));
}

// Not a number becomes full volume when it arrives as a change, while the test above expects 0 for
// it when a stored level is handed to the scripts. The two paths differ and are checked apart.
TEST(LiveFrames, ALevelChangeIsSavedClamped) {
    const struct {
        float level;
        float saved;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}, {0.25f, 0.25f}};
    Game g;
    for (const auto& c : cases) {
        // No case ends at 0.5, so starting each round from it shows that the event really set the
        // level, even where two cases give the same result.
        g.live->volumes.music = 0.5f;
        g.post(ev::AudioVolume{3, c.level});
        g.live->tick();
        EXPECT_EQ(g.live->volumes.music, c.saved) << c.level;
        EXPECT_EQ(g.saved().sound.music, c.saved) << c.level;
    }
}

TEST(LiveFrames, AScriptedPressIsOneFrameOfItsWord) {
    Game g;
    for (int i = 0; i < 3; ++i) g.live->tick();
    g.live->pending_word = live::kWordAccept;
    g.live->tick();
    EXPECT_EQ(g.live->flow.host.pads.input[0][live::kWordAccept], 1);
    // The tick takes the word as it uses it. If it stayed, the press would go on in the next frame
    // and could run through more than one screen.
    EXPECT_FALSE(g.live->pending_word);
    g.live->tick();
    EXPECT_EQ(g.live->flow.host.pads.input[0][live::kWordAccept], 0);
    for (int i = 0; i < 20; ++i) g.live->tick();
    EXPECT_EQ(g.entered(), (std::vector<std::string>{"Title", "Menu"})) << g.err.str();
    // 3 + 1 + 1 + 20 ticks, with one frame counted for each.
    EXPECT_EQ(g.live->frames, 25u);
}

TEST(LiveFrames, AHeldKeyStaysDownUntilReleased) {
    Game g;
    // A held word is a state and not a request: ticks read it without clearing it, unlike
    // pending_word, so it takes a release to bring the input back to 0.
    g.live->held[live::kWordDown] = true;
    for (int i = 0; i < 2; ++i) {
        g.live->tick();
        EXPECT_EQ(g.live->flow.host.pads.input[0][live::kWordDown], 1);
    }
    g.live->held[live::kWordDown] = false;
    g.live->tick();
    EXPECT_EQ(g.live->flow.host.pads.input[0][live::kWordDown], 0);
}

TEST(LiveFrames, TheLastMovieRequestOfAFramePlays) {
    Game g;
    g.post(ev::PlayMovie{"movies\\intro.tgq", 0});
    g.post(ev::PlayMovie{"movies\\cup.tgq", 1});
    g.live->tick();
    ASSERT_TRUE(g.live->playing);
    EXPECT_EQ(g.live->playing->name, "movies\\cup.tgq");
    EXPECT_TRUE(g.live->playing->skippable);
    // The log gives the name as the script wrote it, backslash and all, then the path found for it
    // with a forward slash. The second field of the event, 1 here, is what makes the movie
    // skippable.
    EXPECT_NE(g.err.str().find("playing movies\\cup.tgq: movies/cup.tgq (10.0 s, any key skips)\n"), std::string::npos)
        << g.err.str();
    // A request that is overtaken in its own frame is never opened or announced, so the log
    // doesn't mention it.
    EXPECT_EQ(g.err.str().find("intro"), std::string::npos);
}

TEST(LiveFrames, TheScreenFitFollowsTheSize) {
    // At 1280x720 the shape is 1.778, which is 1.333 times 4:3, so the width grows by 0.333 * 256
    // = 85.3. At 480x640 it is 0.5625 of 4:3, and the height grows by (1 / 0.5625 - 1) * 256 =
    // 199.1. The table holds these as negatives and the checks turn the sign round. Stretching
    // needs exactly "1"; with a space after it the picture is still extended.
    const struct {
        std::pair<std::uint32_t, std::uint32_t> size;
        const char* stretch;
        std::array<float, 2> extension;
    } cases[] = {{{1280, 720}, nullptr, {-(1280.0f / 720 / (4.0f / 3) - 1) * 256, 0}},
                 {{640, 480}, nullptr, {0, 0}},
                 {{1280, 720}, "1", {0, 0}},
                 {{1280, 720}, "1 ", {-(1280.0f / 720 / (4.0f / 3) - 1) * 256, 0}},
                 {{480, 640}, nullptr, {0, -(1 / (480.0f / 640 / (4.0f / 3)) - 1) * 256}}};
    Game g;
    for (const auto& c : cases) {
        // The same Live serves all the cases, so this also shows that the variable and the size
        // are looked at again each frame and not just at the start.
        g.env.set("ZVK_STRETCH_SCREEN", c.stretch ? std::optional<std::string>(c.stretch) : std::nullopt);
        g.live->size = c.size;
        g.live->tick();
        EXPECT_FLOAT_EQ(g.live->flow.host.extension[0], -c.extension[0]) << c.size.first;
        EXPECT_FLOAT_EQ(g.live->flow.host.extension[1], -c.extension[1]) << c.size.first;
    }
}

// A name that was given is kept as it is for shot 0, while the default name has its number even
// then. Later counts go in before the extension. A name without an extension gets ".png", and a
// path that ends in a slash has no file name, so the default one is used inside that directory.
TEST(LiveShots, NamesByOutAndCount) {
    EXPECT_EQ(live::shot_path(std::nullopt, 0), "frontend-0.png");
    EXPECT_EQ(live::shot_path(std::nullopt, 2), "frontend-2.png");
    EXPECT_EQ(live::shot_path("t/shot.png", 0), "t/shot.png");
    EXPECT_EQ(live::shot_path("t/shot.png", 3), "t/shot-3.png");
    EXPECT_EQ(live::shot_path("shot", 1), "shot-1.png");
    EXPECT_EQ(live::shot_path("t/", 1), "t/frontend-1.png");
}

}  // namespace

namespace {

TEST(LiveMatches, StartingAndLeavingFollowTheEvents) {
    Game g;
    g.post(ev::InitMatch{true});
    g.live->tick();
    ASSERT_TRUE(g.live->run);
    EXPECT_EQ(g.live->run->spec.teams, (std::array<std::string, 2>{"england", "france"}));
    for (int i = 0; i < 3; ++i) g.live->tick();
    // A mark on this run. Its successor has the same teams, so without the mark a run that was
    // kept by mistake would look just like a new one.
    g.live->run->match_code = "old";
    // Leaving and starting in one frame: a new run.
    g.post(ev::DeInitMatch{});
    g.post(ev::InitMatch{true});
    g.live->tick();
    ASSERT_TRUE(g.live->run);
    EXPECT_NE(g.live->run->match_code, "old");
    g.post(ev::DeInitMatch{});
    g.live->tick();
    EXPECT_FALSE(g.live->run);
}

TEST(LiveMatches, OnlyCupMatchesHaveTheCommentarysSpecialLines) {
    Game g;
    // An offline output needs no sound device, and the commentary can still be set up and asked
    // for its settings.
    g.live->audio.emplace(zvk_game::audio::Audio::with(*g.vfs, zvk_audio::output::Output::offline(44100)));
    g.entries({zvk_game::fe::match_type_entry});
    // Match types 0, 4, 3 and 2 are the codes "H", "W", "E" and "P".
    for (const auto& [type, specials] : {std::pair{0u, true}, std::pair{4u, true}, std::pair{3u, false},
                                         std::pair{2u, false}}) {
        // The type has to be in the store before the tick that handles InitMatch, as the match
        // takes its code from there.
        g.live->flow.host.set_datastore_u32(g.live->flow.vm.memory, zvk_game::fe::match_type_entry, type);
        // No DeInitMatch comes between the rounds, so starting a match must replace the
        // commentary's setup by itself. Otherwise type 3 would still show the special lines of
        // type 4.
        g.post(ev::InitMatch{true});
        g.live->tick();
        ASSERT_TRUE(g.live->run);
        ASSERT_FALSE(g.live->run->challenge);
        const zvk_game::commentary::Commentary* commentary = g.live->audio->commentary();
        ASSERT_TRUE(commentary) << g.err.str();
        EXPECT_EQ(commentary->setup().specials, specials) << g.live->run->match_code;
    }
}

TEST(LiveCutscenes, WithoutASurfaceNothingPlaysAndNothingWaits) {
    Game g;
    // The title asks for the intro as it loads and hears in that frame
    // that it is over.
    for (int i = 0; i < 8 && g.stored(zvk_formats::flow::name_hash("TitleHeard")) != 2; ++i) g.live->tick();
    EXPECT_EQ(g.stored(zvk_formats::flow::name_hash("TitleHeard")), 2u);
    const std::uint64_t frame = g.live->frames;
    // A skip left over from earlier must be used up even when nothing plays, or it would cut short
    // the next cutscene that does.
    g.live->skip_cutscene = true;
    g.post(ev::PlayCutScene{0});
    g.live->tick();
    EXPECT_EQ(g.live->frames, frame + 1);
    EXPECT_FALSE(g.live->cutscene_on);
    EXPECT_FALSE(g.live->skip_cutscene);
    EXPECT_EQ(g.err.str().find("cutscene end: "), std::string::npos) << g.err.str();

    // A match's request is taken and let go, and the run goes on.
    g.post(ev::InitMatch{true});
    g.live->tick();
    ASSERT_TRUE(g.live->run);
    // Drop what the match itself may have queued, so that the sizes below count only the two
    // requests pushed here.
    g.live->run->queue.clear();
    g.live->run->queue.push_back({zvk_game::cutscene::anchor::None{}, "goal", std::string("a"), std::nullopt, 1});
    g.live->run->queue.push_back({zvk_game::cutscene::anchor::None{}, "cheer", std::nullopt, std::nullopt, 0});
    g.live->tick();
    ASSERT_TRUE(g.live->run);
    EXPECT_FALSE(g.live->cutscene_on);
    EXPECT_FALSE(g.live->run->cutscene_playing);
    // The frame must take at least one of the two requests. The three frames after it have to
    // clear the rest, since a request left in the queue would hold up play.
    EXPECT_LE(g.live->run->queue.size(), 1u);
    for (int i = 0; i < 3; ++i) g.live->tick();
    EXPECT_TRUE(g.live->run->queue.empty());

    // A run on another screen keeps its requests.
    g.live->run->same_screen = false;
    g.live->run->queue.push_back({zvk_game::cutscene::anchor::None{}, "goal", std::nullopt, std::nullopt, 0});
    g.live->tick();
    EXPECT_EQ(g.live->run->queue.size(), 1u);
}

}  // namespace

namespace {

zvk_game::play::WindowEvent key(SDL_Scancode code, bool pressed, bool repeat = false) {
    zvk_game::play::WindowEvent e;
    e.kind = zvk_game::play::WindowEvent::Kind::Key;
    e.key = code;
    e.pressed = pressed;
    e.repeat = repeat;
    return e;
}

TEST(LiveKeys, HeldWordsAndMovieSkips) {
    Game g;
    zvk_game::play::EventLoop loop;
    g.live->window_event(loop, key(SDL_SCANCODE_DOWN, true));
    EXPECT_TRUE(g.live->held[live::kWordDown]);
    // A movie starts with the key still down; presses only ask to skip it.
    g.post(ev::PlayMovie{"movies/cup.tgq", 1});
    g.live->tick();
    ASSERT_TRUE(g.live->playing);
    // Starting the movie wrote to the log. Emptying it here lets the check below compare the whole
    // text.
    g.err.str("");
    g.live->window_event(loop, key(SDL_SCANCODE_RETURN, true, true));
    EXPECT_FALSE(g.live->skip_movie) << "a repeat does not skip";
    g.live->window_event(loop, key(SDL_SCANCODE_RETURN, true));
    g.live->window_event(loop, key(SDL_SCANCODE_SPACE, true));
    EXPECT_TRUE(g.live->skip_movie);
    EXPECT_FALSE(g.live->held[live::kWordAccept]);
    EXPECT_EQ(g.err.str(), "key Enter\n") << "told once while a skip is pending";
    // The release during the movie still lets go.
    g.live->window_event(loop, key(SDL_SCANCODE_DOWN, false));
    EXPECT_FALSE(g.live->held[live::kWordDown]);
    // The screenshot key keeps its own meaning during a movie, where other presses only ask for a
    // skip.
    g.live->window_event(loop, key(SDL_SCANCODE_F12, true));
    EXPECT_TRUE(g.live->shot_wanted);
    EXPECT_FALSE(loop.exiting());
}

// Taps that begin and end between two ticks, as a slow frame gets them:
// each is one tick of its word, in order, the same word twice with a tick
// between; a repeat or a press during a cutscene is no tap.
TEST(LiveKeys, TapsWithinAFrameEachCountOnce) {
    Game g;
    zvk_game::play::EventLoop loop;
    // Press and release both come before the next tick, so the held flag is down again by then.
    // Only the queue of taps can still tell the tick about the press.
    const auto tap = [&](SDL_Scancode code, bool repeat = false) {
        g.live->window_event(loop, key(code, true, repeat));
        g.live->window_event(loop, key(code, false));
    };
    tap(SDL_SCANCODE_DOWN);
    tap(SDL_SCANCODE_DOWN);
    tap(SDL_SCANCODE_DOWN, true);
    tap(SDL_SCANCODE_RETURN);
    g.live->cutscene_on = true;
    tap(SDL_SCANCODE_UP);
    g.live->cutscene_on = false;
    EXPECT_FALSE(g.live->held[live::kWordDown]);
    const auto& input = g.live->flow.host.pads.input[0];
    // Of the three Downs the repeat is dropped. The two left need a tick at 0 between them, or the
    // menus would see one long press. Accept is another word and follows at once. Up was tapped
    // during the cutscene, so the last tick has nothing to show.
    const std::vector<std::pair<std::size_t, std::size_t>> ticks = {
        {live::kWordDown, 1}, {live::kWordDown, 0}, {live::kWordDown, 1}, {live::kWordAccept, 1}, {live::kWordUp, 0}};
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        g.live->tick();
        EXPECT_EQ(input[ticks[i].first], ticks[i].second) << "tick " << i;
        std::size_t down = 0;
        // Summing all the words shows that the expected one is the only one down, so two queued
        // taps never share a tick.
        for (std::size_t w = 0; w < 16; ++w) down += input[w];
        EXPECT_EQ(down, ticks[i].second) << "tick " << i;
    }
    // A long load's presses wait, but only so many.
    for (int i = 0; i < 40; ++i) tap(i % 2 ? SDL_SCANCODE_UP : SDL_SCANCODE_DOWN);
    // The five ticks above emptied the queue, so what is counted here comes from the 40 new taps
    // alone. The test fixes how many are kept, not which ones.
    EXPECT_EQ(g.live->taps.size(), live::Live::kMaxTaps);
}

TEST(LiveKeys, AMatchTakesKeysAndMouseButtons) {
    Game g;
    zvk_game::play::EventLoop loop;
    zvk_game::play::WindowEvent mouse;
    mouse.kind = zvk_game::play::WindowEvent::Kind::MouseButton;
    mouse.button = SDL_BUTTON_LEFT;
    mouse.pressed = true;
    g.live->window_event(loop, mouse);  // no match: nothing to take it
    g.post(ev::InitMatch{true});
    g.live->tick();
    ASSERT_TRUE(g.live->run);
    // This refers into the run, so it is good only as long as no tick ends or replaces that run.
    // No tick follows in this test.
    const auto& controls = g.live->run->controls[0];
    g.live->window_event(loop, mouse);
    // The left button counts as id 11 among the match's controls. A press puts it in both sets,
    // and the release must take it out of the held one.
    EXPECT_TRUE(controls.held.contains(11));
    EXPECT_TRUE(controls.pressed.contains(11));
    mouse.pressed = false;
    g.live->window_event(loop, mouse);
    EXPECT_FALSE(controls.held.contains(11));
    const auto down = *zvk_game::controls::key_id(SDL_SCANCODE_DOWN);
    g.live->window_event(loop, key(SDL_SCANCODE_DOWN, true));
    EXPECT_TRUE(controls.held.contains(down));
    // Let go during a cutscene: the match hears the release too.
    g.live->cutscene_on = true;
    g.live->window_event(loop, key(SDL_SCANCODE_DOWN, false));
    EXPECT_FALSE(controls.held.contains(down));
    EXPECT_FALSE(g.live->held[live::kWordDown]);
}

TEST(LiveKeys, ACutsceneTakesPressesAndLetsReleasesThrough) {
    Game g;
    zvk_game::play::EventLoop loop;
    g.live->window_event(loop, key(SDL_SCANCODE_LEFT, true));
    g.live->cutscene_on = true;
    g.live->window_event(loop, key(SDL_SCANCODE_RIGHT, true));
    EXPECT_TRUE(g.live->skip_cutscene);
    EXPECT_FALSE(g.live->held[live::kWordRight]);
    // Left went down before the cutscene began. If the cutscene kept this release to itself, the
    // word would stay held in the menus afterwards.
    g.live->window_event(loop, key(SDL_SCANCODE_LEFT, false));
    g.live->cutscene_on = false;
    EXPECT_FALSE(g.live->held[live::kWordLeft]);
}

}  // namespace

namespace {

// Walks the synthetic front end by its menu words: one press, then frames
// until `node` is entered (at most 100).
bool press_until(Game& g, std::size_t word, std::string_view node) {
    g.live->pending_word = word;
    for (int i = 0; i < 100; ++i) {
        g.live->tick();
        const auto names = g.entered();
        // Only the latest screen is compared, so `node` must not be the one already showing, or
        // the first frame would count as success.
        if (!names.empty() && names.back() == node) return true;
    }
    return false;
}

// For presses that need not enter a screen. The word is down in the first frame and up in the
// other nine, so the same word pressed again counts as a new press.
void press(Game& g, std::size_t word) {
    g.live->pending_word = word;
    for (int i = 0; i < 10; ++i) g.live->tick();
}

TEST(LiveWalk, TheExhibitionShowsTheCupMovieAndItsSecondEntryPlaysTheMatchOnItsScreen) {
    Game g;
    for (int i = 0; i < 3; ++i) g.live->tick();
    ASSERT_TRUE(press_until(g, live::kWordAccept, "Menu")) << g.err.str();
    ASSERT_TRUE(press_until(g, live::kWordAccept, "Exhibition")) << g.err.str();
    ASSERT_TRUE(g.live->playing) << g.err.str();
    EXPECT_EQ(g.live->playing->name, "movies/cup.tgq");
    EXPECT_TRUE(g.live->playing->skippable);
    EXPECT_FALSE(g.live->run);
    press(g, live::kWordDown);
    press(g, live::kWordAccept);
    ASSERT_TRUE(g.live->run) << g.err.str();
    // The teams are the other way round from a match started by a bare InitMatch, which shows that
    // the choice made on the screen reached the match.
    EXPECT_EQ(g.live->run->spec.teams, (std::array<std::string, 2>{"france", "england"}));
    EXPECT_EQ(g.entered().back(), "Match");
    // The run remembers the screen it began on, which is how it can tell later that this screen
    // has been left.
    EXPECT_EQ(g.live->run->screen_at_start, g.live->flow.manager.current);
    // The match over, its screen is left by result 1: back to the menu.
    zvk_game::fematch::leave_screen(g.live->flow);
    for (int i = 0; i < 20; ++i) g.live->tick();
    EXPECT_EQ(g.entered(), (std::vector<std::string>{"Title", "Menu", "Exhibition", "Match", "Menu"})) << g.err.str();
    // Leaving the match's screen ends the run, so its restart fade no
    // longer darkens the menu.
    EXPECT_FALSE(g.live->run);
}

// With the packs of "fe-packs.ron" on, the exhibition's cup movie is the
// front-end pack's HD one (the walk above, without packs, the disc's).
TEST(LiveWalk, WithThePacksTheCupMovieIsInHd) {
    Game g;
    const auto written = zvk_testing::game_data::write_pack_movie(g.dir.path());
    ASSERT_TRUE(written) << written.error();
    // An error has already failed the test above. False means that the movie could not be made
    // without ffmpeg, which is a failure on CI but only a skip on a developer's machine.
    if (!*written) {
        if (std::getenv("CI")) GTEST_FAIL() << "ffmpeg is not installed";
        GTEST_SKIP() << "no ffmpeg";
    }
    auto profile = zvk_packs::Profile::read(g.dir.path() / "fe-packs.ron");
    ASSERT_TRUE(profile);
    // The directories must be in place before the walk, because the movie's source is chosen when
    // Exhibition asks for it.
    g.live->movie_dirs = zvk_packs::Stack::from_profile(std::move(*profile), g.dir.path() / "fe-packs.ron").movie_dirs();
    for (int i = 0; i < 3; ++i) g.live->tick();
    ASSERT_TRUE(press_until(g, live::kWordAccept, "Menu")) << g.err.str();
    ASSERT_TRUE(press_until(g, live::kWordAccept, "Exhibition")) << g.err.str();
    ASSERT_TRUE(g.live->playing) << g.err.str();
    EXPECT_TRUE(std::holds_alternative<zvk_video::HdMovie>(g.live->playing->source));
    const auto movie = g.dir.path() / "packs/test.frontend/movies/cup.mp4";
    EXPECT_NE(g.err.str().find("playing movies/cup.tgq: " + movie.string() +
                               " through OpenH264 at 1280x720 (10.0 s, any key skips)\n"),
              std::string::npos)
        << g.err.str();
    EXPECT_EQ(g.err.str().find("movie movies/cup.tgq: sound: "), std::string::npos) << g.err.str();
}

TEST(LiveWalk, TheOptionsReadTheLevelsAndChangeTheDisplayAndTheMusic) {
    Game g;
    g.live->flow.host.display_modes = {{640, 480, 32}, {800, 600, 32}};
    for (int i = 0; i < 3; ++i) g.live->tick();
    ASSERT_TRUE(press_until(g, live::kWordAccept, "Menu")) << g.err.str();
    // Set before the screen opens, and different from the 0.5 chosen later, so the entry can hold
    // 0.25 only if the screen asked for the current levels.
    g.live->volumes.music = 0.25f;
    press(g, live::kWordDown);
    press(g, live::kWordDown);
    ASSERT_TRUE(press_until(g, live::kWordAccept, "Options")) << g.err.str();
    for (int i = 0; i < 5; ++i) g.live->tick();
    EXPECT_EQ(g.stored(opt::kMusicEntry), std::bit_cast<std::uint32_t>(0.25f)) << "the screen asked for the levels";
    EXPECT_FALSE(std::filesystem::exists(g.settings()));
    // This one press changes both the display and the music, and both must reach the file. Until
    // here the screen had only read the levels, so no file existed.
    press(g, live::kWordAccept);
    EXPECT_EQ(g.live->volumes.music, 0.5f);
    EXPECT_EQ(g.saved().sound.music, 0.5f);
    EXPECT_EQ(g.live->size, (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
    EXPECT_EQ(g.saved().display.width, 640u);
}

}  // namespace
