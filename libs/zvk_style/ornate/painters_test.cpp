// The ornate painters' shapes and meshes, from the shape log and the draw
// list, with the art present and missing.

#include <cmath>

#include <gtest/gtest.h>

#include "testing/paint_capture.hpp"
#include "testing/png_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_style/ornate/colour.hpp"
#include "zvk_style/ornate/inside.hpp"
#include "zvk_style/ornate/painters.hpp"
#include "zvk_style/ornate/spaced.hpp"

namespace {

using gui::Rect;
using gui::Rgba;
using gui::ShapeKind;
using gui::Vec2;
using zvk_style::ornate::Art;
using zvk_style::ornate::FrameKind;
using zvk_testing::Painted;

// These three have the same values as their namesakes in palette.hpp but are written out again, so
// a change to the palette has to be followed here.
constexpr Rgba gold{212, 166, 74, 255};
constexpr Rgba dark_gold{140, 106, 42, 255};
constexpr Rgba pale_gold{246, 227, 176, 255};
// Gold at 85% opacity. The colours are premultiplied, so all four channels shrink together: 212 x
// 0.85 = 180.2 gives 180, and 255 x 0.85 = 216.75 gives 217.
constexpr Rgba gold_85{180, 141, 63, 217};

// Each test paints through the capture, then checks either the logged shapes or the returned
// vertices, indices and textures. An Art loaded by a test is a local of the test body, so it goes
// before the capture whose context loaded its textures.
class StylePainters : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, which is why the tests use
        // the capture without checking it again.
        capture = zvk_testing::PaintCapture::start({640, 480});
        ASSERT_TRUE(capture);
    }

    // The frame pieces: corners of 16 x 16 texels, a line of 8 x 4.
    Art frame_art() {
        // Colour type 6 at 8 bits is RGBA, so a picture needs w * h * 4 samples; with all of them
        // 255 it is opaque white.
        const auto png = [](std::uint32_t w, std::uint32_t h) {
            return zvk_testing::write_png({w, h, 6, 8, std::vector<std::uint16_t>(std::size_t{w} * h * 4, 255)});
        };
        dir.write("corner.png", png(16, 16));
        dir.write("corner_simple.png", png(16, 16));
        dir.write("gold_line.png", png(8, 4));
        return Art::load(capture->context(), dir.path());
    }

    // Returns copies in the order of the log, so a test that indexes the result also checks the
    // order of painting among shapes of that kind.
    std::vector<gui::Shape> shapes(ShapeKind kind) const {
        std::vector<gui::Shape> out;
        for (const auto& s : capture->shapes()) {
            if (s.kind == kind) out.push_back(s);
        }
        return out;
    }

    // Covers the vertices that a test does not compare one by one: a division by a zero length
    // would show up here as NaN or infinity.
    static void no_nan(const Painted& painted) {
        for (const auto& v : painted.vertices) {
            EXPECT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y) && std::isfinite(v.uv.x) &&
                        std::isfinite(v.uv.y));
        }
    }

    std::unique_ptr<zvk_testing::PaintCapture> capture;
    zvk_testing::TempDir dir;
};

