// The play command on a synthetic match without a window or a GPU: team
// folders, the set-up, the fade around the match's steps, and the match
// window's handling of keys, pads and ticks.

#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "testing/game_data/game_data.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/play/clock.hpp"
#include "zvk_game/play/controls.hpp"
#include "zvk_game/play/fade.hpp"
#include "zvk_game/play/input.hpp"
#include "zvk_game/play/play.hpp"
#include "zvk_game/play/setup.hpp"
#include "zvk_game/play/surface.hpp"
#include "zvk_game/play/tick.hpp"
#include "zvk_game/sim/setup.hpp"
#include "zvk_vrell/keys.hpp"

namespace zvk_game::play {
namespace {

using namespace std::chrono_literals;
using zvk_sim::world::Event;
using zvk_sim::world::EventKind;

// ---- Team folders and the set-up ----

TEST(TeamFolder, FindsTheFolderOfAnyLetterCaseInTheDataCase) {
    zvk_testing::TempDir dir;
    dir.write("teams/England/flyer.fpm", "m");
    dir.write("teams/FRANCE/a/b.FPM", "m");
    dir.write("teams/Spain/readme.txt", "t");
    dir.write("teams/Engl/x.fsh", "t");
    auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    EXPECT_EQ(team_folder(*vfs, "england"), "England");
    EXPECT_EQ(team_folder(*vfs, "ENGLAND"), "England");
    EXPECT_EQ(team_folder(*vfs, "France"), "FRANCE");
    // A model file decides: a folder of other files stands for no team,
    // and a word is a whole folder name, not its beginning.
    EXPECT_EQ(team_folder(*vfs, "Spain"), std::nullopt);
    EXPECT_EQ(team_folder(*vfs, "Engl"), std::nullopt);
    EXPECT_EQ(team_folder(*vfs, "Nope"), std::nullopt);
}

Event event(EventKind kind, std::uint32_t tick) {
    Event e;
    e.kind = kind;
    e.tick = tick;
    return e;
}

// The synthetic match of the game data, England against France.
class SyntheticMatch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data = new zvk_testing::TempDir;
        ASSERT_TRUE(zvk_testing::game_data::write_all(data->path()));
    }
    static void TearDownTestSuite() {
        delete data;
        data = nullptr;
    }
    void SetUp() override {
        env.set("ZVK_LIBRARY", (dir.path() / "library").string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_MOMENTUM", std::nullopt);
        env.set("ZVK_SEEKER_GAME", std::nullopt);
        auto opened = zvk_assets::vfs::Vfs::open(data->path());
        ASSERT_TRUE(opened) << opened.error().text();
        vfs.emplace(std::move(*opened));
        setup = Setup::create(args, *vfs, {"England", "France"}, "england");
    }
    zvk_sim::world::Match start(bool human) const {
        zvk_sim::world::Match match = setup.spec.start(*vfs, 1).value();
        prepare(match, {human, false});
        return match;
    }

    static inline zvk_testing::TempDir* data = nullptr;
    zvk_testing::TempDir dir;
    zvk_testing::ScopedEnv env;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    Args args;
    play::Setup setup;
};

TEST_F(SyntheticMatch, SetupOfTheCommand) {
    const auto& s = setup.spec;
    EXPECT_EQ(s.debug(),
              "MatchSpec { stadium: \"england\", hoops: \"hoopnorm\", teams: [\"England\", \"France\"], skill: 1, "
              "music: \"Intl\", sounds: None, desc: \"skyhp\" }");
    EXPECT_EQ(setup.look, zvk_settings::Look::Remastered);
    const zvk_sim::world::Match match = start(false);
    EXPECT_EQ(match.power_bar.unlocked, (std::array<bool, 4>{true, true, true, false}));
    EXPECT_EQ(result_line(setup, match), "Skyhoop World Cup: England 0 - 0 France");
}

// The race takes each Seeker's pilot from its team when it starts: the
// player's team must be human by then, or the Seeker pad is never read.
TEST_F(SyntheticMatch, ThePlayerFliesTheirSeekerInASeekerGame) {
    env.set("ZVK_SEEKER_GAME", "1");
    const zvk_sim::world::Match played = start(true);
    ASSERT_TRUE(played.race);
    EXPECT_FALSE(played.race->seekers[0].ai);
    EXPECT_TRUE(played.race->seekers[1].ai);
    const zvk_sim::world::Match watched = start(false);
    ASSERT_TRUE(watched.race);
    EXPECT_TRUE(watched.race->seekers[0].ai);
}

TEST_F(SyntheticMatch, TheMatchStepsWhileDarkThenFreezesForTheFadeIn) {
    zvk_sim::world::Match match = start(false);
    Fade fade;
    for (int i = 0; i < 5; ++i) step_match(match, fade, nullptr);
    // A plain goal in the list, then 18 ticks of fading with the match on.
    match.events.push_back(event(EventKind::Goal, match.tick));
    std::uint32_t ticks = match.tick;
    for (std::uint32_t i = 0; i < fade_out_ticks; ++i) {
        const Stepped s = step_match(match, fade, nullptr);
        EXPECT_TRUE(s.stepped);
        EXPECT_FALSE(s.whistle);
    }
    EXPECT_EQ(match.tick, ticks + fade_out_ticks);
    EXPECT_EQ(fade.word, Fade::Dark);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(step_match(match, fade, nullptr).stepped);

    // The kick-off: the tick that reads it starts the fade-in with the
    // whistle, and the match stands still until the fade-in is over.
    match.events.push_back(event(EventKind::Restart, match.tick));
    ticks = match.tick;
    int whistles = 0;
    const Stepped reading = step_match(match, fade, nullptr);
    whistles += reading.whistle;
    EXPECT_EQ(fade.word, Fade::FadingIn);
    for (std::uint32_t i = 0; i < fade_in_ticks; ++i) {
        const Stepped s = step_match(match, fade, nullptr);
        EXPECT_FALSE(s.stepped) << i;
        whistles += s.whistle;
    }
    EXPECT_EQ(whistles, 1);
    EXPECT_EQ(fade.word, Fade::None);
    EXPECT_EQ(match.tick, ticks + 1) << "only the tick that read the kick-off stepped";
    EXPECT_TRUE(step_match(match, fade, nullptr).stepped);
}

// ---- The window's handler on a synthetic match, without a window ----

// One pad that holds its buttons as told; pressing seats it as player 1.
struct OnePad final : gamepad::Layer {
    std::set<gamepad::Button> buttons;
    std::deque<gamepad::Event> events;
    std::array<float, 6> axes{};
    std::vector<gamepad::PadInfo> pads() override { return {info(1).value()}; }
    std::optional<gamepad::PadInfo> info(gamepad::PadId id) override {
        gamepad::PadInfo pad;
        pad.id = id;
        pad.name = "Pad";
        pad.connected = true;
        return pad;
    }
    std::optional<gamepad::Event> next_event() override {
        if (events.empty()) return std::nullopt;
        gamepad::Event e = events.front();
        events.pop_front();
        return e;
    }
    bool held(gamepad::PadId, gamepad::Button b) override { return buttons.count(b) > 0; }
    float axis(gamepad::PadId, gamepad::Axis a) override { return axes[static_cast<std::size_t>(a)]; }
    void press(gamepad::Button b) {
        buttons.insert(b);
        gamepad::Event e;
        e.pad = 1;
        e.kind = gamepad::EventKind::Pressed;
        e.button = b;
        events.push_back(e);
    }
};

class Handling : public SyntheticMatch {
protected:
    // A handler with the test's clock and the given pad layer (none: no pads).
    std::unique_ptr<Play> handler(zvk_sim::world::Match match, OnePad* pad = nullptr) {
        auto layer = pad ? zvk_core::Result<std::unique_ptr<gamepad::Layer>, std::string>(
                               std::unique_ptr<gamepad::Layer>(pad))
                         : zvk_core::Result<std::unique_ptr<gamepad::Layer>, std::string>(
                               tl::make_unexpected(std::string("none here")));
        ::testing::internal::CaptureStderr();
        auto play = std::make_unique<Play>(args, *vfs, setup, std::move(match),
                                           gamepad::Gamepads::with_layer(std::move(layer)), [this] { return now; });
        ::testing::internal::GetCapturedStderr();
        return play;
    }
    static WindowEvent key(SDL_Scancode code, bool pressed, bool repeat = false) {
        WindowEvent e;
        e.kind = WindowEvent::Kind::Key;
        e.key = code;
        e.pressed = pressed;
        e.repeat = repeat;
        return e;
    }
    Clock::time_point now{};
    EventLoop loop;
};

// The kick-off runs the players to their places whatever the pad says, so
// the key is pressed once the toss is caught. How far the player runs is
// the simulation's (a defender's chase pulls towards the ball as well).
TEST_F(Handling, ArrowUpMovesTeam0sActivePlayer) {
    const auto place_after = [&](bool arrow) {
        auto play = handler(start(true));
        for (int i = 0; i < 24 * 20 && play->match.kick_off && !play->match.last_team; ++i) play->tick();
        EXPECT_FALSE(play->match.kick_off && !play->match.last_team) << "the kick-off never ended";
        if (arrow) play->window_event(loop, key(SDL_SCANCODE_UP, true));
        for (int i = 0; i < 24; ++i) play->tick();
        const auto& team = play->match.teams[0];
        // Team 0's camera looks along -x: up on the stick runs that way.
        const zvk_sim::Vec3 stick = arrow ? zvk_sim::Vec3{-1, 0, 0} : zvk_sim::Vec3{0, 0, 0};
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(team.input.stick[k], stick[k], 1e-6) << k;
        EXPECT_TRUE(team.active);
        return play->match.players[team.active.value_or(0)].pos;
    };
    const zvk_sim::Vec3 still = place_after(false);
    const zvk_sim::Vec3 moved = place_after(true);
    EXPECT_LT(moved[0] - still[0], -0.2) << "ArrowUp moved the active player along -x";
}

TEST_F(Handling, WithWatchNoKeyOrPadChangesTeam0sInput) {
    auto* pad = new OnePad;
    auto play = handler(start(false), pad);
    ::testing::internal::CaptureStderr();
    pad->press(gamepad::Button::South);
    play->gamepads.poll();
    play->window_event(loop, key(SDL_SCANCODE_UP, true));
    play->window_event(loop, key(SDL_SCANCODE_KP_5, true));
    const zvk_sim::human::Input before = play->match.teams[0].input;
    for (int i = 0; i < 6; ++i) play->tick();
    EXPECT_EQ(play->match.teams[0].input, before);
    EXPECT_EQ(play->match.teams[0].boost_hold, 0);
    ::testing::internal::GetCapturedStderr();

    // The same keys do reach a human team.
    auto human = handler(start(true));
    human->window_event(loop, key(SDL_SCANCODE_UP, true));
    human->window_event(loop, key(SDL_SCANCODE_KP_4, true));
    human->tick();
    human->tick();
    EXPECT_NE(human->match.teams[0].input, zvk_sim::human::Input{});
    EXPECT_EQ(human->match.teams[0].boost_hold, 2);
    human->window_event(loop, key(SDL_SCANCODE_KP_4, false));
    human->tick();
    EXPECT_EQ(human->match.teams[0].boost_hold, -2);
}

// The combo buttons (slot 18 and 19) reach team 0 only while the match
// switches combos on.
TEST_F(Handling, TheComboSlotReachesTheInputOnlyWithTheMatchsComboSwitch) {
    std::optional<SDL_Scancode> combo_key;
    for (std::uint32_t word : zvk_vrell::keys::default_table) {
        if (word == 0xF0F0F0F0 || word == 0xFFFFFFFF) break;
        if ((word & 0xFFFF) != 18) continue;
        for (int code = 0; code < SDL_NUM_SCANCODES && !combo_key; ++code)
            if (controls::key_id(static_cast<SDL_Scancode>(code)) == word >> 16)
                combo_key = static_cast<SDL_Scancode>(code);
        if (combo_key) break;
    }
    ASSERT_TRUE(combo_key) << "no key of the default table holds slot 18";
    for (const bool on : {false, true}) {
        zvk_sim::world::Match match = start(true);
        match.combos_on = on;
        auto play = handler(std::move(match));
        play->window_event(loop, key(*combo_key, true));
        play->tick();
        EXPECT_EQ(play->match.teams[0].input.combo_left_held, on);
        EXPECT_EQ(play->match.teams[0].input.combo_left_pressed, on);
    }
}

TEST_F(Handling, KeysMouseCloseAndTitle) {
    auto play = handler(start(true));
    EXPECT_EQ(play->title(), "Skyhoop World Cup: England 0 - 0 France");

    play->window_event(loop, key(SDL_SCANCODE_P, true));
    EXPECT_TRUE(play->paused);
    play->window_event(loop, key(SDL_SCANCODE_P, true, true));
    EXPECT_TRUE(play->paused) << "a repeat does not toggle";
    play->window_event(loop, key(SDL_SCANCODE_P, false));
    play->window_event(loop, key(SDL_SCANCODE_P, true));
    EXPECT_FALSE(play->paused);

    play->window_event(loop, key(SDL_SCANCODE_F12, true));
    EXPECT_TRUE(play->screenshot_requested);
    play->window_event(loop, key(SDL_SCANCODE_UNKNOWN, true));
    play->window_event(loop, key(SDL_SCANCODE_CAPSLOCK, true));
    play->window_event(loop, key(SDL_SCANCODE_J, true));
    EXPECT_EQ(play->controls.held, (std::set<std::uint32_t>{*controls::key_id(SDL_SCANCODE_J)}));
    WindowEvent button{WindowEvent::Kind::MouseButton};
    button.button = SDL_BUTTON_RIGHT;
    button.pressed = true;
    play->window_event(loop, button);
    button.button = SDL_BUTTON_X1;
    play->window_event(loop, button);
    EXPECT_EQ(play->controls.held, (std::set<std::uint32_t>{*controls::key_id(SDL_SCANCODE_J), controls::kMouseRight}));

    // Without a scene a resize changes nothing and the clock runs no tick.
    WindowEvent resized{WindowEvent::Kind::Resized};
    resized.width = 10;
    play->window_event(loop, resized);
    play->paused = false;
    now += 1s;
    play->advance();
    EXPECT_EQ(play->match.tick, 0u);
    EXPECT_EQ(play->clock.accumulator, 1s);
    EXPECT_FALSE(loop.exiting());

    play->window_event(loop, key(SDL_SCANCODE_ESCAPE, false));
    EXPECT_FALSE(loop.exiting()) << "Escape released";
    play->window_event(loop, key(SDL_SCANCODE_ESCAPE, true));
    EXPECT_TRUE(loop.exiting());
    EventLoop other;
    play->window_event(other, WindowEvent{WindowEvent::Kind::CloseRequested});
    EXPECT_TRUE(other.exiting());
}

TEST_F(Handling, TheStartButtonTogglesPauseOnItsPressAndTheDeadlineEndsTheLoop) {
    auto* pad = new OnePad;
    auto play = handler(start(true), pad);
    ::testing::internal::CaptureStderr();
    pad->press(gamepad::Button::Start);
    play->advance();
    EXPECT_TRUE(play->paused);
    play->advance();
    EXPECT_TRUE(play->paused) << "still held";
    pad->buttons.clear();
    play->advance();
    pad->press(gamepad::Button::Start);
    play->advance();
    EXPECT_FALSE(play->paused);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "gamepad Pad is player 1\n");

    play->deadline = now + 3s;
    now += 2s;
    play->window_event(loop, WindowEvent{WindowEvent::Kind::RedrawRequested});
    EXPECT_FALSE(loop.exiting());
    now += 1s;
    ::testing::internal::CaptureStderr();
    play->window_event(loop, WindowEvent{WindowEvent::Kind::RedrawRequested});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Skyhoop World Cup: England 0 - 0 France\n");
    EXPECT_TRUE(loop.exiting());
}

}  // namespace
}  // namespace zvk_game::play
