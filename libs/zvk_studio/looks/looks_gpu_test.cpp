// The look editor over its live preview on the software GPU driver: when
// the probes are baked, which look is drawn, the preview's target, and
// its picture kept as a PNG for a reviewer.
#include "zvk_studio/looks/looks.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "gpu/test_fixture.hpp"
#include "testing/gui_harness.hpp"
#include "testing/run_command.hpp"
#include "testing/scoped_env.hpp"
#include "testing/studio_packs.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/png_encode.hpp"
#include "zvk_assets/vfs.hpp"

namespace zvk_studio::looks {
namespace {

namespace fs = std::filesystem;

struct EditorApp : gui::App {
    Looks looks;
    void frame(gui::Context& context) override { ui(looks, context); }
};

// Gives each test an editor with its preview built and its target made, and a way to count the
// bakes.
class LookEditorGpu : public gpu::testing::GpuTest {
protected:
    zvk_testing::TempDir dir;
    zvk_testing::ScopedEnv env;
    std::unique_ptr<zvk_testing::Harness> h;
    EditorApp* app = nullptr;

    void SetUp() override {
        // The variables are set before the GPU and the harness start, and the paths lie in the
        // test's own temporary folder.
        env.set("ZVK_LIBRARY", (dir.path() / "library").string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_SETTINGS", (dir.path() / "settings.ron").string());
        env.set("ZVK_LOOKS", (dir.path() / "looks").string());
        env.set("ZVK_REMASTER", std::nullopt);
        env.set("ZVK_PROBE_GRID", "2x2x2");
        GpuTest::SetUp();
        // A fatal failure in the base only returns from the base's own function, so it has to be
        // checked for here.
        if (HasFatalFailure()) return;
        auto made = zvk_testing::Harness::start(
            [this](gui::Context&, const std::optional<gui::RenderState>& render_state) -> std::unique_ptr<gui::App> {
                auto a = std::make_unique<EditorApp>();
                a->looks = Looks::create(zvk_testing::studio_game_data(), render_state, std::nullopt);
                // The harness owns the app; this plain pointer is good only until the harness is
                // reset.
                app = a.get();
                return a;
            },
            // A narrow preview keeps the software driver's frames short; tall
            // enough for the settings rows the tests reach.
            {640, 1100}, zvk_testing::HarnessGpu{device, queue, adapter()});
        ASSERT_TRUE(made) << made.error();
        h = std::move(*made);
        // The first frame only posts the message and the second builds the preview, as the
        // deferred load has it.
        h->frame();
        EXPECT_EQ(looks().status, "Loading england...");
        h->frame();
        ASSERT_TRUE(looks().preview) << looks().status;
        EXPECT_TRUE(looks().status.starts_with("england loaded in ")) << looks().status;
        h->frame();
        ASSERT_TRUE(looks().target);
    }

    void TearDown() override {
        // The harness goes first, because it was started on the device that the base fixture then
        // tears down.
        h.reset();
        GpuTest::TearDown();
    }

    Looks& looks() { return app->looks; }
    bool remastered() { return looks().preview->renderer.remastered; }

    // Frames run with standard error caught; gives the number of probe bakes.
    template <class Frames>
    int bakes_in(Frames&& frames) {
        // A bake is counted by the text it writes to standard error, so a change of that wording
        // would make the counts read 0.
        testing::internal::CaptureStderr();
        frames();
        const std::string told = testing::internal::GetCapturedStderr();
        int n = 0;
        for (std::size_t at = told.find("light probes: "); at != std::string::npos; at = told.find("light probes: ", at + 1))
            ++n;
        return n;
    }
};

TEST_F(LookEditorGpu, ADraggedLightSliderRebakesOnceAfterTheRelease) {
    const float before = looks().settings.sun_turn;
    ASSERT_TRUE(h->hover("##sun_turn"));
    const gui::Vec2 from = *h->input.pointer;
    const int during = bakes_in([&] {
        h->input.buttons[0] = true;
        // Twenty frames of 3 points each, 60 in all, with the button held: the light changes on
        // the way but the bake is held back.
        for (int i = 1; i <= 20; ++i) {
            h->input.pointer = gui::Vec2{from.x + 3.0f * float(i), from.y};
            h->frame();
        }
    });
    EXPECT_EQ(during, 0);
    EXPECT_TRUE(looks().changing);
    const int after = bakes_in([&] {
        h->input.buttons[0] = false;
        // On this frame the gesture still counts as under way and the undo step is pushed; the
        // bake follows on the next one. Hence two frames and one bake.
        h->frame();
        h->frame();
    });
    EXPECT_EQ(after, 1);
    EXPECT_NE(looks().settings.sun_turn, before);
    ASSERT_EQ(looks().undo.size(), 1u);
    // The single entry holds the value from before the press, not one from the middle of the drag.
    EXPECT_EQ(looks().undo[0].sun_turn, before);
    EXPECT_EQ(looks().lit_settings, looks().settings);

    // Exposure and the fog's colour take effect without a bake.
    const int unlit = bakes_in([&] {
        ASSERT_TRUE(h->drag("##exposure", {30, 0}, 1));
        ASSERT_TRUE(h->drag("##fog_colour r", {-30, 0}, 1));
    });
    EXPECT_EQ(unlit, 0);
    // One step from the light slider and one from each of the two drags make three.
    EXPECT_EQ(looks().undo.size(), 3u);
    EXPECT_EQ(looks().preview->renderer.look, looks().settings);
}

TEST_F(LookEditorGpu, HoldToCompareShowsTheOtherLookAndRebakesALightChangeThen) {
    EXPECT_TRUE(remastered());
    ASSERT_TRUE(h->click("Original"));
    h->frame();
    EXPECT_FALSE(remastered());
    // A light change while the original look is drawn waits for the remastered one.
    looks().settings.sun = 2.5f;
    // The value was written between frames, so it is no gesture; what holds the bake back here is
    // the original look alone.
    EXPECT_EQ(bakes_in([&] { h->frame(); }), 0);

    ASSERT_TRUE(h->hover("Hold to compare"));
    std::vector<bool> shown;
    // Original plus the held button gives the remastered look, so the waiting light change is
    // baked on the first held frame. The other held frames find the light up to date.
    const int held = bakes_in([&] {
        h->input.buttons[0] = true;
        for (int i = 0; i < 3; ++i) {
            h->frame();
            shown.push_back(remastered());
        }
        h->input.buttons[0] = false;
        h->frame();
        shown.push_back(remastered());
        h->frame();
        shown.push_back(remastered());
    });
    // Three held frames show the remastered look; the frame of the release already shows the
    // original again.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(held, 1);
    EXPECT_EQ(looks().lit_settings.sun, 2.5f);
}

TEST_F(LookEditorGpu, TheTargetFollowsTheAreaUnderOneIdAndItsPictureIsAPng) {
    const gui::TextureId id = looks().target->id;
    ASSERT_NE(id, 0u);
    // The central area: the screen less the transport bar and both side panels.
    EXPECT_EQ(looks().target_width, 640u - 180 - 360);
    // Kept to compare with the height after the screen shrinks from 1100 to 600 points.
    const std::uint32_t first_height = looks().target_height;
    EXPECT_GT(first_height, 1000u);

    h->input.screen_size = {800, 600};
    h->frame();
    // 800 less 180 and 360 leaves 260 pixels, at one pixel per point.
    EXPECT_EQ(looks().target_width, 800u - 180 - 360);
    EXPECT_LT(looks().target_height, first_height);
    EXPECT_EQ(looks().target->id, id);
    {
        // Looking an id up needs only the shared lock; re-pointing it takes the exclusive one.
        std::shared_lock lock(h->render_state()->renderer->mutex);
        EXPECT_TRUE(h->render_state()->renderer->renderer.has_texture(id));
    }
    // The preview's texture is painted over the area.
    const auto& commands = h->draw().commands;
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [&](const auto& c) { return c.texture == id; }));