TEST_F(StylePainters, WithoutArtAnOutlineIsTwoStrokedRectanglesAndFourVectorCorners) {
    const Art none;
    const Rect r{{100, 50}, {400, 250}};
    capture->paint([&](gui::Context&, gui::Painter& p) { zvk_style::ornate::outline(p, r, none, 8, 40); });
    const auto rects = shapes(ShapeKind::RectStroke);
    ASSERT_EQ(rects.size(), 2u);
    // The inset is half the stroke's width: a 1.5 stroke centred 0.75 inside the rectangle has its
    // outer side exactly on the rectangle's edge. The corner rounding shrinks by the same 0.75,
    // which keeps the curve parallel to the edge.
    EXPECT_EQ(rects[0].points, (std::vector<Vec2>{{100.75f, 50.75f}, {399.25f, 249.25f}}));
    EXPECT_EQ(rects[0].colours[0], dark_gold);
    EXPECT_EQ(rects[0].width, 1.5f);
    EXPECT_EQ(rects[0].rounding, 8 - 0.75f);
    // The inner stroke is 1 wide and centred 4.5 inside, so it covers the band from 4 to 5 points
    // in from the edge.
    EXPECT_EQ(rects[1].points, (std::vector<Vec2>{{104.5f, 54.5f}, {395.5f, 245.5f}}));
    EXPECT_EQ(rects[1].colours[0], gold_85);
    EXPECT_EQ(rects[1].width, 1.0f);
    EXPECT_EQ(rects[1].rounding, 5 - 0.5f);

    const auto segments = shapes(ShapeKind::Segment);
    const auto diamonds = shapes(ShapeKind::ConvexPolygon);
    ASSERT_EQ(segments.size(), 8u);
    ASSERT_EQ(diamonds.size(), 4u);
    // A corner of the rectangle and the signs that point from it into the rectangle, so one set of
    // offsets describes all four corners.
    struct Corner {
        Vec2 p;
        float dx, dy;
    };
    // The order is part of the expectation: top left, top right, bottom left, bottom right, as the
    // loop matches corner i with segments 2i and 2i + 1 and with diamond i.
    const Corner corners[] = {{{100, 50}, 1, 1}, {{400, 50}, -1, 1}, {{100, 250}, 1, -1}, {{400, 250}, -1, -1}};
    for (int i = 0; i < 4; ++i) {
        const auto [p, dx, dy] = corners[i];
        // Both arms start from one point 7 inside the corner and run 20 inwards. At the top right
        // that is (393, 57), with arms to (373, 57) and (393, 77).
        const Vec2 a{p.x + 7 * dx, p.y + 7 * dy};
        EXPECT_EQ(segments[2 * i].points, (std::vector<Vec2>{a, {a.x + 20 * dx, a.y}}));
        EXPECT_EQ(segments[2 * i + 1].points, (std::vector<Vec2>{a, {a.x, a.y + 20 * dy}}));
        EXPECT_EQ(segments[2 * i].colours[0], gold);
        EXPECT_EQ(segments[2 * i].width, 1.5f);
        // The diamond is centred 12 inside the corner both ways, and its points go clockwise on
        // the screen from the top one, each 3.5 from the centre.
        const Vec2 c{p.x + 12 * dx, p.y + 12 * dy};
        EXPECT_EQ(diamonds[i].points, (std::vector<Vec2>{{c.x, c.y - 3.5f}, {c.x + 3.5f, c.y}, {c.x, c.y + 3.5f},
                                                          {c.x - 3.5f, c.y}}));
        EXPECT_EQ(diamonds[i].colours[0], pale_gold);
        EXPECT_EQ(diamonds[i].width, 0);
    }
}

