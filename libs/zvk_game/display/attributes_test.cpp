/*
 * Checks the window description against made-up monitor lists, then feeds descriptions to SDL. The
 * first tests need no display: they compare the chosen monitor, mode and log text for given sizes,
 * and look at the icon's pixels. The SdlWindow fixture runs SDL's dummy video driver around its
 * test, which reads the monitors, builds attributes and creates a window for three window modes.
 */
#include "zvk_game/display/attributes.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <sstream>

#include "testing/scoped_env.hpp"
#include "zvk_game/display/sdl_window.hpp"

namespace {

using zvk_game::display::attributes;
using zvk_game::display::Fullscreen;
using zvk_game::display::Monitor;
using zvk_game::display::Monitors;
using zvk_game::display::VideoMode;
using zvk_settings::WindowMode;

// Two monitors; the second is the primary one and has the modes.
Monitors two_monitors() {
    // The display numbers 4 and 7 differ from the list positions 0 and 1, so a test can tell
    // whether a result holds the monitor's own number or its index.
    Monitors m;
    m.available.push_back(Monitor{4, {{1024, 768, 32, 60000, 1}}});
    // The 1024 x 768 modes differ in rate and depth, the 800 x 600 ones in nothing but the last
    // field. That field, the format, is unique within this monitor and shows which mode was
    // picked.
    m.available.push_back(Monitor{7,
                                  {{1920, 1080, 32, 60000, 1},
                                   {1024, 768, 32, 60000, 2},
                                   {1024, 768, 24, 75000, 3},
                                   {1024, 768, 32, 75000, 4},
                                   {1024, 768, 16, 59940, 5},
                                   {800, 600, 32, 75000, 6},
                                   {800, 600, 32, 75000, 7}}});
    m.primary = 1;
    return m;
}

TEST(WindowAttributes, WindowedAndBorderlessTakeTheTitleSizeAndIcon) {
    std::ostringstream log;
    const auto windowed = attributes(two_monitors(), "Skyhoop World Cup: front end", 1280, 720, WindowMode::Windowed, log);
    EXPECT_EQ(windowed.title, "Skyhoop World Cup: front end");
    EXPECT_EQ(windowed.width, 1280u);
    EXPECT_EQ(windowed.height, 720u);
    EXPECT_EQ(windowed.fullscreen, Fullscreen{});
    ASSERT_TRUE(windowed.icon);
    EXPECT_EQ(windowed.icon->width, 512u);
    EXPECT_EQ(windowed.icon->height, 512u);
    EXPECT_EQ(windowed.icon->rgba.size(), 512u * 512u * 4u);

    // The primary monitor, else the first, else the window layer's choice.
    Monitors no_primary = two_monitors();
    no_primary.primary.reset();
    const std::vector<std::pair<Monitors, std::optional<int>>> cases = {
        {two_monitors(), 7}, {no_primary, 4}, {Monitors{}, std::nullopt}};
    for (const auto& [monitors, display] : cases) {
        const auto borderless = attributes(monitors, "t", 1280, 720, WindowMode::Borderless, log);
        EXPECT_EQ(borderless.fullscreen, (Fullscreen{Fullscreen::Kind::Borderless, display, std::nullopt}));
    }
    // Neither mode has anything to fall back from, so nothing may be logged.
    EXPECT_EQ(log.str(), "");
}

TEST(WindowAttributes, FullScreenTakesTheBestModeOfExactlyTheSize) {
    std::ostringstream log;
    // 75 Hz over 60; of the 75 Hz modes the deeper one.
    const auto big = attributes(two_monitors(), "t", 1024, 768, WindowMode::Fullscreen, log);
    EXPECT_EQ(big.fullscreen,
              (Fullscreen{Fullscreen::Kind::Exclusive, 7, VideoMode{1024, 768, 32, 75000, 4}}));
    // Equal in both: the one listed last.
    const auto small = attributes(two_monitors(), "t", 800, 600, WindowMode::Fullscreen, log);
    EXPECT_EQ(small.fullscreen.mode, (VideoMode{800, 600, 32, 75000, 7}));
    EXPECT_EQ(log.str(), "");
}

TEST(WindowAttributes, FullScreenWithoutThatSizeIsBorderlessAndSaysSo) {
    Monitors no_primary = two_monitors();
    no_primary.primary.reset();  // the first monitor has no 1920 x 1080
    // Without a primary, display 4 is chosen although display 7 has the size: the search stays on
    // the chosen monitor.
    const std::vector<std::pair<Monitors, std::optional<int>>> cases = {
        {no_primary, 4}, {Monitors{}, std::nullopt}};
    for (const auto& [monitors, display] : cases) {
        std::ostringstream log;
        const auto out = attributes(monitors, "t", 1920, 1080, WindowMode::Fullscreen, log);
        EXPECT_EQ(out.fullscreen, (Fullscreen{Fullscreen::Kind::Borderless, display, std::nullopt}));
        EXPECT_EQ(log.str(), "no 1920x1080 mode on the monitor: borderless instead\n");
    }
}

TEST(WindowAttributes, IconIsOpaqueWhereItDrawsAndClearAround) {
    const auto icon = zvk_game::display::icon();
    ASSERT_TRUE(icon);
    const auto alpha = [&](std::uint32_t x, std::uint32_t y) { return icon->rgba[(y * icon->width + x) * 4 + 3]; };
    // The corner is 256 pixels from the centre both ways, 131072 as a squared distance, beyond the
    // ring's outer 244 * 244 = 59536. The centre has distance 0, inside the ball.
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(256, 256), 255);
}

