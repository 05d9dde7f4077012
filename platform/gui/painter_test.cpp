// The painter's shapes, read from the widget log, and its premultiplied
// colours on the software driver.

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gpu/test_fixture.hpp"
#include "gui/painter.hpp"
#include "testing/gui_harness.hpp"

namespace {

using gui::Painter;
using gui::Rect;
using gui::Rgba;
using gui::ShapeKind;
using gui::Vec2;
using zvk_testing::Harness;

// Hands each frame to the test's own function, with a painter over the whole 300 by 200 screen
// that records into the harness's log. `paint` must be set before the first frame: calling an
// empty std::function throws.
struct PaintApp : gui::App {
    std::function<void(gui::Context&, Painter&)> paint;
    void frame(gui::Context& c) override {
        Painter p(ImGui::GetForegroundDrawList(), {{0, 0}, {300, 200}}, c.recorder());
        paint(c, p);
    }
    // Opaque black, so a pixel read back holds just what the shapes added to it.
    std::array<float, 4> clear_colour() const override { return {0, 0, 0, 1}; }
};

// Builds a harness whose app paints with `paint`. The function is copied into the app, but what a
// test captures by reference must outlive the frames it runs. A failed start is reported here and
// answers null, so each test asserts the pointer before using it.
std::unique_ptr<Harness> start(std::function<void(gui::Context&, Painter&)> paint,
                               std::optional<zvk_testing::HarnessGpu> gpu = std::nullopt) {
    auto made = Harness::start(
        [paint](gui::Context&, const std::optional<gui::RenderState>&) {
            auto app = std::make_unique<PaintApp>();
            app->paint = paint;
            return app;
        },
        {300, 200}, gpu);
    EXPECT_TRUE(made) << made.error();
    return made ? std::move(*made) : nullptr;
}

// Copies the recorded shapes of one kind in the order they were painted, which lets tests match
// them by index.
std::vector<gui::Shape> of_kind(const Harness& h, ShapeKind kind) {
    std::vector<gui::Shape> out;
    for (const auto& s : h.recorder.shapes) {
        if (s.kind == kind) out.push_back(s);
    }
    return out;
}

// A dash and its gap take 5 + 4 = 9 points, so a 90-point side holds ten of them exactly and each
// side starts with a fresh dash: 4 × 10 = 40.
TEST(GuiPainter, ADashedRectangleHasTenDashesAlongEachNinetyPointSide) {
    const Rect square{{10, 10}, {100, 100}};
    auto h = start([&](gui::Context&, Painter& p) { p.dashed_rect(square, {1, {255, 255, 255, 255}}, 5, 4); });
    ASSERT_TRUE(h);
    h->frame();
    const auto dashes = of_kind(*h, ShapeKind::Dash);
    EXPECT_EQ(dashes.size(), 40u);
    int top = 0;
    for (const auto& d : dashes) {
        // All points must lie on y = 10. The right side's dashes run along x = 100 and may touch
        // the top at one end, but not with every point.
        const bool on_top = std::all_of(d.points.begin(), d.points.end(), [](Vec2 p) { return p.y == 10; });
        if (!on_top) continue;
        ++top;
        EXPECT_NEAR(std::hypot(d.points.back().x - d.points.front().x, 0), 5, 1e-4);
    }
    EXPECT_EQ(top, 10);
}

// The path is 7 + 20 = 27 points long and a dash with its gap takes 12, so dashes cover 0 to 8, 12
// to 20 and 24 to 27. Past the corner the height is the distance less 7: the second dash runs from
// y = 5 to y = 13.
TEST(GuiPainter, ADashTurnsTheCornerItReaches) {
    // A 7-point side: the first dash turns the corner; the line ends inside
    // the third, which is drawn as far as it goes.
    auto h = start([](gui::Context&, Painter& p) {
        const Vec2 bend[] = {{0, 0}, {7, 0}, {7, 20}};
        p.dashed_line(bend, {1, {255, 255, 255, 255}}, 8, 4);
    });
    ASSERT_TRUE(h);
    h->frame();
    const auto dashes = of_kind(*h, ShapeKind::Dash);
    ASSERT_EQ(dashes.size(), 3u);
    EXPECT_EQ(dashes[0].points, (std::vector<Vec2>{{0, 0}, {7, 0}, {7, 1}}));
    EXPECT_EQ(dashes[1].points, (std::vector<Vec2>{{7, 5}, {7, 13}}));
    EXPECT_EQ(dashes[2].points, (std::vector<Vec2>{{7, 17}, {7, 20}}));
}

// The log holds the stroke's centre line, not its outer edge. With a width of 2 that line is moved
// in by 1, left in place or moved out by 1.
TEST(GuiPainter, StrokesLieInsideOnOrOutsideTheEdge) {
    const Rect r{{20, 20}, {60, 50}};
    auto h = start([&](gui::Context&, Painter& p) {
        for (auto side : {gui::StrokeSide::Inside, gui::StrokeSide::Middle, gui::StrokeSide::Outside}) {
            p.rect_stroke(r, 4, {2, {255, 0, 0, 255}}, side);
        }
    });
    ASSERT_TRUE(h);
    h->frame();
    const auto strokes = of_kind(*h, ShapeKind::RectStroke);
    ASSERT_EQ(strokes.size(), 3u);
    const float half = 1;
    // Inside: the stroke's outer edge is the rectangle's.
    EXPECT_FLOAT_EQ(strokes[0].points[0].x - half, r.min.x);
    EXPECT_FLOAT_EQ(strokes[0].points[1].y + half, r.max.y);
    // The radius moves with the centre line, so the corners stay concentric: 4 becomes 3 inside
    // and 5 outside.
    EXPECT_FLOAT_EQ(strokes[0].rounding, 3);
    EXPECT_FLOAT_EQ(strokes[1].points[0].x, r.min.x);
    // Outside: its inner edge is the rectangle's, so it lies wholly outside.
    EXPECT_FLOAT_EQ(strokes[2].points[0].x + half, r.min.x);
    EXPECT_FLOAT_EQ(strokes[2].points[0].y + half, r.min.y);
    EXPECT_FLOAT_EQ(strokes[2].points[1].x - half, r.max.x);
    EXPECT_FLOAT_EQ(strokes[2].points[1].y - half, r.max.y);
    EXPECT_FLOAT_EQ(strokes[2].rounding, 5);
}

// Each call has one thing wrong: a NaN coordinate or radius, a dash of no length, an index past
// the vertices, or an index count that is not a multiple of three.
TEST(GuiPainter, ShapesFromBadNumbersAreLeftOut) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto h = start([&](gui::Context&, Painter& p) {
        const Rgba c{1, 2, 3, 4};
        p.rect_filled({{nan, 0}, {10, 10}}, 0, c);
        p.segment({0, 0}, {nan, 1}, {1, c});
        p.circle_filled({5, 5}, nan, c);
        p.dashed_line(std::vector<Vec2>{{0, 0}, {100, 0}}, {1, c}, 0, 4);
        // The numbers are finite, but length over dash is 1e60, beyond a float's range. Stepping
        // dash by dash would not end in useful time, so the painter has to bound the count.
        p.dashed_line(std::vector<Vec2>{{0, 0}, {1e30f, 0}}, {1, c}, 1e-30f, 0);
        const gui::MeshVertex v[] = {{{0, 0}, {0, 0}, c}, {{1, 0}, {0, 0}, c}, {{0, 1}, {0, 0}, c}};
        const std::uint32_t past[] = {0, 1, 3};
        p.mesh(v, past, std::nullopt);
        const std::uint32_t odd[] = {0, 1};
        p.mesh(v, odd, std::nullopt);
        p.text({nan, 0}, gui::Align::Min, gui::Align::Min, "x", nullptr, 13, c);
    });
    ASSERT_TRUE(h);
    h->frame();
    std::size_t dashes = 0;
    // The comparison adds 0 or 1 for each shape. If the sum equals the size of the log, nothing
    // but dashes was recorded.
    for (const auto& s : h->recorder.shapes) dashes += s.kind == ShapeKind::Dash;
    EXPECT_EQ(h->recorder.shapes.size(), dashes) << "only the bounded dashes of the huge line";
    EXPECT_LE(dashes, 100000u);
}

