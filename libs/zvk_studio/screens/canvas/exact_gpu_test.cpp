// The canvas's exact path on the software GPU driver with validation: the
// synthetic front end's title painted by the game's own painter into the
// preview's picture, remade on a size change under the same GUI texture
// id, equal to a second painter's picture of the same frame, and kept as a
// PNG beside the test for a reviewer.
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
#include "zvk_game/fe/flag_store.hpp"
#include "zvk_game/fe/painter.hpp"
#include "zvk_render/overlay.hpp"
#include "zvk_studio/screens/canvas/canvas.hpp"
#include "zvk_studio/screens/canvas/quads.hpp"
#include "zvk_studio/screens/canvas/view.hpp"

namespace zvk_studio::screens {
namespace {

constexpr std::uint32_t kTitle = 0xED148F76, kBadge = 0xF9139004;

class ExactPicture : public gpu::testing::GpuTest {};

// Searches the harness's draw commands for the texture, which shows that the picture reached the
// panel and was not merely made.
bool drawn_with(const zvk_testing::Harness& h, gui::TextureId id) {
    for (const auto& c : h.draw().commands)
        if (c.texture == id) return true;
    return false;
}

TEST_F(ExactPicture, PaintsTheTitleAsTheGamesPainterDoesAndKeepsItsIdAcrossSizes) {
    zvk_testing::ScreenData data;
    Screens screens = data.make();
    Session& s = zvk_testing::ScreenData::running(screens);
    // The second painter gets this offset through edit_table, so the comparison covers an edited
    // object as well.
    s.object_mut(kTitle, kBadge).offset = {30, 12};
    s.apply();

    // The canvas fills the 720 by 480 panel with no margin, and the layout worked out further down
    // uses the same rectangle.
    auto made = zvk_testing::Harness::start_frames(
        [&](gui::Context& c) { gui::central_panel(c, {.margin = {0, 0}}, [&](gui::Rect r) { canvas(screens, c, r); }); },
        {720, 480}, zvk_testing::HarnessGpu{device, queue, adapter()}, {0, 0, 0, 1});
    ASSERT_TRUE(made) << made.error();
    zvk_testing::Harness& h = **made;
    ASSERT_TRUE(h.render_state());
    // Needs the harness's render state, so it can be made only after the harness has started.
    screens.exact = exact::Exact::create(*h.render_state());
    screens.size = {1280, 720};
    h.frame();
    ASSERT_TRUE(screens.exact->target);
    // Copied out, because the target is looked at again after the size change and its id must
    // equal this one.
    const gui::TextureId id = screens.exact->target->id;
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(drawn_with(h, id));
    // The quick quads still make the pick list.
    EXPECT_FALSE(s.picks.empty());

    // Both sides change, so a target left at the old size fails the checks below.
    screens.size = {640, 480};
    h.frame();
    ASSERT_TRUE(screens.exact->target);
    EXPECT_EQ(screens.exact->target->width, 640u);
    EXPECT_EQ(screens.exact->target->height, 480u);
    EXPECT_EQ(screens.exact->target->id, id);
    EXPECT_TRUE(drawn_with(h, id));

    const zvk_render::Gpu& gpu = screens.exact->gpu;
    auto picture = zvk_render::read_texture(gpu, screens.exact->target->texture, 640, 480);
    ASSERT_TRUE(picture) << picture.error();

    // A second painter of the same frame into a plain overlay target.
    const CanvasView view = lay_out(screens, {{0, 0}, {720, 480}}, std::nullopt, 0);
    // A fresh painter shares the GPU and the session with the preview but none of its painter's
    // state, so leftovers from earlier frames cannot make the two agree.
    auto second = zvk_game::fe::Painter::create(gpu, gpu::TextureFormat::Rgba8Unorm);
    second.set_world(true, std::nullopt);
    const auto target = zvk_render::overlay::OverlayTarget::create(gpu.device, 640, 480);
    const auto depth = zvk_render::depth_view(gpu.device, 640, 480);
    // The time is the frame counter over 24, so 48 frames give 2.0. No harness frame runs between
    // the preview's last one and this call, which keeps the counter and the host as the preview
    // saw them.
    second.paint(gpu, target.view, depth, 640, 480, static_cast<double>(s.frames) / 24.0,
                 exact_frame(s, edit_table(s.current), view.margin), s.flow.host, *s.disc,
                 zvk_game::fe::flag_store(s.flow.host, s.flow.vm), nullptr);
    auto expected = target.read_rgba(gpu);
    ASSERT_TRUE(expected) << expected.error();
    // Has to hold before the loop, which indexes both pictures by the length of the first.
    ASSERT_EQ(picture->size(), expected->size());
    // Both counters count bytes, not pixels. A zero in differing would also come from two blank
    // pictures, so lit must pass a quarter of the 1228800 bytes, that is 307200.
    std::size_t differing = 0, lit = 0;
    for (std::size_t i = 0; i < picture->size(); ++i) {
        differing += (*picture)[i] != (*expected)[i];
        lit += (*picture)[i] != 0;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(lit, picture->size() / 4) << "the title paints most of the picture";

    // Alpha is made opaque for the PNG only after the comparison, which has to see the real
    // values.
    for (std::size_t i = 3; i < picture->size(); i += 4) (*picture)[i] = 255;
    auto png = zvk_assets::png::encode_rgba(640, 480, *picture);
    ASSERT_TRUE(png) << png.error();
    const std::filesystem::path path = std::filesystem::current_path() / "screen_exact.png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    // The PNG is already written here. Without pngcheck the test fails when CI is set in the
    // environment and is skipped otherwise.
    if (!zvk_testing::have_program("pngcheck")) {
        if (std::getenv("CI")) GTEST_FAIL() << "pngcheck is not installed";
        GTEST_SKIP() << "no pngcheck";
    }
    const auto checked = zvk_testing::run_command("pngcheck " + zvk_testing::shell_quoted(path.string()));
    EXPECT_EQ(checked.status, 0) << checked.output;
    std::cout << "exact preview: " << path.string() << "\n";
}

}  // namespace
}  // namespace zvk_studio::screens