// SDL's window-free video driver: one display, windows without a screen.
class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before SDL_InitSubSystem, which reads the variable to choose the driver.
        env_.set("SDL_VIDEODRIVER", "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    zvk_testing::ScopedEnv env_;
};

TEST_F(SdlWindow, MonitorsAndAWindowFromTheAttributes) {
    const Monitors monitors = zvk_game::display::monitors();
    // Ends the test when the list is empty, since the reads of element 0 below would be out of
    // range.
    ASSERT_FALSE(monitors.available.empty());
    EXPECT_EQ(monitors.primary, 0u);
    ASSERT_FALSE(monitors.available[0].modes.empty());
    const VideoMode mode = monitors.available[0].modes[0];
    EXPECT_GT(mode.width, 0u);
    EXPECT_GT(mode.bit_depth, 0u);

    std::ostringstream log;
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit plus one more, so
    // masking with it below tells the three states apart: no bit, one bit or both.
    const std::vector<std::pair<WindowMode, std::uint32_t>> cases = {
        {WindowMode::Windowed, 0},
        {WindowMode::Borderless, SDL_WINDOW_FULLSCREEN_DESKTOP},
        {WindowMode::Fullscreen, SDL_WINDOW_FULLSCREEN},
    };
    for (const auto& [window_mode, fullscreen] : cases) {
        // Exclusive full screen needs a size the display really lists, or attributes would fall
        // back to borderless and the flag check would fail; 320 x 200 will do for the others.
        const auto wanted = window_mode == WindowMode::Fullscreen ? std::pair{mode.width, mode.height}
                                                                  : std::pair{320u, 200u};
        const auto made = zvk_game::display::create_window(
            attributes(monitors, "Skyhoop World Cup: test", wanted.first, wanted.second, window_mode, log), 0);
        ASSERT_TRUE(made) << made.error();
        EXPECT_STREQ(SDL_GetWindowTitle(*made), "Skyhoop World Cup: test");
        EXPECT_EQ(SDL_GetWindowFlags(*made) & SDL_WINDOW_FULLSCREEN_DESKTOP, fullscreen);
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(*made, &w, &h);
        // Borderless covers the display whatever size was asked for.
        if (window_mode != WindowMode::Borderless) {
            EXPECT_EQ(std::pair(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)), wanted);
        }
        // create_window hands the window over, so the test destroys it before the next case.
        SDL_DestroyWindow(*made);
    }
    // An empty log confirms that Fullscreen found its mode.
    EXPECT_EQ(log.str(), "");
}

}  // namespace
