// For a reviewer: the window chrome, the ornate buttons in each state and
// a tile rendered on the software driver at the launcher's size, kept as a
// PNG; a few pixels are checked against the colours they must show.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gpu/test_fixture.hpp"
#include "gui/layout.hpp"
#include "gui/widgets.hpp"
#include "testing/run_command.hpp"
#include "testing/style_frames.hpp"
#include "zvk_assets/png_encode.hpp"
#include "zvk_launcher/app/chrome.hpp"
#include "zvk_style/ornate/button.hpp"
#include "zvk_style/widgets.hpp"

namespace {

namespace chrome = zvk_launcher::app::chrome;

// The fixture supplies the device, queue and adapter that the harness renders with.
class LauncherChromeReview : public gpu::testing::GpuTest {};

TEST_F(LauncherChromeReview, TheChromeButtonsAndATileRenderAtTheLaunchersSize) {
    const zvk_testing::TempDir root;
    auto frames = zvk_testing::StyleFrames::start(root.path(), false, {1360, 860},
                                                  zvk_testing::HarnessGpu{device, queue, adapter()});
    ASSERT_TRUE(frames);
    {
        // An art without pictures, so the backdrop takes its gradient path, the one whose colours
        // are checked below. The callback holds this object by reference, so no frame may run
        // after the enclosing block ends.
        const zvk_style::ornate::Art art;
        frames->raw = [&](gui::Context& c) {
            chrome::backdrop(c, art);
            gui::top_panel(c, {"top", 64, 0, false, {}}, [&](gui::Rect) {
                // The notch needs the panel's real rectangle in screen coordinates, which is taken
                // from the ImGui window the panel has opened.
                const ImVec2 a = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
                gui::Painter painter(ImGui::GetWindowDrawList(), {{a.x, a.y}, {a.x + s.x, a.y + s.y}}, c.recorder());
                chrome::cutout(painter, {{a.x, a.y}, {a.x + s.x, a.y + s.y}});
            });
            gui::central_panel(c, {std::nullopt, {40, 40}, {}}, [&](gui::Rect) {
                gui::horizontal(c, [&] {
                    zvk_style::ornate::button(c, {240, 72}, art, "Play", false, 26, true, true);
                    zvk_style::ornate::button(c, {240, 72}, art, "Play", false, 26, true, false);
                    zvk_style::ornate::button(c, {200, 48}, art, "Hovered", true, 18, true, true);
                    zvk_style::ornate::button(c, {200, 48}, art, "Secondary", true, 18, true, false);
                });
                gui::space(c, 40);
                zvk_style::tile(c, art, [&] {
                    zvk_style::heading(c, "A tile", 30);
                    gui::label(c, "Its body is drawn beneath the text.");
                    zvk_style::add(c, zvk_style::primary("Primary", 18));
                });
            });
            chrome::frame(c, art);
        };
        // The first frame only lays things out, so that the log knows where the "Hovered" button
        // ended up.
        frames->harness().frame();
        const gui::Item* hovered = frames->log().find("Hovered");
        ASSERT_NE(hovered, nullptr);
        frames->harness().input.pointer = gui::Vec2{(hovered->rect.min.x + hovered->rect.max.x) / 2,
                                                    (hovered->rect.min.y + hovered->rect.max.y) / 2};
        // Runs with the pointer on the button, so that the picture read afterwards shows its
        // hovered state.
        frames->harness().frame();
        frames->harness().frame();
        auto pixels = frames->harness().read_frame();
        ASSERT_TRUE(pixels) << pixels.error();
        // Compares red, green and blue, each within `within` steps; alpha is left out.
        const auto near = [&](gui::Vec2 at, std::array<int, 3> want, int within) {
            const auto got = frames->harness().pixel(*pixels, at);
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(got[c]) - want[c]) > within) return false;
            }
            return true;
        };
        // The backdrop's gradient under the central panel, darker lower down.
        EXPECT_TRUE(near({1100, 70}, {33, 24, 16}, 3));
        // At 840 of 860 the gradient is about 98 % of the way from {34, 25, 17} to {21, 16, 11},
        // so red is near 34 - 12.7 = 21.3. At 70 it is only about 8 % along, with red near 33.
        EXPECT_TRUE(near({1100, 840}, {22, 16, 11}, 3));
        // The notch darkens the top bar's right corner.
        const auto corner = frames->harness().pixel(*pixels, {1340, 20});
        const auto bar = frames->harness().pixel(*pixels, {1000, 20});
        // Only a comparison, as both points lie on the same bar at the same height. The notch
        // starts at 1360 - 172 = 1188, so x = 1340 is inside it and x = 1000 is not; its
        // translucent black must make the corner darker.
        EXPECT_LT(corner[0], bar[0]);

        auto png = zvk_assets::png::encode_rgba(frames->harness().frame_width(), frames->harness().frame_height(), *pixels);
        ASSERT_TRUE(png) << png.error();
        // Goes to the working directory and not under `root`, because the picture is meant to be
        // looked at after the run.
        const auto path = std::filesystem::current_path() / "launcher_chrome.png";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
        std::printf("wrote %s\n", path.c_str());
        // An independent check of the encoded file, made only where the program is installed;
        // without it the test passes on the pixel checks alone.
        if (zvk_testing::have_program("pngcheck")) {
            const auto check = zvk_testing::run_command("pngcheck " + zvk_testing::shell_quoted(path.string()));
            EXPECT_EQ(check.status, 0) << check.output;
        }
    }
    // Lets the harness go while the directory and the fixture's device and queue, all handed to it
    // at the start, still exist.
    frames.reset();
}

}  // namespace