    // An area narrower than 16 pixels draws 16.
    h->input.screen_size = {180 + 360 + 6, 600};
    // The side panels leave 546 - 540 = 6 points, which the lower limit raises to a 16 pixel
    // target.
    h->frame();
    EXPECT_EQ(looks().target_width, 16u);
    EXPECT_EQ(looks().target->id, id);

    h->input.screen_size = {800, 600};
    h->frame();
    h->frame();
    const zvk_render::Gpu& gpu = looks().render_state->gpu;
    // Reading back depends on the copy source usage that the target is created with.
    auto pixels = zvk_render::read_texture(gpu, looks().target->texture, looks().target_width, looks().target_height);
    ASSERT_TRUE(pixels) << pixels.error();
    // The match is drawn: not one flat colour.
    bool varied = false;
    // Each later pixel's red, green and blue are compared with the first pixel's, and the search
    // stops at the first difference. Alpha is left out, so it cannot pass for a drawn picture.
    for (std::size_t i = 4; i < pixels->size() && !varied; i += 4)
        varied = !std::equal(pixels->begin(), pixels->begin() + 3, pixels->begin() + std::ptrdiff_t(i));
    EXPECT_TRUE(varied);
    // Alpha is forced to opaque, so the picture shows in a viewer whatever the renderer left in
    // that channel.
    for (std::size_t i = 3; i < pixels->size(); i += 4) (*pixels)[i] = 255;
    auto png = zvk_assets::png::encode_rgba(looks().target_width, looks().target_height, *pixels);
    ASSERT_TRUE(png) << png.error();
    const fs::path path = fs::current_path() / "look_preview.png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    // The picture is already written here, so it is kept even when the check is skipped. Without
    // the tool a CI run fails, while a local one skips.
    if (!zvk_testing::have_program("pngcheck")) {
        if (std::getenv("CI")) GTEST_FAIL() << "pngcheck is not installed";
        GTEST_SKIP() << "no pngcheck";
    }
    const auto checked = zvk_testing::run_command("pngcheck " + zvk_testing::shell_quoted(path.string()));
    EXPECT_EQ(checked.status, 0) << checked.output;
    std::cout << "look preview: " << path.string() << "\n";
}

}  // namespace
}  // namespace zvk_studio::looks
