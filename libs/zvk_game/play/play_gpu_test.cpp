// The match window's pictures on the software GPU driver with validation:
// the screenshot of a blue-green-red surface, the headless picture during
// a goal's fade, and (under an X display) the window's loop leaving a
// virtual pad's events to the gamepads.

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/game_data/game_data.hpp"
#include "testing/render_fixture.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "testing/virtual_pad.hpp"
#include "zvk_game/play/draw.hpp"
#include "zvk_game/play/play.hpp"
#include "zvk_game/play/surface.hpp"
#include "zvk_game/play/tick.hpp"
#include "zvk_game/sim/setup.hpp"
#include "zvk_hud/built_in.hpp"
#include "zvk_hud/frame.hpp"
#include "zvk_hud/scene.hpp"

namespace zvk_game::play {
namespace {

using zvk_render::overlay::OverlayQuad;

// Corners run top left, top right, bottom left, bottom right from the origin. All four share
// texture coordinate {0, 0}, so over a white texture the quad shows `colour` alone.
OverlayQuad solid(float w, float h, std::array<float, 4> colour) {
    OverlayQuad q;
    const std::array<std::array<float, 2>, 4> at{{{0, 0}, {w, 0}, {0, h}, {w, h}}};
    for (std::size_t k = 0; k < 4; ++k) q.corners[k] = {at[k], {0, 0}, colour};
    q.blend = 2;
    return q;
}

class PlayGpu : public zvk_render::testing::RenderTest {};

// Pure red tells the two channel orders apart: a blue-green-red frame stores it as 0, 0, 255, 255,
// and a copy without the swap would fail against 255, 0, 0, 255. The red-green-blue frame goes
// through the same checks to show that nothing is swapped there.
TEST_F(PlayGpu, ScreenshotsOfBgraSurfacesComeOutRgba) {
    for (const gpu::TextureFormat format : {gpu::TextureFormat::Bgra8Unorm, gpu::TextureFormat::Rgba8Unorm}) {
        const gpu::Texture frame = target(8, 4, format);
        auto overlay = white_overlay(gpu, format);
        overlay.set_span(gpu, {0, 0, 8, 4});
        const std::vector<OverlayQuad> red{solid(8, 4, {1, 0, 0, 1})};
        overlay.draw(gpu, frame.create_view(), std::array<double, 4>{0, 0, 0, 1}, red);

        // No window surface exists here, so the configuration is written by hand. Its format and
        // size must match those of `frame`.
        gpu::SurfaceConfiguration config;
        config.format = format;
        config.width = 8;
        config.height = 4;
        config.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
        const auto pixels = screenshot_pixels(gpu, frame, config);
        ASSERT_TRUE(pixels) << pixels.error();
        // 128 bytes: four rows of 32 bytes back to back, with no padding between rows.
        ASSERT_EQ(pixels->size(), 8u * 4 * 4);
        for (std::size_t i = 0; i < pixels->size(); i += 4)
            ASSERT_EQ((std::vector<std::uint8_t>(pixels->begin() + i, pixels->begin() + i + 4)),
                      (std::vector<std::uint8_t>{255, 0, 0, 255}))
                << gpu::format_name(format) << " pixel " << i / 4;
    }

    // Nothing is read from formats whose texels are not 8-bit bytes, nor
    // from a frame that was not made to be copied.
    const gpu::Texture wide = target(8, 4, gpu::TextureFormat::Rgba16Float);
    gpu::SurfaceConfiguration config;
    config.format = gpu::TextureFormat::Rgba16Float;
    config.width = 8;
    config.height = 4;
    config.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    // The usage allows copying, so the format alone can cause this refusal; the next case turns
    // that round, with a readable format and no CopySrc.
    auto refused = screenshot_pixels(gpu, wide, config);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), fmt::format("surface format {} not supported", gpu::format_name(config.format)));
    config.format = gpu::TextureFormat::Bgra8Unorm;
    config.usage = gpu::TextureUsage::RenderAttachment;
    refused = screenshot_pixels(gpu, target(8, 4, config.format), config);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the surface cannot be read back");
}

