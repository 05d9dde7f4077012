// The changes list after an edit, rendered on the software driver and kept
// as a PNG beside the test for a reviewer.
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <gtest/gtest.h>

#include "gpu/test_fixture.hpp"
#include "gui/panels.hpp"
#include "testing/gui_harness.hpp"
#include "testing/run_command.hpp"
#include "testing/screen_session.hpp"
#include "zvk_assets/png_encode.hpp"
#include "zvk_studio/screens/changes.hpp"
#include "zvk_style/root.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_studio::screens {
namespace {

class ChangesPicture : public gpu::testing::GpuTest {};

// Drives the list with one edited object, first checks that the expected row is there, then writes
// the frame out and lets pngcheck judge the file. The picture stays in the working directory
// whatever pngcheck says.
TEST_F(ChangesPicture, AfterAnEditRendersToAPngThatPassesPngcheck) {
    zvk_testing::ScreenData data;
    Screens screens = data.make();
    Session& s = zvk_testing::ScreenData::running(screens);
    // The edit is written straight into the table without `apply`; the list reads the table, so
    // that is enough for the row to appear.
    auto& edit = s.object_mut(0x841DFDDE, 0x65);
    edit.hidden = true;
    edit.offset = {12, -3.5f};
    edit.scale = 1.5f;

    bool themed = false;
    auto made = zvk_testing::Harness::start_frames(
        [&](gui::Context& c) {
            // `exchange` returns the old flag, so the theme is installed on the first frame only.
            if (!std::exchange(themed, true)) zvk_style::install(c, zvk_style::find_root(), true);
            gui::central_panel(c, {}, [&](gui::Rect) { changes(c, screens); });
        },
        {720, 420}, zvk_testing::HarnessGpu{device, queue, adapter()}, {0.1f, 0.1f, 0.12f, 1});
    ASSERT_TRUE(made) << made.error();
    zvk_testing::Harness& h = **made;
    for (int i = 0; i < 3; ++i) h.frame();
    // Stops here if the row is missing, so no picture of a wrong list is written.
    ASSERT_TRUE(h.recorder.find("  Sprite 00000065: hidden, moved +12.0, -3.5, x1.5"));

    auto frame = h.read_frame();
    ASSERT_TRUE(frame) << frame.error();
    // Every fourth byte, from index 3, is alpha; setting it to 255 makes the PNG opaque whatever
    // the frame's blending left there.
    for (std::size_t i = 3; i < frame->size(); i += 4) (*frame)[i] = 255;
    auto png = zvk_assets::png::encode_rgba(h.frame_width(), h.frame_height(), *frame);
    ASSERT_TRUE(png) << png.error();
    const std::filesystem::path path = std::filesystem::current_path() / "screen_changes.png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    // A missing pngcheck fails the test where the CI variable is set and skips it elsewhere. The
    // PNG has been written by then either way.
    if (!zvk_testing::have_program("pngcheck")) {
        if (std::getenv("CI")) GTEST_FAIL() << "pngcheck is not installed";
        GTEST_SKIP() << "no pngcheck";
    }
    // The path is quoted for the shell because the working directory may contain blanks.
    const auto checked = zvk_testing::run_command("pngcheck " + zvk_testing::shell_quoted(path.string()));
    EXPECT_EQ(checked.status, 0) << checked.output;
    std::cout << "changes list: " << path.string() << "\n";
}

}  // namespace
}  // namespace zvk_studio::screens
