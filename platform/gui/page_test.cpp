// For a reviewer: one page with every widget kind and painter shape,
// rendered on the software driver and kept as a PNG beside the test.

#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gpu/test_fixture.hpp"
#include "gui/containers.hpp"
#include "gui/layout.hpp"
#include "gui/menus.hpp"
#include "gui/numbers.hpp"
#include "gui/painter.hpp"
#include "gui/panels.hpp"
#include "gui/progress.hpp"
#include "gui/widgets.hpp"
#include "testing/gui_harness.hpp"
#include "testing/png_writer.hpp"
#include "testing/run_command.hpp"

namespace {

using gui::Rect;
using gui::Rgba;
using gui::Vec2;
using zvk_testing::Harness;

// Draws the whole page each frame: a top bar, a left panel, and a central panel with widgets above
// and a painted canvas below. The members are the values the widgets edit, so they must live from
// frame to frame. The test counts the kinds this page leaves in the recorder, so taking out the
// only widget or shape of a kind makes it fail.
struct PageApp : gui::App {
    bool check = true, flag = false;
    double drag = 2.5, slide = 0.4;
    std::string field = "Stadiums", area = "Two lines\nof text";
    std::array<float, 3> rgb{0.8f, 0.3f, 0.2f};
    std::array<float, 4> rgba{0.2f, 0.6f, 0.9f, 0.5f};
    std::optional<gui::TextureHandle> picture;

