// The close dialog rendered on the software driver, kept as a PNG beside
// the test for a reviewer.

#include <fstream>
#include <iostream>

#include <gtest/gtest.h>

#include "gpu/test_fixture.hpp"
#include "testing/gui_harness.hpp"
#include "testing/run_command.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/png_encode.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_studio/app/editor.hpp"

namespace zvk_studio::app {
namespace {

// Adds nothing of its own; the base supplies the device, queue and adapter that the harness draws
// with.
class CloseDialogPicture : public gpu::testing::GpuTest {};

TEST_F(CloseDialogPicture, RendersToAPngThatPassesPngcheck) {
    zvk_testing::TempDir tmp;
    zvk_testing::ScopedEnv env;
    env.set("ZVK_PROFILE", std::nullopt);
    env.set("ZVK_LIBRARY", (tmp.path() / "no-library").string());
    auto vfs = zvk_assets::vfs::Vfs::open(tmp.path());
    ASSERT_TRUE(vfs);
    Editor editor = Editor::create(*vfs, tmp.path() / "scenes", "match", {}, {}, Mode::Hud);
    // An extra element makes the scene differ from its saved copy, so the editor counts as dirty
    // and the dialog has something to ask about.
    editor.scene.elements.push_back({});
    editor.packs.tuning.script = {"/nonexistent/zvk-tuning.txt", "edited", ""};  // a save that cannot be written

    auto made = zvk_testing::Harness::start_frames([&](gui::Context& c) { editor.close_dialog(c); }, {640, 480},
                                                   zvk_testing::HarnessGpu{device, queue, adapter()},
                                                   {0.1f, 0.1f, 0.12f, 1});
    ASSERT_TRUE(made) << made.error();
    zvk_testing::Harness& h = **made;
    // close_dialog answers this request by cancelling the close and setting `closing`, which keeps
    // the dialog up in the frames after it.
    h.input.close_requested = true;
    h.frame();
    // A modal sizes itself over its first frames, so the picture is taken once it has settled.
    for (int i = 0; i < 3; ++i)
        h.frame();
    ASSERT_FALSE(h.done());
    ASSERT_TRUE(h.recorder.find("Save match.ron and the pack's manifest before closing?"));

    auto frame = h.read_frame();
    ASSERT_TRUE(frame) << frame.error();
    // The dialog lies over an opaque clear: the picture is opaque.
    for (std::size_t i = 3; i < frame->size(); i += 4)
        (*frame)[i] = 255;
    // The dialog's box is lighter than the dimmed backdrop around it.
    const gui::Item* save = h.recorder.find("Save");
    ASSERT_TRUE(save);
    // The first sample is in the window's corner, on the backdrop; the second is two pixels left
    // of the Save button, inside the dialog but off the button.
    EXPECT_NE(h.pixel(*frame, {2, 2}), h.pixel(*frame, {save->rect.min.x - 2, save->rect.min.y + 2}));

    auto png = zvk_assets::png::encode_rgba(h.frame_width(), h.frame_height(), *frame);
    ASSERT_TRUE(png) << png.error();
    // The picture goes to the working directory, since the temporary one would not keep it after
    // the test.
    const std::filesystem::path path = std::filesystem::current_path() / "hud_close_dialog.png";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before pngcheck reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    // A missing pngcheck fails the test where CI is set and skips it elsewhere; the picture is
    // already written in both cases.
    if (!zvk_testing::have_program("pngcheck")) {
        if (std::getenv("CI"))
            GTEST_FAIL() << "pngcheck is not installed";
        GTEST_SKIP() << "no pngcheck";
    }
    const auto checked = zvk_testing::run_command("pngcheck " + zvk_testing::shell_quoted(path.string()));
    EXPECT_EQ(checked.status, 0) << checked.output;
    std::cout << "close dialog: " << path.string() << "\n";
}

}  // namespace
}  // namespace zvk_studio::app