TEST_F(StylePainters, WithArtAnOutlineIsEdgeQuadsOfTheRepeatingLineAndMirroredCorners) {
    const Art art = frame_art();
    const auto line = art.get("gold_line")->id();
    const auto corner = art.get("corner")->id();
    // c = 32, s = 2, line 8 thick, one repeat 16 long.
    auto wide = capture->paint(
        [&](gui::Context&, gui::Painter& p) { zvk_style::ornate::outline(p, {{0, 0}, {400, 300}}, art, 0, 32); });
    no_nan(wide);
    // Four edge quads come first and four corner quads after them, at four vertices each: vertices
    // 0 to 15 are edges, 16 to 31 corners.
    ASSERT_EQ(wide.vertices.size(), 32u);
    // Each texture appears once because the quads are grouped by texture, the line's before the
    // corner's.
    EXPECT_EQ(wide.textures, (std::vector<gui::TextureId>{line, corner}));
    const auto at = [&](std::size_t i) { return std::pair{wide.vertices[i].pos, wide.vertices[i].uv}; };
    EXPECT_EQ(at(0), (std::pair{Vec2{32, 2}, Vec2{0, 0}}));
    // The top edge runs between the corners, 400 - 2 x 32 = 336 long, and a repeat is 16, so u
    // ends at 336 / 16 = 21. The line starts 2 points inside the rectangle, one texel at this
    // scale.
    EXPECT_EQ(at(1), (std::pair{Vec2{368, 2}, Vec2{21, 0}}));
    EXPECT_EQ(at(2), (std::pair{Vec2{368, 10}, Vec2{21, 1}}));
    // On the bottom edge v = 0 is again on the outer side, at y = 298, and v = 1 on the inner side
    // at 290, so the line is mirrored from the top edge and not just moved.
    EXPECT_EQ(at(4), (std::pair{Vec2{32, 298}, Vec2{0, 0}}));
    EXPECT_EQ(at(6), (std::pair{Vec2{368, 290}, Vec2{21, 1}}));
    EXPECT_EQ(at(8), (std::pair{Vec2{2, 32}, Vec2{0, 0}}));
    // The side edges are 300 - 64 = 236 long, and 236 / 16 = 14.75: the line keeps its scale and
    // is cut off in the middle of a repeat instead of being stretched to a whole number.
    EXPECT_EQ(at(10), (std::pair{Vec2{10, 268}, Vec2{14.75f, 1}}));
    // Top-right corner: (0, 0) on the corner, u inwards along the top.
    EXPECT_EQ(at(20), (std::pair{Vec2{400, 0}, Vec2{0, 0}}));
    EXPECT_EQ(at(21), (std::pair{Vec2{368, 0}, Vec2{1, 0}}));
    EXPECT_EQ(at(22), (std::pair{Vec2{368, 32}, Vec2{1, 1}}));
    // The last vertex belongs to the bottom right corner: straight up from (400, 300) by the
    // corner's 32, where only v has moved.
    EXPECT_EQ(at(31), (std::pair{Vec2{400, 268}, Vec2{0, 1}}));
    EXPECT_EQ(std::vector<std::uint32_t>(wide.indices.begin(), wide.indices.begin() + 6),
              (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));

    // Narrower than twice the frame width: corners of half the width, no
    // horizontal edges.
    auto narrow = capture->paint(
        [&](gui::Context&, gui::Painter& p) { zvk_style::ornate::outline(p, {{0, 0}, {50, 200}}, art, 0, 32); });
    no_nan(narrow);
    // Two side edges and four corners make six quads, so 24 vertices, and the corners begin at
    // vertex 8.
    ASSERT_EQ(narrow.vertices.size(), 24u);
    // Half of 50 is 25, so a texel of the 16-texel corner is 25 / 16 points. The side edge is
    // inset by that one texel and starts below the corner, at y = 25.
    EXPECT_EQ(narrow.vertices[0].pos, (Vec2{25 / 16.0f, 25}));
    EXPECT_EQ(narrow.vertices[8].pos, (Vec2{0, 0}));
    EXPECT_EQ(narrow.vertices[10].pos, (Vec2{25, 25}));
}

TEST_F(StylePainters, WithTheLineButNoOrnateCornerTheFallbackDrawsTheOrnatePieceOnly) {
    zvk_testing::TempDir only;
    // The sample counts are width x height x 4: 8 x 4 x 4 = 128 for the line and 16 x 16 x 4 =
    // 1024 for the corner.
    only.write("gold_line.png", zvk_testing::write_png({8, 4, 6, 8, std::vector<std::uint16_t>(128, 1)}));
    only.write("corner.png", zvk_testing::write_png({16, 16, 6, 8, std::vector<std::uint16_t>(1024, 1)}));
    const Art art = Art::load(capture->context(), only.path());
    auto drawn = capture->paint([&](gui::Context&, gui::Painter& p) {
        // The folder has no corner_simple.png, and for this kind that brings the two plain strokes
        // back even though the line's picture is there. The corners still come from corner.png, so
        // no vector arms are drawn.
        zvk_style::ornate::outline_with(p, {{0, 0}, {200, 100}}, art, FrameKind{true}, 0, 30);
    });
    EXPECT_EQ(shapes(ShapeKind::RectStroke).size(), 2u);
    EXPECT_TRUE(shapes(ShapeKind::Segment).empty());
    const auto corners = shapes(ShapeKind::Mesh);
    ASSERT_EQ(corners.size(), 4u);
    // Each corner quad starts on the rectangle's own corner, goes inwards along the horizontal
    // edge, then to the inner point, then back to the vertical edge. The pieces are 30 wide, the
    // frame width passed in.
    EXPECT_EQ(corners[1].points, (std::vector<Vec2>{{200, 0}, {170, 0}, {170, 30}, {200, 30}}));
    EXPECT_EQ(corners[2].points, (std::vector<Vec2>{{0, 100}, {30, 100}, {30, 70}, {0, 70}}));
    EXPECT_EQ(drawn.textures.back(), art.get("corner")->id());
}

