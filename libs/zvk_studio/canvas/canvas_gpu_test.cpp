// The HUD canvas of the built-in "match" scene, its textures written by the
// test and an element selected, rendered on the software driver into a PNG
// for a reviewer.

#include <fstream>
#include <iostream>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gpu/test_fixture.hpp"
#include "testing/fsh_writer.hpp"
#include "testing/gui_harness.hpp"
#include "testing/run_command.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/png_encode.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_formats/fsh.hpp"
#include "zvk_hud/built_in.hpp"
#include "zvk_hud/frame.hpp"
#include "zvk_hud/values.hpp"
#include "zvk_studio/app/editor.hpp"
#include "zvk_style/root.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_studio::canvas {
namespace {

namespace fs = std::filesystem;

// A 32 x 32 bank in a colour of its own, half transparent at the edge.
std::vector<std::uint8_t> bank(std::size_t seed) {
    std::vector<std::uint8_t> bgra;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The border is two pixels thick on each side: columns and rows 0, 1, 30 and 31.
            const bool edge = x < 2 || y < 2 || x > 29 || y > 29;
            // The modulo binds before the addition, so no channel goes above 249 and the casts
            // lose nothing. Seed 0 gives 60, 90, 120 and seed 1 gives 97, 161, 173.
            bgra.insert(bgra.end(), {static_cast<std::uint8_t>(60 + seed * 37 % 190),
                                     static_cast<std::uint8_t>(90 + seed * 71 % 160),
                                     static_cast<std::uint8_t>(120 + seed * 53 % 130),
                                     static_cast<std::uint8_t>(edge ? 128 : 255)});
        }
    return zvk_testing::write_fsh({{"t", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, 32, 32, {bgra})}}});
}

class CanvasPicture : public gpu::testing::GpuTest {};

TEST_F(CanvasPicture, MatchSceneRendersToAPngThatPassesPngcheck) {
    zvk_testing::TempDir tmp;
    zvk_testing::ScopedEnv env;
    // Both variables are set here so that values from the machine running the test do not reach
    // the editor.
    env.set("ZVK_PROFILE", std::nullopt);
    env.set("ZVK_LIBRARY", (tmp.path() / "no-library").string());
    const auto scene = zvk_hud::Scene::from_ron(*zvk_hud::built_in("match"));
    ASSERT_TRUE(scene) << scene.error();
    // A set holds each texture once and in sorted order, so a name gets the same seed, and so the
    // same colour, on every run.
    std::set<std::string> names;
    for (const auto& draw : scene->evaluate({1920, 1080}, zvk_hud::Values::defaults(*scene), true).draws)
        names.insert(draw.texture);
    // Without a single texture the check for magenta outlines further down would pass and prove
    // nothing.
    ASSERT_FALSE(names.empty());
    std::size_t seed = 0;
    for (const auto& name : names) tmp.write(zvk_hud::texture_path(name), bank(seed++));
    auto vfs = zvk_assets::vfs::Vfs::open(tmp.path());
    ASSERT_TRUE(vfs);

    // A borrowed pointer, filled in by the factory below. The unique_ptr handed back owns the app,
    // so this must not be deleted here.
    app::EditorApp* app = nullptr;
    auto made = zvk_testing::Harness::start(
        [&](gui::Context& context, const std::optional<gui::RenderState>&) {
            zvk_style::install(context, zvk_style::find_root(), true);
            auto made_app = std::make_unique<app::EditorApp>(
                app::Editor::create(*vfs, tmp.path() / "scenes", "match", {}, {}, app::Mode::Hud));
            app = made_app.get();
            return made_app;
        },
        {1600, 960}, zvk_testing::HarnessGpu{device, queue, adapter()});
    ASSERT_TRUE(made) << made.error();
    zvk_testing::Harness& h = **made;
    h.frame();
    ASSERT_TRUE(app);
    // Selects the first top-level element, so the frames that follow are drawn with a selection.
    app->editor.selection = zvk_hud::Path{0};
    for (int i = 0; i < 4; ++i) h.frame();
    // Every texture was found: no magenta stand-in.
    for (const auto& s : h.recorder.shapes)
        EXPECT_FALSE(s.kind == gui::ShapeKind::RectStroke && s.colours.back() == (gui::Rgba{255, 0, 200, 255}));
    auto frame = h.read_frame();
    ASSERT_TRUE(frame) << frame.error();
    // Alpha is every fourth byte, starting at index 3. Forcing it to 255 makes the picture opaque
    // whatever blending left there.
    for (std::size_t i = 3; i < frame->size(); i += 4) (*frame)[i] = 255;
    auto png = zvk_assets::png::encode_rgba(h.frame_width(), h.frame_height(), *frame);
    ASSERT_TRUE(png) << png.error();
    // In the working directory and not in the temporary one, so the picture is still there after
    // the test.
    const fs::path path = fs::current_path() / "studio_hud_canvas.png";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before pngcheck reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    std::cout << "HUD canvas: " << path.string() << "\n";
    if (!zvk_testing::have_program("pngcheck")) {
        // With CI set a missing tool is a failure; elsewhere the test is skipped, with the picture
        // already written.
        if (std::getenv("CI")) GTEST_FAIL() << "pngcheck is not installed";
        GTEST_SKIP() << "no pngcheck";
    }
    const auto checked = zvk_testing::run_command("pngcheck " + zvk_testing::shell_quoted(path.string()));
    EXPECT_EQ(checked.status, 0) << checked.output;
}

}  // namespace
}  // namespace zvk_studio::canvas