class GuiPainterGpu : public gpu::testing::GpuTest {};

// Premultiplied blending adds the source colour to what the background keeps after the source's
// alpha. Over black, the rectangle with alpha 0 therefore reads 100, 50, where ordinary alpha
// blending would show nothing. The half-covering white reads 128, where multiplying by alpha again
// would give about 64.
TEST_F(GuiPainterGpu, PremultipliedShapesAndMeshColoursComeOutAsGiven) {
    auto h = start(
        [](gui::Context&, Painter& p) {
            // Additive: alpha 0 with colour.
            p.rect_filled({{10, 10}, {100, 100}}, 0, {100, 50, 0, 0});
            // Half-covering white, premultiplied.
            p.circle_filled({200, 50}, 30, {128, 128, 128, 128});
            const gui::MeshVertex v[] = {{{150, 120}, {}, {0, 0, 255, 255}},
                                         {{290, 120}, {}, {0, 0, 255, 255}},
                                         {{150, 190}, {}, {0, 0, 255, 255}}};
            const std::uint32_t i[] = {0, 1, 2};
            p.mesh(v, i, std::nullopt);
            p.text({20, 150}, gui::Align::Min, gui::Align::Center, "Painted", nullptr, 20, {255, 255, 255, 255});
        },
        zvk_testing::HarnessGpu{device, queue, adapter()});
    ASSERT_TRUE(h);
    h->frame();
    auto f = h->read_frame();
    ASSERT_TRUE(f) << f.error();
    const auto at = [&](Vec2 p) { return h->pixel(*f, p); };
    EXPECT_NEAR(at({50, 50})[0], 100, 1);
    EXPECT_NEAR(at({50, 50})[1], 50, 1);
    EXPECT_NEAR(at({200, 50})[0], 128, 2);
    // The triangle's right angle is at (150, 120) with legs of 140 and 70. This point lies 20/140
    // + 10/70 = 0.29 along them, which is below 1 and so inside; (280, 185) gives 1.86.
    EXPECT_NEAR(at({170, 130})[2], 255, 1);
    EXPECT_EQ(at({280, 185})[2], 0) << "outside the triangle";
    const auto texts = of_kind(*h, ShapeKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    // Points 0 and 1 are the text box's corners. Centred vertically on the anchor, their mean
    // height must be the anchor's 150, whatever the font's line height.
    EXPECT_NEAR((texts[0].points[0].y + texts[0].points[1].y) / 2, 150, 0.5);
}

}  // namespace
