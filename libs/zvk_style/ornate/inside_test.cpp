// The frame interior and its clipped fills, read from the draw list.

#include <cmath>

#include <gtest/gtest.h>

#include "testing/paint_capture.hpp"
#include "testing/png_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_style/ornate/inside.hpp"

namespace {

using gui::Rect;
using gui::Vec2;
using zvk_style::ornate::Art;
using zvk_style::ornate::FrameKind;
using zvk_style::ornate::Inside;

// EXPECT does not stop the test, and ASSERT cannot be used in a function that returns a value, so
// each test asserts the pointer again before using it.
std::unique_ptr<zvk_testing::PaintCapture> capture() {
    auto c = zvk_testing::PaintCapture::start({640, 480});
    EXPECT_TRUE(c);
    return c;
}

// An opaque white picture. The size is widened before multiplying so that the product is not
// computed in 32 bits.
gui::TextureHandle texture(gui::Context& c, std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> pixels(std::size_t{w} * h * 4, 255);
    return *c.load_texture("test", w, h, pixels);
}

// Whether `got` is `want` read from some starting point.
bool same_cycle(const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
    // The clip's first point depends on which corners survive, so only the cyclic order is
    // compared. The direction still counts: the same points listed backwards do not match unless
    // the shape reads alike both ways.
    if (got.size() != want.size()) return false;
    if (got.empty()) return true;
    const auto near = [](Vec2 a, Vec2 b) { return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f; };
    for (std::size_t start = 0; start < got.size(); ++start) {
        bool all = true;
        for (std::size_t i = 0; i < got.size() && all; ++i) all = near(got[(start + i) % got.size()], want[i]);
        if (all) return true;
    }
    return false;
}

TEST(StyleInside, TheCornerCutIsElevenSixtyFourthsOfTheWidthWhereTheFrameArtIsThere) {
    auto c = capture();
    ASSERT_TRUE(c);
    zvk_testing::TempDir dir;
    // A 4 by 4 picture with four samples to a pixel, hence 64 values. Its content does not matter
    // here, only that the two names can be loaded.
    const auto png = zvk_testing::write_png({4, 4, 6, 8, std::vector<std::uint16_t>(64, 200)});
    dir.write("corner_simple.png", png);
    dir.write("gold_line.png", png);
    // Loading comes after both writes, so that the pictures are there to be read.
    const Art art = Art::load(c->context(), dir.path());
    const Art none;
    const Rect r{{10, 20}, {110, 80}};
    struct Case {
        const Art* art;
        bool simple;
        float width;
        float cut;
    };
    // The first case is 30 * 11 / 64 = 5.15625. The others each take away one condition: a width
    // of 0, a negative width, a frame kind whose corner picture was not written, and a table with
    // no art.
    for (const Case& k : {Case{&art, true, 30, 5.15625f}, Case{&art, true, 0, 0}, Case{&art, true, -4, 0},
                          Case{&art, false, 30, 0}, Case{&none, true, 30, 0}}) {
        const Inside inside = Inside::frame(r, *k.art, FrameKind{k.simple}, k.width);
        EXPECT_EQ(inside.points, zvk_style::ornate::octagon(r, k.cut)) << k.width << " simple " << k.simple;
    }
    const auto cut = zvk_style::ornate::octagon(r, 5.15625f);
    // The loop takes its expected points from octagon itself, so these literal ones pin the order
    // and the arithmetic: 10 + 5.15625 along the top, 80 - 5.15625 down the sides.
    EXPECT_EQ(cut[0], (Vec2{15.15625f, 20}));
    EXPECT_EQ(cut[3], (Vec2{110, 74.84375f}));
    EXPECT_EQ(cut[6], (Vec2{10, 74.84375f}));
}

TEST(StyleInside, RectanglesClipToTheOctagonByTheSideRule) {
    // The top left diagonal is the line x + y = 20, which decides the small cases: (10, 10) lies
    // on it and (5, 5) falls outside.
    const auto oct = zvk_style::ornate::octagon({{0, 0}, {100, 100}}, 20);
    struct Case {
        const char* name;
        Rect rect;
        std::vector<Vec2> polygon;
    };
    const std::vector<Case> cases = {
        {"inside", {{30, 30}, {70, 70}}, {{30, 30}, {70, 30}, {70, 70}, {30, 70}}},
        {"whole", {{0, 0}, {100, 100}}, {oct.begin(), oct.end()}},
        {"corner", {{0, 0}, {30, 30}}, {{20, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 20}}},
        {"across an edge", {{50, -10}, {150, 50}}, {{50, 0}, {80, 0}, {100, 20}, {100, 50}, {50, 50}}},
        // Touching the diagonal at one corner: that point three times.
        {"touching", {{0, 0}, {10, 10}}, {{10, 10}, {10, 10}, {10, 10}}},
        {"beyond a diagonal", {{0, 0}, {5, 5}}, {}},
        {"outside", {{200, 200}, {300, 300}}, {}},
    };
    for (const Case& k : cases) {
        EXPECT_TRUE(same_cycle(zvk_style::ornate::clip_to(oct, k.rect), k.polygon)) << k.name;
    }
}

TEST(StyleInside, ATexturedFillFansOutFromItsFirstPointWithCoordinatesOfItsRectangle) {
    auto c = capture();
    ASSERT_TRUE(c);
    const auto t = texture(c->context(), 8, 8);
    const Inside inside{zvk_style::ornate::octagon({{0, 0}, {100, 100}}, 20)};
    const gui::Rgba tint{10, 20, 30, 40};
    auto drawn = c->paint([&](gui::Context&, gui::Painter& p) {
        // The clip takes off the corner (0, 0) and leaves 5 points, so 3 triangles. Coordinates
        // still span the full 30 by 30 rectangle: the point (20, 0) reads u = 0.5 + 20 / 30 * 0.5,
        // about 0.833.
        inside.textured(p, {{0, 0}, {30, 30}}, t.id(), {{0.5f, 0}, {1, 0.5f}}, tint);
    });
    ASSERT_EQ(drawn.vertices.size(), 5u);
    EXPECT_EQ(drawn.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    EXPECT_EQ(drawn.textures, std::vector<gui::TextureId>{t.id()});
    for (const auto& v : drawn.vertices) {
        EXPECT_FLOAT_EQ(v.uv.x, 0.5f + v.pos.x / 30 * 0.5f);
        EXPECT_FLOAT_EQ(v.uv.y, v.pos.y / 30 * 0.5f);
        EXPECT_EQ(v.colour, tint);
    }
    // A clip that leaves no point adds nothing.
    auto none = c->paint([&](gui::Context&, gui::Painter& p) {
        inside.textured(p, {{0, 0}, {5, 5}}, t.id(), {{0, 0}, {1, 1}}, tint);
    });
    EXPECT_TRUE(none.vertices.empty());
}

TEST(StyleInside, ARightFittedPictureFadesInOverItsBandAndSqueezedRectanglesDrawNothing) {
    auto c = capture();
    ASSERT_TRUE(c);
    const auto t = texture(c->context(), 200, 100);
    // With no cut and the size of the whole canvas, this interior clips nothing, so the vertices
    // show the fitting alone.
    const Inside inside{zvk_style::ornate::octagon({{0, 0}, {640, 480}}, 0)};

    // At height 50 the picture is 100 wide and covers 300 to 400; half of that is the fading band,
    // 300 to 350. The band is drawn first, so it owns vertices 0 to 3 and the solid part 4 to 7.
    auto wide = c->paint([&](gui::Context&, gui::Painter& p) { inside.right_fitted(p, t, {{0, 0}, {400, 50}}, 0.5f); });
    ASSERT_EQ(wide.vertices.size(), 8u);
    float left = 1e9f;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& v = wide.vertices[i];
        left = std::min(left, v.pos.x);
        EXPECT_GE(v.pos.x, 300);
        EXPECT_LE(v.pos.x, 350);
        const auto alpha = static_cast<std::uint8_t>(std::lround((v.pos.x - 300) / 50 * 255));
        EXPECT_EQ(v.colour, (gui::Rgba{alpha, alpha, alpha, alpha}));
        EXPECT_FLOAT_EQ(v.uv.x, (v.pos.x - 300) / 50 * 0.5f);
        EXPECT_FLOAT_EQ(v.uv.y, v.pos.y / 50);
    }
    // The range checks above would also pass with every point at 350; this shows that the band
    // reaches the picture's left edge.
    EXPECT_EQ(left, 300);
    for (std::size_t i = 4; i < 8; ++i) {
        const auto& v = wide.vertices[i];
        EXPECT_EQ(v.colour, (gui::Rgba{255, 255, 255, 255}));
        EXPECT_FLOAT_EQ(v.uv.x, 0.5f + (v.pos.x - 350) / 50 * 0.5f);
    }

    // Only 60 of the 100 pixels fit, so the left 0.4 of the picture is cropped and one opaque mesh
    // is drawn in spite of the fade.
    auto narrow = c->paint([&](gui::Context&, gui::Painter& p) { inside.right_fitted(p, t, {{0, 0}, {60, 50}}, 0.5f); });
    ASSERT_EQ(narrow.vertices.size(), 4u);
    for (const auto& v : narrow.vertices) {
        EXPECT_NEAR(v.uv.x, 0.4f + v.pos.x / 60 * 0.6f, 1e-6f);
        EXPECT_EQ(v.colour.a, 255);
    }

    // No width, no height, and a right edge left of the left one.
    for (Rect squeezed : {Rect{{10, 10}, {10, 50}}, Rect{{10, 10}, {300, 10}}, Rect{{10, 10}, {5, 50}}}) {
        auto drawn = c->paint([&](gui::Context&, gui::Painter& p) { inside.right_fitted(p, t, squeezed, 0.5f); });
        EXPECT_TRUE(drawn.vertices.empty());
    }
}

TEST(StyleInside, APictureCoversItsRectangleCentredAndAnAbsentOneDrawsNothing) {
    auto c = capture();
    ASSERT_TRUE(c);
    zvk_testing::TempDir dir;
    dir.write("hero.png", zvk_testing::write_png({20, 10, 6, 8, std::vector<std::uint16_t>(800, 9)}));
    const Art art = Art::load(c->context(), dir.path());
    const Inside inside{zvk_style::ornate::octagon({{0, 0}, {640, 480}}, 0)};
    // Both start at the opposite of the expected result, so a callback that never ran would fail
    // the test.
    bool drew = false, absent = true;
    auto drawn = c->paint([&](gui::Context&, gui::Painter& p) {
        drew = inside.picture(p, art, "hero", {{0, 0}, {100, 100}}, {255, 255, 255, 255});
        absent = inside.picture(p, art, "panel", {{0, 0}, {100, 100}}, {255, 255, 255, 255});
    });
    EXPECT_TRUE(drew);
    EXPECT_FALSE(absent);
    // Four vertices in all: the picture's own, with none added by the absent name. The 20 by 10
    // picture is scaled by 10 to 200 by 100, so the middle half of its width shows, u from 0.25 to
    // 0.75.
    ASSERT_EQ(drawn.vertices.size(), 4u);
    for (const auto& v : drawn.vertices) {
        EXPECT_FLOAT_EQ(v.uv.x, 0.25f + v.pos.x / 100 * 0.5f);
        EXPECT_FLOAT_EQ(v.uv.y, v.pos.y / 100);
    }
}

}  // namespace