TEST_F(StylePainters, ABorderRunsItsLineContinuouslyOrFallsBackToTwoOctagons) {
    const Art art = frame_art();
    auto square = capture->paint(
        [&](gui::Context&, gui::Painter& p) { zvk_style::ornate::border(p, {{0, 0}, {200, 100}}, art, 0, 1); });
    no_nan(square);
    ASSERT_EQ(square.vertices.size(), 16u);
    EXPECT_EQ(square.textures, std::vector<gui::TextureId>{art.get("gold_line")->id()});
    // At scale 1 the line lies one texel inside the rectangle, so its outer path runs from (1, 1)
    // to (199, 99), with sides of 198 and 98.
    const float lengths[] = {198, 98, 198, 98};
    float u = 0;
    for (int k = 0; k < 4; ++k) {
        const auto* q = &square.vertices[4 * k];
        // A repeat is 8 texels long and u carries on from side to side, so the pattern has no
        // break at a corner. The sides start at u = 0, 24.75, 37 and 61.75, and the last ends at
        // 592 / 8 = 74.
        EXPECT_FLOAT_EQ(q[0].uv.x, u / 8);
        EXPECT_FLOAT_EQ(q[1].uv.x, (u + lengths[k]) / 8);
        EXPECT_FLOAT_EQ(q[2].uv.x, (u + lengths[k]) / 8);
        EXPECT_EQ(q[0].uv.y, 0);
        EXPECT_EQ(q[2].uv.y, 1);
        u += lengths[k];
    }
    EXPECT_EQ(square.vertices[0].pos, (Vec2{1, 1}));
    // The inner side is 4 points, the line's thickness, further in on both axes, so neighbouring
    // sides meet in a mitre.
    EXPECT_EQ(square.vertices[3].pos, (Vec2{5, 5}));

    auto chamfered = capture->paint(
        [&](gui::Context&, gui::Painter& p) { zvk_style::ornate::border(p, {{0, 0}, {200, 100}}, art, 20, 1); });
    // Cutting the corners turns four sides into eight, with one quad for each.
    EXPECT_EQ(chamfered.vertices.size(), 32u);

    const Art none;
    const float cut = 20;
    capture->paint([&](gui::Context&, gui::Painter& p) { zvk_style::ornate::border(p, {{0, 0}, {200, 100}}, none, cut, 1); });
    const auto paths = shapes(ShapeKind::ClosedLine);
    ASSERT_EQ(paths.size(), 2u);
    // Moving all eight sides of an octagon inwards by d shortens its cut by d(2 - √2): the slanted
    // side moves √2 d along x + y while the rectangle's corner moves 2d. Here 20 becomes about
    // 19.56, and for the inner path, with d = 4.5, about 17.36. Keeping 20 would make the slanted
    // sides uneven in distance from the edge.
    const float c1 = cut - 0.75f * (2 - std::sqrt(2.0f));
    const auto first = zvk_style::ornate::octagon({{0.75f, 0.75f}, {199.25f, 99.25f}}, c1);
    EXPECT_EQ(paths[0].points, (std::vector<Vec2>{first.begin(), first.end()}));
    EXPECT_EQ(paths[0].colours[0], dark_gold);
    EXPECT_EQ(paths[0].width, 1.5f);
    const float c2 = cut - 4.5f * (2 - std::sqrt(2.0f));
    const auto second = zvk_style::ornate::octagon({{4.5f, 4.5f}, {195.5f, 95.5f}}, c2);
    EXPECT_EQ(paths[1].points, (std::vector<Vec2>{second.begin(), second.end()}));
    EXPECT_EQ(paths[1].colours[0], gold_85);
    EXPECT_EQ(paths[1].width, 1.0f);
}

