/*
 * Checks which modes are listed, in what order, and what picking one asks of the window.
 * FakeWindow returns preset monitors and records the calls it gets, so the listing and apply tests
 * run without SDL. The last test repeats apply on a real SDL window under the dummy driver.
 * both_depths spells out expected lists from sizes given in sorted order.
 */
#include "zvk_game/display/modes.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include "testing/scoped_env.hpp"
#include "zvk_game/display/sdl_window.hpp"

namespace zvk_game::display {
// GoogleTest finds PrintTo through the argument's namespace, so it stands in zvk_game::display;
// failed comparisons then show a mode as 640x480@32.
void PrintTo(const DisplayMode& m, std::ostream* os) { *os << m.width << 'x' << m.height << '@' << m.depth; }
}  // namespace zvk_game::display

namespace {

namespace display = zvk_game::display;
using display::DisplayMode;
using display::Fullscreen;
using display::Monitor;
using display::VideoMode;
using zvk_settings::WindowMode;
using Size = std::pair<std::uint32_t, std::uint32_t>;

// Left unset, current and primary stand for a window without a monitor. switches and requests keep
// the calls in order for comparison.
struct FakeWindow final : display::Window {
    std::optional<Monitor> current, primary;
    std::vector<Fullscreen> switches;
    std::vector<Size> requests;
    std::optional<Monitor> current_monitor() const override { return current; }
    std::optional<Monitor> primary_monitor() const override { return primary; }
    void set_fullscreen(const Fullscreen& f) override { switches.push_back(f); }
    void request_inner_size(std::uint32_t w, std::uint32_t h) override { requests.emplace_back(w, h); }
};

// Depth, rate and format are the same for all modes, as the listing looks at sizes alone.
Monitor monitor_of(int display, std::vector<Size> sizes) {
    Monitor m{display, {}};
    for (const auto& [w, h] : sizes) m.modes.push_back({w, h, 32, 60000, 1});
    return m;
}

// Keeps the order it is given and removes nothing, so a wrong order or a duplicate in the tested
// list shows.
std::vector<DisplayMode> both_depths(const std::vector<Size>& sizes) {
    std::vector<DisplayMode> out;
    for (const auto& [w, h] : sizes) {
        out.push_back({w, h, 32});
        out.push_back({w, h, 16});
    }
    return out;
}

TEST(DisplayModes, WindowedAddsTheStandardSizesThatFitTheLargestMode) {
    FakeWindow w;
    // 1920 x 1080 is in twice to test the removal of duplicates, and 720 x 400 has to be sorted in
    // between standard sizes. 1600 x 1200 stays out because 1200 exceeds 1080.
    w.current = monitor_of(3, {{1920, 1080}, {1280, 1024}, {1920, 1080}, {720, 400}});
    w.primary = monitor_of(0, {{4096, 2160}});  // not asked while there is a current monitor
    EXPECT_EQ(display::modes(w, WindowMode::Windowed, 1280, 720),
              both_depths({{640, 480}, {720, 400}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 720}, {1280, 1024},
                           {1920, 1080}}));
    // Borderless and full screen: the monitor's sizes and the window's own, listed once.
    for (const WindowMode mode : {WindowMode::Borderless, WindowMode::Fullscreen})
        EXPECT_EQ(display::modes(w, mode, 1920, 1080), both_depths({{720, 400}, {1280, 1024}, {1920, 1080}}));
}

TEST(DisplayModes, TheLargestSizeIsTheGreatestAreaTheLaterOfEquals) {
    FakeWindow w;
    // 1200 x 800 and 800 x 1200 share an area: the later one decides which standard sizes fit.
    w.primary = monitor_of(0, {{1200, 800}, {800, 1200}});
    // With 800 x 1200 as the limit, 1024 x 768 is too wide.
    EXPECT_EQ(display::modes(w, WindowMode::Windowed, 320, 240),
              both_depths({{320, 240}, {640, 480}, {800, 600}, {800, 1200}, {1200, 800}}));
    w.primary = monitor_of(0, {{800, 1200}, {1200, 800}});
    // With 1200 x 800 as the limit, 1024 x 768 fits, while 1152 x 864 is too high by 64.
    EXPECT_EQ(display::modes(w, WindowMode::Windowed, 320, 240),
              both_depths({{320, 240}, {640, 480}, {800, 600}, {800, 1200}, {1024, 768}, {1200, 800}}));
}