    void frame(gui::Context& c) override {
        // The texture is made in the first frame, where a context is at hand, and kept for the
        // later ones.
        if (!picture) {
            std::vector<std::uint8_t> checker(16 * 16 * 4);
            for (int i = 0; i < 256; ++i) {
                // Squares of 4 by 4 texels: i / 64 counts bands of four rows. Texel 4 gives 1 + 0,
                // odd, so 230; texel 68, four rows lower, gives 1 + 1, even, so 60. Blue stays at
                // 255 in both.
                const std::uint8_t v = ((i % 16) / 4 + (i / 64)) % 2 ? 230 : 60;
                checker[i * 4] = v, checker[i * 4 + 1] = v, checker[i * 4 + 2] = 255, checker[i * 4 + 3] = 255;
            }
            // Nearest filtering keeps the edges of the squares hard when the picture is drawn
            // larger than its 16 texels.
            picture = *c.load_texture("checker", 16, 16, checker, {gui::Filter::Nearest, gui::Filter::Nearest});
        }
        gui::top_panel(c, {"bar", 36, 36, false, {Rgba{30, 30, 40, 255}}}, [&](Rect) {
            gui::menu_bar(c, [&] {
                gui::menu_button(c, "File", [&] { gui::menu_item(c, "Save"); });
                gui::label(c, "Every widget", {gui::LabelStyle::Strong});
            });
        });
        gui::left_panel(c, {"tree", 200, 96, true, {Rgba{24, 24, 30, 255}}}, [&](Rect) {
            // With an empty id the open state is kept under the title, "Layers".
            gui::collapsing(c, "Layers", "", true, [&] {
                gui::tree(c, "layer 1", true, [&] { gui::label(c, "Layer 1"); }, [&] { gui::selectable_label(c, true, "Object"); });
            });
            gui::scroll_rows(c, {"rows", 120}, 50, 18, [&](std::size_t i) { gui::label(c, "row " + std::to_string(i), {gui::LabelStyle::Weak}); });
            gui::progress_bar(c, 0.4f, "Importing", {212, 166, 74, 255});
        });
        gui::central_panel(c, {}, [&](Rect inner) {
            gui::grid(c, {"fields", 2, {8, 4}, true}, [&] {
                gui::label(c, "Check");
                gui::check_box(c, check, "Show grid");
                gui::end_row(c);
                gui::label(c, "Toggle");
                gui::toggle(c, flag, "Snap");
                gui::end_row(c);
                gui::label(c, "Choice");
                // Both radio buttons share one grid cell, because the row inside it keeps them on
                // one line.
                gui::horizontal(c, [&] {
                    gui::radio(c, true, "One");
                    gui::radio(c, false, "Two");
                });
                gui::end_row(c);
                gui::label(c, "Drag");
                // The bounds 0 and 10 hold the starting 2.5, so drawing the widget leaves the
                // value alone.
                gui::drag_value(c, "##drag", drag, {0.1, 0.0, 10.0, 2, "", " m"});
                gui::end_row(c);
                gui::label(c, "Slider");
                // The start of 0.4 lies within the range, and snapping to tenths applies only once
                // the slider is moved.
                gui::slider(c, "##slider", slide, {0, 1, 0.1, 1});
                gui::end_row(c);
                gui::label(c, "Name");
                gui::text_field(c, "##name", field, {180, "Pack name"});
                gui::end_row(c);
            });
            gui::text_area(c, "##notes", area, 2, 240);
            gui::horizontal(c, [&] {
                gui::button(c, "Build");
                // This label and hover text are what the test looks for: it hovers "Disabled" so
                // that the text lands in the picture.
                gui::button(c, "Disabled", {false, std::nullopt, "Needs a pack"});
                gui::small_button(c, "small");
                gui::combo(c, "##combo", 100, "Closed", nullptr);
            });
            gui::horizontal(c, [&] {
                gui::colour_button(c, "##swatch", {0.9f, 0.7f, 0.3f, 1}, {24, 24});
                gui::spinner(c, 18);
                gui::image(c, picture->id(), {24, 24});
                gui::label(c, "Monospace", {gui::LabelStyle::Monospace});
                gui::label(c, "Small", {gui::LabelStyle::Small, Rgba{232, 187, 92, 255}});
            });
            gui::colour_rgb(c, "RGB", rgb);
            gui::colour_rgba(c, "RGBA", rgba, false);
            gui::separator(c);
            // The canvas is the lowest 110 points of the panel, over its full width.
            const Rect canvas{{inner.min.x, inner.max.y - 110}, inner.max};
            // The painter's clip and colour mode hold until it is destroyed at the end of this
            // callback, so the widgets are all drawn before it.
            gui::Painter p(ImGui::GetWindowDrawList(), canvas, c.recorder());
            const float x = canvas.min.x + 10, y = canvas.min.y + 10;
            p.rect_filled({{x, y}, {x + 60, y + 40}}, 6, {134, 201, 127, 255});
            // Drawn outside, the 2 point stroke leaves the given rectangle uncovered; its path is
            // moved out by 1 and its corner radius grows from 4 to 5.
            p.rect_stroke({{x + 70, y}, {x + 130, y + 40}}, 4, {2, {227, 108, 92, 255}}, gui::StrokeSide::Outside);
            p.dashed_rect({{x + 140, y}, {x + 200, y + 40}}, {1, {232, 187, 92, 255}}, 5, 4);
            p.segment({x, y + 60}, {x + 60, y + 90}, {2, {255, 255, 255, 255}});
            // The same zigzag serves the solid line here and the dashed one below, whose dashes
            // have to bend round its corners.
            const Vec2 zig[] = {{x + 70, y + 90}, {x + 90, y + 60}, {x + 110, y + 90}, {x + 130, y + 60}};
            p.line(zig, {2, {212, 166, 74, 255}});
            const Vec2 tri[] = {{x + 140, y + 90}, {x + 170, y + 55}, {x + 200, y + 90}};
            p.closed_line(tri, {1, {255, 255, 255, 255}});
            p.convex_polygon(tri, {40, 40, 90, 128});
            p.dashed_line(zig, {1, {100, 100, 255, 255}}, 3, 3);
            // An alpha of 0 with colour left in it is a premultiplied additive fill: it brightens
            // what lies below, and must not be skipped as invisible.
            p.circle_filled({x + 230, y + 20}, 16, {100, 50, 0, 0});
            p.circle_stroke({x + 230, y + 70}, 16, {2, {255, 255, 255, 255}});
            // Three corners of different colour with empty texture coordinates, which do not
            // matter as the mesh is drawn without a texture.
            const gui::MeshVertex v[] = {{{x + 260, y}, {}, {255, 0, 0, 255}},
                                         {{x + 320, y}, {}, {0, 255, 0, 255}},
                                         {{x + 290, y + 40}, {}, {0, 0, 255, 255}}};
            const std::uint32_t idx[] = {0, 1, 2};
            p.mesh(v, idx, std::nullopt);
            p.image(picture->id(), {{x + 260, y + 50}, {x + 300, y + 90}}, {{0, 0}, {1, 1}}, {255, 255, 255, 255});
            // The text starts at the anchor's x and is centred on its y; the null font selects
            // ImGui's current one.
            p.text({x + 330, y + 20}, gui::Align::Min, gui::Align::Center, "Painted", nullptr, 16, {246, 227, 176, 255});
        });
    }
    std::array<float, 4> clear_colour() const override { return {16 / 255.0f, 16 / 255.0f, 20 / 255.0f, 1}; }
};

// Supplies the device, queue and adapter that the harness renders with.
class GuiPage : public gpu::testing::GpuTest {};

TEST_F(GuiPage, EveryWidgetAndShapeOnOnePageMakesAPngThatPassesPngcheck) {
    auto made = Harness::start([](gui::Context&, const std::optional<gui::RenderState>&) { return std::make_unique<PageApp>(); },
                               {640, 480}, zvk_testing::HarnessGpu{device, queue, adapter()});
    ASSERT_TRUE(made) << made.error();
    Harness& h = **made;
    h.input.pointer = Vec2{0, 0};
    // Several frames run before the hover, the first of which also loads the texture.
    for (int i = 0; i < 3; ++i) h.frame();
    // The disabled button's hover text shows in the picture too.
    ASSERT_TRUE(h.hover("Disabled"));
    h.frame();
    std::set<gui::ItemKind> items;
    for (const auto& i : h.recorder.items) items.insert(i.kind);
    // Casting the last kind to a number and adding 1 gives the count of kinds, as long as they are
    // numbered from 0 without gaps and `Area` stays last. A kind added before it must also appear
    // on the page.
    EXPECT_EQ(items.size(), std::size_t(gui::ItemKind::Area) + 1) << "every kind of item";
    std::set<gui::ShapeKind> shapes;
    for (const auto& s : h.recorder.shapes) shapes.insert(s.kind);
    // The same count for shapes, with `Image` as the last kind.
    EXPECT_EQ(shapes.size(), std::size_t(gui::ShapeKind::Image) + 1) << "every kind of shape";

    auto frame = h.read_frame();
    ASSERT_TRUE(frame) << frame.error();
    zvk_testing::PngPicture picture{h.frame_width(), h.frame_height(), 6, 8};
    picture.samples.assign(frame->begin(), frame->end());
    // The painted canvas lies over an opaque clear: the picture is opaque.
    for (std::size_t i = 3; i < picture.samples.size(); i += 4) picture.samples[i] = 255;
    const auto png = zvk_testing::write_png(picture);
    const std::filesystem::path path = std::filesystem::current_path() / "gui_widget_page.png";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before pngcheck reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    if (!zvk_testing::have_program("pngcheck")) {
        // Where CI is set a missing pngcheck is a failure, so the check cannot drop out unnoticed;
        // elsewhere the test is skipped, with the picture already written.
        if (std::getenv("CI")) GTEST_FAIL() << "pngcheck is not installed";
        GTEST_SKIP() << "no pngcheck";
    }
    // Quoted because the working directory may contain spaces or other characters the shell would
    // interpret.
    const auto checked = zvk_testing::run_command("pngcheck " + zvk_testing::shell_quoted(path.string()));
    EXPECT_EQ(checked.status, 0) << checked.output;
    std::cout << "widget page: " << path.string() << "\n";
}

}  // namespace
