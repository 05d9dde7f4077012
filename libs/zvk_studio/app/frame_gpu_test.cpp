// Each mode of the studio's frame rendered on the software driver at the
// window's size, kept as PNGs beside the test for a reviewer.

#include <fstream>
#include <iostream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gpu/test_fixture.hpp"
#include "testing/gui_harness.hpp"
#include "testing/run_command.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/png_encode.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_studio/app/editor.hpp"
#include "zvk_style/root.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_studio::app {
namespace {

namespace fs = std::filesystem;

// Draws the whole studio once per mode through a GUI harness on the fixture's GPU device, with a
// new harness and editor for each. After a few frames it reads the picture back, checks that the
// mode's own tab is shown as selected, and writes a PNG into the working folder. The pngcheck tool
// then judges the file, if it is installed.
class StudioFramePicture : public gpu::testing::GpuTest {};

TEST_F(StudioFramePicture, EachModeRendersToAPngThatPassesPngcheck) {
    zvk_testing::TempDir tmp;
    zvk_testing::ScopedEnv env;
    env.set("ZVK_PROFILE", std::nullopt);
    // A library folder that does not exist, and no profile, so that the pictures do not depend on
    // the packs of the machine.
    env.set("ZVK_LIBRARY", (tmp.path() / "no-library").string());
    auto vfs = zvk_assets::vfs::Vfs::open(tmp.path());
    ASSERT_TRUE(vfs);
    const bool pngcheck = zvk_testing::have_program("pngcheck");

    const std::pair<Mode, const char*> modes[] = {
        {Mode::Hud, "HUD scenes"}, {Mode::Screens, "Front-end screens"}, {Mode::Looks, "Stadium looks"},
        {Mode::Packs, "Resource packs"}};
    for (const auto& [mode, tab] : modes) {
        SCOPED_TRACE(tab);
        auto made = zvk_testing::Harness::start(
            [&, mode = mode](gui::Context& context, const std::optional<gui::RenderState>&) {
                zvk_style::install(context, zvk_style::find_root(), true);
                return std::make_unique<EditorApp>(
                    Editor::create(*vfs, tmp.path() / "scenes", "match", {}, {}, mode));
            },
            {1600, 960}, zvk_testing::HarnessGpu{device, queue, adapter()});
        ASSERT_TRUE(made) << made.error();
        zvk_testing::Harness& h = **made;
        for (int i = 0; i < 4; ++i)
            h.frame();
        auto frame = h.read_frame();
        ASSERT_TRUE(frame) << frame.error();
        // The selected tab's gold fill, beside its text.
        const gui::Item* selected = h.recorder.find(tab);
        ASSERT_TRUE(selected);
        // Two units in from the corner lies inside the tab's fill but clear of its letters, so the
        // colour read is the fill and not text.
        const auto gold = h.pixel(*frame, {selected->rect.min.x + 2, selected->rect.min.y + 2});
        EXPECT_EQ((std::array<std::uint8_t, 3>{gold[0], gold[1], gold[2]}), (std::array<std::uint8_t, 3>{212, 166, 74}));

        // Pixels are four bytes, so starting at 3 and stepping by 4 visits only alpha. Full alpha
        // keeps the picture opaque in a viewer; the colour check above leaves alpha out.
        for (std::size_t i = 3; i < frame->size(); i += 4)
            (*frame)[i] = 255;
        auto png = zvk_assets::png::encode_rgba(h.frame_width(), h.frame_height(), *frame);
        ASSERT_TRUE(png) << png.error();
        const fs::path path = fs::current_path() / fmt::format("studio_mode_{}.png", static_cast<int>(mode));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
        if (pngcheck) {
            // The path is quoted since the working folder may contain spaces or other characters
            // the shell would act on.
            const auto checked = zvk_testing::run_command("pngcheck " + zvk_testing::shell_quoted(path.string()));
            EXPECT_EQ(checked.status, 0) << checked.output;
        }
        std::cout << tab << ": " << path.string() << "\n";
    }
    // Decided only after the loop, so the pictures and the tab checks are done even without the
    // tool. Under CI a missing tool is a failure, so the check cannot quietly drop out there;
    // elsewhere it is a skip.
    if (!pngcheck) {
        if (std::getenv("CI"))
            GTEST_FAIL() << "pngcheck is not installed";
        GTEST_SKIP() << "no pngcheck";
    }
}

}  // namespace
}  // namespace zvk_studio::app