// The synthetic England against France at england, its scene loaded.
class PlayMatch : public zvk_render::testing::RenderTest {
protected:
    // The environment comes first, so that the user's own library, settings and overrides cannot
    // change the pictures. After that each step needs the one before: files, setup, match,
    // renderer, and last the arena, which is loaded from all of them.
    void SetUp() override {
        env.set("ZVK_LIBRARY", (dir.path() / "library").string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_SETTINGS", (dir.path() / "settings.ron").string());
        env.set("ZVK_MOMENTUM", std::nullopt);
        env.set("ZVK_SEEKER_GAME", std::nullopt);
        env.set("ZVK_REMASTER", std::nullopt);
        env.set("ZVK_LOOKS", std::nullopt);
        RenderTest::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function only, so it has to be
        // looked for here before the GPU is used.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(zvk_testing::game_data::write_all(data.path()));
        auto opened = zvk_assets::vfs::Vfs::open(data.path());
        ASSERT_TRUE(opened) << opened.error().text();
        vfs.emplace(std::move(*opened));
        // Has to be set before Setup::create, which is given `args`.
        args.look = zvk_settings::Look::Original;
        setup = Setup::create(args, *vfs, {"England", "France"}, "england");
        match.emplace(setup.spec.start(*vfs, 1).value());
        prepare(*match, {false, false});
        make_renderer(gpu::TextureFormat::Rgba8Unorm);
        dress(*renderer, setup);
        arena.emplace(arena::Arena::load(gpu, *renderer, *vfs, setup.spec, *match, log));
    }
    // The arena was loaded with the fixture's GPU and renderer, so it goes before the base tears
    // down. Left to the destructor, it would outlive that step.
    void TearDown() override {
        arena.reset();
        RenderTest::TearDown();
    }

    zvk_testing::TempDir dir, data;
    zvk_testing::ScopedEnv env;
    // Play keeps a reference to this, so it must outlive any Play a test makes.
    std::optional<zvk_assets::vfs::Vfs> vfs;
    Args args;
    play::Setup setup;
    std::optional<zvk_sim::world::Match> match;
    std::optional<arena::Arena> arena;
    std::ostringstream log;
};

TEST_F(PlayMatch, APictureDuringAGoalsFadeIsDarkerAndItsHudFaded) {
    Fade fade;
    // 48 ticks are two seconds of play at 24 ticks a second. Both pictures below are then drawn
    // from this same match and time, so the fade is their only difference.
    for (int i = 0; i < 48; ++i) step_match(*match, fade, &*arena);
    constexpr Size size{160, 96};
    const double time = match->tick / 24.0;
    const auto plain = match_picture(gpu, *renderer, *arena, *vfs, setup, *match, fade, size, time);
    ASSERT_TRUE(plain) << plain.error();
    // Half way through a plain goal's fade-out.
    Fade fading;
    fading.word = Fade::FadingOut;
    fading.counter = 9;
    // The halves expected below rest on this amount, so the test stops here if the counter comes
    // to mean another one.
    ASSERT_FLOAT_EQ(fading.amount(), 0.5f);
    const auto dark = match_picture(gpu, *renderer, *arena, *vfs, setup, *match, fading, size, time);
    ASSERT_TRUE(dark) << dark.error();

    // Away from the HUD the world is drawn at half its light.
    const zvk_hud::Scene scene = zvk_hud::Scene::from_ron(*zvk_hud::built_in("match")).value();
    const auto placed = scene.evaluate({160, 96}, zvk_hud::Values::defaults(scene), false).placed;
    const auto in_hud = [&](std::uint32_t x, std::uint32_t y) {
        // A pixel covers x to x + 1 and counts as HUD if any part of it overlaps a box. For a box
        // from 10.5 to 20, pixel 10 is in (11 > 10.5) and pixel 20 is out.
        for (const auto& p : placed)
            if (x + 1 > p.rect[0] && x < p.rect[2] && y + 1 > p.rect[1] && y < p.rect[3]) return true;
        return false;
    };
    std::size_t world = 0, lit = 0;
    for (std::uint32_t y = 0; y < size.height; ++y)
        for (std::uint32_t x = 0; x < size.width; ++x) {
            if (in_hud(x, y)) continue;
            ++world;
            for (std::size_t c = 0; c < 3; ++c) {
                const std::size_t i = (std::size_t{y} * size.width + x) * 4 + c;
                lit += (*plain)[i] > 20;
                // The margin allows for rounding to whole bytes: half of 101 is 50.5, which no
                // byte can hold.
                ASSERT_NEAR((*dark)[i], (*plain)[i] / 2.0, 1.5) << x << ", " << y;
            }
        }
    // Guards against an empty comparison: over 5120 of the 15360 pixels must lie outside the HUD.
    // `lit` counts up to three channels a pixel, so an all-black world, whose half is also black,
    // fails too.
    EXPECT_GT(world, std::size_t{size.width} * size.height / 3);
    EXPECT_GT(lit, world);

    // The HUD alone over black. Its quads' alpha is halved (the pieces test
    // shows that); where its layers overlap, a faded upper layer lets more
    // of the one below through, so a pixel keeps at least half its light
    // but not exactly half, and the HUD as a whole is clearly darker.
    const auto hud_over_black = [&](const Fade& f) {
        // Target, overlay and Hud are new on each call, so nothing carries over from the bright
        // picture to the faded one. The draw without quads only clears the target to black.
        const auto target = zvk_render::overlay::OverlayTarget::create(gpu.device, size.width, size.height);
        auto overlay = white_overlay(gpu, gpu::TextureFormat::Rgba8Unorm);
        overlay.draw(gpu, target.view, std::array<double, 4>{0, 0, 0, 1}, {});
        hud::Hud hud;
        draw_overlay(gpu, overlay, hud, target.view, *vfs, *match, setup, f, size.width, size.height);
        return target.read_rgba(gpu).value();
    };
    const auto bright = hud_over_black(fade), faded = hud_over_black(fading);
    std::size_t hud_pixels = 0;
    double bright_light = 0, faded_light = 0;
    for (std::size_t i = 0; i < bright.size(); ++i) {
        // Skips the alpha bytes, which say nothing about light.
        if (i % 4 == 3) continue;
        hud_pixels += bright[i] > 40;
        bright_light += bright[i];
        faded_light += faded[i];
        // For a bright byte of 200 the faded one must be at least 98.5.
        ASSERT_GE(faded[i] + 1.5, bright[i] / 2.0) << "byte " << i;
    }
    EXPECT_GT(hud_pixels, 100u);
    EXPECT_LT(faded_light, 0.9 * bright_light);
}

// A handler that presses the pad's button a few frames into the match and
// ends the loop a few frames later.
struct Pressing final : Handler {
    Play& play;
    zvk_testing::VirtualPad& pad;
    int frames = 0;
    Pressing(Play& play, zvk_testing::VirtualPad& pad) : play(play), pad(pad) {}
    void resumed(EventLoop& loop) override { play.resumed(loop); }
    void window_event(EventLoop& loop, const WindowEvent& event) override { play.window_event(loop, event); }
    // Counts passes of the loop and does not forward them to `play`. Press and release fall on
    // different passes, and three more follow the release before the loop is told to end.
    void about_to_wait(EventLoop& loop) override {
        ++frames;
        if (frames == 3) pad.button(SDL_CONTROLLER_BUTTON_A, true);
        if (frames == 5) pad.button(SDL_CONTROLLER_BUTTON_A, false);
        if (frames == 8) loop.exit();
    }
};

TEST_F(PlayMatch, WindowLeavesAVirtualPadsEventsToTheGamepads) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    // Set before the loop starts, because Play opens its own GPU on its first resume, apart from
    // the fixture's.
    env.set("GPU_VALIDATION", "1");
    args.size = {320, 240};
    // Held by the test itself from before the pad is made until after the inner block has
    // destroyed it.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    {
        zvk_testing::VirtualPad pad("Play Test Pad", 0x045e, 0x028e);
        ::testing::internal::CaptureStderr();
        gamepad::Gamepads pads = gamepad::Gamepads::create();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        {
            // Play takes its match by value, so it gets a second one and the fixture's stays with
            // the arena.
            zvk_sim::world::Match own = setup.spec.start(*vfs, 1).value();
            prepare(own, {true, false});
            Play play(args, *vfs, setup, std::move(own), std::move(pads), [] { return Clock::now(); });
            Pressing pressing(play, pad);
            const auto ran = run_app(pressing);
            EXPECT_TRUE(ran) << ran.error();
            EXPECT_EQ(pressing.frames, 8);
        }
        // The block above has ended, so Play and the window it owns are gone before the video
        // subsystem closes. Reading the captured text after that includes whatever their teardown
        // printed.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const std::string err = ::testing::internal::GetCapturedStderr();
        const auto said = err.find("\ngamepad ");
        // With no match `said` is npos, and npos + 1 would wrap to 0 and search from the start.
        // Keeping npos makes the check below fail before substr can throw.
        const auto end = said == std::string::npos ? said : err.find('\n', said + 1);
        EXPECT_TRUE(end != std::string::npos && std::string_view(err).substr(said, end - said).ends_with(" is player 1"))
            << err;
        // Shows that a GPU was really opened, without which the missing "validation" on the next
        // line would prove nothing.
        EXPECT_NE(err.find("adapter: "), std::string::npos) << err;
        EXPECT_EQ(err.find("validation"), std::string::npos) << err;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
}  // namespace zvk_game::play
