// The "Build and play" tab after a build, rendered on the software GPU and
// kept as a PNG for a reviewer to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "gpu/test_fixture.hpp"
#include "gui/panels.hpp"
#include "testing/gui_harness.hpp"
#include "testing/pack_writer.hpp"
#include "testing/png_writer.hpp"
#include "testing/studio_packs.hpp"
#include "zvk_studio/packs/build_and_play.hpp"
#include "zvk_studio/packs/build_tab.hpp"
#include "zvk_studio/packs/frame.hpp"

namespace zvk_studio::packs {
namespace {
namespace fs = std::filesystem;

class BuildTabRender : public gpu::testing::GpuTest {};

// Reads the last frame back from the GPU, writes it as a PNG and has pngcheck judge the file. The
// ASSERT returns from this helper only, not from the test that called it.
void write_checked_png(zvk_testing::Harness& harness, const fs::path& out) {
    auto pixels = harness.read_frame();
    ASSERT_TRUE(pixels) << pixels.error();
    zvk_testing::PngPicture picture{.width = harness.frame_width(), .height = harness.frame_height()};
    picture.samples.assign(pixels->begin(), pixels->end());
    const auto png = zvk_testing::write_png(picture);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before pngcheck opens it.
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                               static_cast<std::streamsize>(png.size()));
    // pngcheck has to be on the PATH; exit code 0 means it found no error.
    EXPECT_EQ(std::system(fmt::format("pngcheck -q '{}'", out.string()).c_str()), 0);
}

TEST_F(BuildTabRender, TabAfterABuildRendersToAValidPng) {
    zvk_testing::PackLibrary library;
    const fs::path folder = zvk_testing::write_pack(library.temp.path() / "work" / "good", {.id = "test.good"});
    // This file makes the build end with a warning, so the picture holds amber text as well as the
    // green archive line.
    zvk_testing::write_file(folder, "notes/readme.txt", "not read by the game");
    PackEditor editor = PackEditor::create(zvk_testing::studio_game_data(), folder);
    ASSERT_TRUE(editor.pack) << editor.status;
    {
        // The callback refers to editor by reference, so editor must outlive the harness; the
        // inner block ends the harness first.
        auto started = zvk_testing::Harness::start_frames(
            [&](gui::Context& context) {
                // Same order as in the packs mode: poll, then draw, so a finished build shows in
                // the frame that takes it.
                poll_frame(context, editor);
                gui::central_panel(context, {}, [&](gui::Rect) { build(context, editor); });
            },
            {900, 400}, zvk_testing::HarnessGpu{device, queue, adapter()});
        ASSERT_TRUE(started) << started.error();
        auto& harness = **started;
        harness.frame();
        ASSERT_TRUE(harness.click("Build"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // The slot is emptied by the poll inside harness.frame(), so the loop has to keep drawing
        // frames; sleeping alone would run into the deadline.
        while (editor.build_slot && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            harness.frame();
        }
        harness.frame();
        // Also catches the timeout, because a build that is still running has left no result.
        ASSERT_TRUE(editor.build_result && *editor.build_result);

        write_checked_png(harness, ZVK_BUILD_TAB_PNG);
    }
}

TEST_F(BuildTabRender, PacksModeWithAPackOpenRendersToAValidPng) {
    zvk_testing::PackLibrary library;
    const fs::path folder = zvk_testing::write_pack(library.temp.path() / "work" / "shown", {.id = "test.shown"});
    zvk_testing::write_scenery(folder / "stadiums" / "england", {"stadium.glb"});
    // Plain text under a movie's name: the frame has to render whatever the file holds.
    zvk_testing::write_file(folder, "movies/intro.mp4", "not a movie");
    PackEditor editor = PackEditor::create(zvk_testing::studio_game_data(), folder);
    ASSERT_TRUE(editor.pack) << editor.status;
    // The tab is set directly, so the first frame already draws it without a click.
    editor.tab = Tab::Stadiums;
    // Here the callback is the whole packs mode through ui, not just the poll and one tab as in
    // the test above.
    auto started = zvk_testing::Harness::start_frames([&](gui::Context& context) { ui(context, editor); }, {1400, 900},
                                                      zvk_testing::HarnessGpu{device, queue, adapter()});
    ASSERT_TRUE(started) << started.error();
    auto& harness = **started;
    // Dear ImGui takes some sizes from the frame before, so the second frame is the one read back.
    harness.frame();
    harness.frame();
    write_checked_png(harness, ZVK_PACKS_MODE_PNG);
}

}  // namespace
}  // namespace zvk_studio::packs