TEST_F(StylePainters, ASlicedStretchKeepsItsEndsUnlessTheRectangleIsTooNarrow) {
    std::vector<std::uint8_t> pixels(64 * 16 * 4, 255);
    const auto t = *capture->context().load_texture("slices", 64, 16, pixels);
    const Rgba tint{1, 2, 3, 4};
    // k = 2: the ends 16 wide, the centre 32; at least 64 keeps them.
    auto wide = capture->paint([&](gui::Context&, gui::Painter& p) {
        zvk_style::ornate::sliced(p, t, {{0, 0}, {200, 32}}, tint, 8, 16);
    });
    // The two stretched spans share what is left: (200 - 64) / 2 = 68 each, so the columns fall at
    // 16, 16 + 68 = 84, 84 + 32 = 116 and 116 + 68 = 184.
    const float xs[] = {0, 16, 84, 116, 184, 200};
    // In texels of the 64 wide texture the columns are 0, 8, 24, 40, 56 and 64. The centre's 16
    // texels lie around the middle, from 24 to 40.
    const float us[] = {0, 0.125f, 0.375f, 0.625f, 0.875f, 1};
    ASSERT_EQ(wide.vertices.size(), 12u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(wide.vertices[2 * k].pos, (Vec2{xs[k], 0}));
        EXPECT_EQ(wide.vertices[2 * k].uv, (Vec2{us[k], 0}));
        EXPECT_EQ(wide.vertices[2 * k + 1].pos, (Vec2{xs[k], 32}));
        EXPECT_EQ(wide.vertices[2 * k + 1].colour, tint);
    }
    // Vertices come in pairs, top then bottom, one pair a column. Neighbouring spans share a pair,
    // so five spans need only 12 vertices.
    EXPECT_EQ(std::vector<std::uint32_t>(wide.indices.begin(), wide.indices.begin() + 6),
              (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2}));
    auto narrow = capture->paint([&](gui::Context&, gui::Painter& p) {
        zvk_style::ornate::sliced(p, t, {{0, 0}, {63, 32}}, tint, 8, 16);
    });
    // One point short of 64, the whole texture is stretched over a single quad.
    ASSERT_EQ(narrow.vertices.size(), 4u);
    EXPECT_EQ(narrow.vertices[2].pos, (Vec2{63, 0}));
    EXPECT_EQ(narrow.vertices[2].uv, (Vec2{1, 0}));
}