TEST(DisplayModes, NoMonitorOrNoModesStillListTheWindowsSize) {
    FakeWindow none;
    // The window's own 1024 x 768 is the limit here, so the standard sizes end with it.
    EXPECT_EQ(display::modes(none, WindowMode::Windowed, 1024, 768),
              both_depths({{640, 480}, {800, 600}, {1024, 768}}));
    EXPECT_EQ(display::modes(none, WindowMode::Borderless, 1024, 768), both_depths({{1024, 768}}));
    FakeWindow empty;
    empty.current = Monitor{1, {}};
    EXPECT_EQ(display::modes(empty, WindowMode::Windowed, 800, 600), both_depths({{640, 480}, {800, 600}}));
}

TEST(DisplayModes, HeadlessListsTheStandardSizesAndTheRenderSize) {
    const std::vector<Size> standard = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1600, 1200}};
    std::vector<Size> big = standard;
    big.emplace_back(2048, 1536);
    EXPECT_EQ(display::headless_modes(2048, 1536), both_depths(big));
    EXPECT_EQ(display::headless_modes(800, 600), both_depths(standard));
    EXPECT_EQ(display::headless_modes(800, 600).size(), 10u);
    // Sizes sort to 640 x 480, 700 x 500, 800 x 600 and so on; with two depths each, 700 x 500 at
    // depth 32 lands on index 2.
    EXPECT_EQ(display::headless_modes(700, 500)[2], (DisplayMode{700, 500, 32}));
}

TEST(DisplayModes, ApplyByWindowMode) {
    // Of the two 75 Hz modes the 32-bit one is listed before the 16-bit one, so being last isn't
    // enough to win.
    Monitor m{5, {{1024, 768, 32, 60000, 1}, {1024, 768, 32, 75000, 2}, {1024, 768, 16, 75000, 3}}};
    FakeWindow w;
    w.current = m;
    display::apply(w, 1024, 768, WindowMode::Fullscreen);
    display::apply(w, 1280, 720, WindowMode::Fullscreen);
    display::apply(w, 1024, 768, WindowMode::Borderless);
    // Two entries for three calls: 1280 x 720 has no mode and became borderless, and the
    // Borderless call switched nothing.
    EXPECT_EQ(w.switches, (std::vector<Fullscreen>{
                              {Fullscreen::Kind::Exclusive, 5, VideoMode{1024, 768, 32, 75000, 2}},
                              {Fullscreen::Kind::Borderless, 5, std::nullopt},
                          }));
    EXPECT_TRUE(w.requests.empty());
    display::apply(w, 1280, 720, WindowMode::Windowed);
    EXPECT_EQ(w.requests, (std::vector<Size>{{1280, 720}}));
    // Resizing in windowed mode must not touch full screen: the count is still 2.
    EXPECT_EQ(w.switches.size(), 2u);

    // The primary monitor without a current one; the window layer's choice without either.
    FakeWindow primary_only;
    primary_only.primary = m;
    display::apply(primary_only, 1024, 768, WindowMode::Fullscreen);
    EXPECT_EQ(primary_only.switches.at(0).display, 5);
    EXPECT_EQ(primary_only.switches.at(0).kind, Fullscreen::Kind::Exclusive);
    FakeWindow none;
    display::apply(none, 1024, 768, WindowMode::Fullscreen);
    EXPECT_EQ(none.switches, (std::vector<Fullscreen>{{Fullscreen::Kind::Borderless, std::nullopt, std::nullopt}}));
}

// SDL's window-free video driver: one display, windows without a screen.
TEST(SdlDisplay, SwitchesAndResizesAMadeWindow) {
    zvk_testing::ScopedEnv env;
    env.set("SDL_VIDEODRIVER", "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* made = SDL_CreateWindow("t", 0, 0, 320, 200, 0);
    ASSERT_NE(made, nullptr) << SDL_GetError();
    display::SdlDisplay window(made);
    const auto current = window.current_monitor();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->display, 0);
    ASSERT_FALSE(current->modes.empty());
    EXPECT_EQ(window.primary_monitor()->modes, current->modes);

    window.request_inner_size(640, 480);
    int w = 0, h = 0;
    SDL_GetWindowSize(made, &w, &h);
    EXPECT_EQ(Size(w, h), Size(640, 480));

    // A mode the display lists, so apply finds an exact match and goes exclusive.
    const VideoMode mode = current->modes.front();
    display::apply(window, mode.width, mode.height, WindowMode::Fullscreen);
    EXPECT_EQ(SDL_GetWindowFlags(made) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN);
    // A size the display isn't expected to list, which leads to borderless.
    display::apply(window, 1, 1, WindowMode::Fullscreen);
    EXPECT_EQ(SDL_GetWindowFlags(made) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
    window.set_fullscreen({});
    EXPECT_EQ(SDL_GetWindowFlags(made) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    SDL_DestroyWindow(made);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