TEST_F(StylePainters, ColoursMixPremultipliedAndGradientsAreMadeOncePerPairAndFlag) {
    using zvk_style::ornate::lerp;
    struct Case {
        Rgba a, b;
        float t;
        Rgba want;
    };
    // The inputs are unmultiplied and the result premultiplied: white fading to clear white gives
    // 128 in all four channels at the halfway point, and {10, 20, 30, 40} mixed with itself gives
    // 10 x 40 / 255 = 1.57, rounded to 2.
    for (const Case& k : {Case{{}, {}, 0.5f, {}}, Case{{0, 0, 0, 0}, {0, 0, 0, 0}, 0.3f, {0, 0, 0, 0}},
                          Case{{0, 0, 0, 255}, {255, 255, 255, 255}, 0.5f, {128, 128, 128, 255}},
                          Case{{200, 100, 0, 255}, {100, 50, 20, 255}, 0.25f, {175, 88, 5, 255}},
                          Case{{255, 255, 255, 255}, {255, 255, 255, 0}, 0.5f, {128, 128, 128, 128}},
                          Case{{10, 20, 30, 40}, {10, 20, 30, 40}, 2.0f, {2, 3, 5, 40}}}) {
        EXPECT_EQ(lerp(k.a, k.b, k.t), k.want);
    }
    auto& context = capture->context();
    const auto before = context.texture_memory().size();
    const auto one = zvk_style::ornate::gradient(context, gold, dark_gold, true);
    const auto again = zvk_style::ornate::gradient(context, gold, dark_gold, true);
    const auto flat = zvk_style::ornate::gradient(context, gold, dark_gold, false);
    ASSERT_TRUE(one && again && flat);
    EXPECT_EQ(one->id(), again->id());
    EXPECT_NE(one->id(), flat->id());
    // Three calls add two textures: the repeated call gets the first one back, while the other
    // direction needs its own.
    EXPECT_EQ(context.texture_memory().size(), before + 2);
    EXPECT_EQ(one->width(), 1u);
    EXPECT_EQ(one->height(), 64u);
    EXPECT_EQ(flat->width(), 64u);

    auto drawn = capture->paint([&](gui::Context& c, gui::Painter& p) {
        zvk_style::ornate::fill_gradient(p, c, {{10, 10}, {110, 60}}, gold, dark_gold, true, 6.4f);
    });
    const auto images = shapes(ShapeKind::Image);
    ASSERT_EQ(images.size(), 1u);
    // An image logs its two corners and then its two texture coordinates, so the gradient is
    // stretched once over the rectangle.
    EXPECT_EQ(images[0].points, (std::vector<Vec2>{{10, 10}, {110, 60}, {0, 0}, {1, 1}}));
    EXPECT_EQ(images[0].rounding, 6);
    EXPECT_EQ(images[0].colours[0], (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(drawn.textures, std::vector<gui::TextureId>{one->id()});
    // fill_gradient found the texture made above for the same colours and direction, so the count
    // has not moved.
    EXPECT_EQ(context.texture_memory().size(), before + 2);
}

TEST_F(StylePainters, AGlowIsEightWideningFadingRings) {
    const Rgba colour{200, 100, 40, 255};
    capture->paint([&](gui::Context&, gui::Painter& p) {
        zvk_style::ornate::glow(p, {{100, 100}, {200, 150}}, colour, 4, 16);
    });
    const auto rings = shapes(ShapeKind::RectStroke);
    ASSERT_EQ(rings.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        // Ring i sits in the middle of its eighth of the extent: with an extent of 16 the first is
        // 1 point out and the last 15.
        const float t = (i + 0.5f) / 8;
        const float m = 0.55f * (1 - t) * (1 - t);
        SCOPED_TRACE(i);
        EXPECT_EQ(rings[i].points, (std::vector<Vec2>{{100 - t * 16, 100 - t * 16}, {200 + t * 16, 150 + t * 16}}));
        // The rings are 2 points apart and each stroke is 2.6 wide, so neighbours overlap by 0.6
        // and leave no gaps.
        EXPECT_EQ(rings[i].width, 16 * 0.125f + 0.6f);
        EXPECT_EQ(rings[i].rounding, std::round(4 + t * 16));
        EXPECT_EQ(rings[i].colours[0], (Rgba{std::uint8_t(m * 200 + 0.5f), std::uint8_t(m * 100 + 0.5f),
                                             std::uint8_t(m * 40 + 0.5f), std::uint8_t(m * 255 + 0.5f)}));
    }
    // Worked out by hand as a check on the formula above: t = 0.0625 gives m = 0.55 x 0.9375² =
    // 0.483, and 200 x 0.483 = 96.7 rounds to 97.
    EXPECT_EQ(rings[0].colours[0], (Rgba{97, 48, 19, 123}));
}

TEST_F(StylePainters, PicturesCoverARoundedRectangleAndMissingOnesReportFalse) {
    zvk_testing::TempDir art_dir;
    art_dir.write("backdrop.png", zvk_testing::write_png({200, 100, 6, 8, std::vector<std::uint16_t>(80000, 7)}));
    const Art art = Art::load(capture->context(), art_dir.path());
    // Both start as the opposite of what is expected, so a value left untouched fails the test.
    bool present = false, absent = true;
    capture->paint([&](gui::Context&, gui::Painter& p) {
        present = zvk_style::ornate::picture(p, art, "backdrop", {{0, 0}, {100, 100}}, {150, 150, 150, 255}, 300);
        absent = zvk_style::ornate::picture(p, art, "hero", {{0, 0}, {100, 100}}, {150, 150, 150, 255}, 3);
    });
    EXPECT_TRUE(present);
    EXPECT_FALSE(absent);
    const auto images = shapes(ShapeKind::Image);
    ASSERT_EQ(images.size(), 1u);
    // The picture is twice as wide as the square, so it is cropped and not squeezed: only the
    // middle half of its width shows, u from 0.25 to 0.75. The single image also shows that the
    // missing picture painted nothing.
    EXPECT_EQ(images[0].points, (std::vector<Vec2>{{0, 0}, {100, 100}, {0.25f, 0}, {0.75f, 1}}));
    // The radius of 300 passed in is held to 255.
    EXPECT_EQ(images[0].rounding, 255);
    EXPECT_EQ(images[0].colours[0], (Rgba{150, 150, 150, 255}));
}

TEST_F(StylePainters, AFadedLineIsEightVerticesTransparentAtItsEnds) {
    const Rgba colour{100, 80, 60, 255};
    auto drawn = capture->paint([&](gui::Context&, gui::Painter& p) {
        zvk_style::ornate::faded_line(p, colour, 10, 110, 50, 2);
    });
    ASSERT_EQ(drawn.vertices.size(), 8u);
    // The fades each take a quarter of the line's length, 100 / 4 = 25, and the middle half is
    // solid. A thickness of 2 around y = 50 gives rows at 49 and 51.
    const float xs[] = {10, 35, 85, 110};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(drawn.vertices[2 * k].pos, (Vec2{xs[k], 49}));
        EXPECT_EQ(drawn.vertices[2 * k + 1].pos, (Vec2{xs[k], 51}));
        // Premultiplied transparency is zero in all four channels, so the ends fade out without a
        // dark or tinted fringe.
        EXPECT_EQ(drawn.vertices[2 * k].colour, (k == 0 || k == 3 ? Rgba{} : colour));
    }
    EXPECT_EQ(drawn.indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6}));
    EXPECT_TRUE(drawn.textures.size() == 1 && drawn.textures[0] != 0);
}

TEST_F(StylePainters, SpacedTextPutsTheExtraSpaceBetweenLetters) {
    zvk_style::ornate::SpacedText text, plain;
    float a = 0, b = 0;
    // The layout is made inside the frame because spaced takes ImGui's current font when given
    // none, and the expected advances must come from that same font.
    capture->paint([&](gui::Context&, gui::Painter& p) {
        text = zvk_style::ornate::spaced("AVé", nullptr, 26, gold, 3);
        plain = zvk_style::ornate::spaced("AVé", nullptr, 26, gold, 0);
        const float scale = 26 / ImGui::GetFont()->FontSize;
        a = ImGui::GetFont()->GetCharAdvance('A') * scale;
        b = ImGui::GetFont()->GetCharAdvance('V') * scale;
        text.paint(p, {10, 20});
    });
    ASSERT_EQ(text.glyphs.size(), 3u);
    EXPECT_EQ(text.glyphs[2].text, "é");
    EXPECT_FLOAT_EQ(text.glyphs[1].x, a + 3);
    // The third glyph has two gaps before it, 2 x 3 = 6, and the line is just as much wider than
    // the plain one: no space follows the last letter. The é is two bytes but one glyph.
    EXPECT_FLOAT_EQ(text.glyphs[2].x, a + b + 6);
    EXPECT_FLOAT_EQ(text.size.x, plain.size.x + 6);
    const auto texts = shapes(ShapeKind::Text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].points[0], (Vec2{10 + a + 3, 20}));
}

}  // namespace
