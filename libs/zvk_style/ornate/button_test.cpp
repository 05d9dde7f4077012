// The ornate button's states and arrows, and the icon painter's vector
// substitutes, from the shape log of headless frames.
#include "zvk_style/ornate/button.hpp"

#include <cmath>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/cursor.hpp"
#include "testing/paint_capture.hpp"
#include "testing/style_frames.hpp"
#include "zvk_style/ornate/colour.hpp"
#include "zvk_style/ornate/icon.hpp"

namespace {

using gui::Rect;
using gui::Rgba;
using gui::ShapeKind;
using gui::Vec2;
using zvk_style::ornate::Art;
using zvk_style::ornate::lerp;

// Repeated here because the button keeps its own copies in an unnamed namespace.
constexpr Rgba grey_40{0x28, 0x28, 0x28, 255};
constexpr Rgba green{0x2F, 0x7D, 0x3A, 255};
constexpr Rgba dark_green{0x17, 0x47, 0x20, 255};

// Each test sets the button up through button(), then changes the harness's input and runs further
// frames. The checks read the shape log, the draw commands, the cursor and the last response.
class StyleOrnateButton : public ::testing::Test {
protected:
    void SetUp() override {
        frames = zvk_testing::StyleFrames::start(root.path(), false);
        // A fatal failure in SetUp keeps the test body from running, so the tests use frames
        // without checking it.
        ASSERT_TRUE(frames);
    }

    // Returns copies in drawing order; the tests rely on that order when they index the result.
    std::vector<gui::Shape> shapes(ShapeKind kind) const {
        std::vector<gui::Shape> out;
        for (const auto& s : frames->log().shapes) {
            if (s.kind == kind) out.push_back(s);
        }
        return out;
    }

    // The texture of the gradient from `top` to `bottom`.
    gui::TextureId gradient(Rgba top, Rgba bottom) {
        // Equal colours and direction find the texture already kept in the context, so this id can
        // be compared with the one the button drew.
        return zvk_style::ornate::gradient(frames->context(), top, bottom, true)->id();
    }

    // The one texture of the frame beside the font's: the gradient.
    gui::TextureId drawn_gradient() const {
        // Takes the first texture that is not the font's, so it is meaningful only for a button
        // drawn without art. Gives 0 when there is none.
        const gui::TextureId font = gui::texture_id(ImGui::GetIO().Fonts->TexID);
        for (const auto& c : frames->harness().draw().commands) {
            if (c.texture != font) return c.texture;
        }
        return 0;
    }

    // Summed over all frames run so far, whereas last is overwritten by each frame.
    int clicks = 0;
    gui::Response last{};
    void button(const Art& art, std::string_view label, bool secondary, bool arrow, bool enabled) {
        // The body stays installed and runs again on every later frame. It holds the art by
        // reference and the label as a view, so both must outlive those frames; the tests pass
        // locals and literals.
        frames->body = [this, label, secondary, arrow, enabled, &art](gui::Context& c) {
            last = zvk_style::ornate::button(c, {240, 64}, art, label, secondary, 20, arrow, enabled);
            clicks += last.clicked ? 1 : 0;
        };
        frames->harness().frame();
        frames->harness().frame();
    }
    // Needs a button drawn before it, since the rectangle comes from the last response.
    Vec2 centre() const { return {(last.rect.min.x + last.rect.max.x) / 2, (last.rect.min.y + last.rect.max.y) / 2}; }

    // Declared before frames so that it is destroyed after them.
    zvk_testing::TempDir root;
    std::unique_ptr<zvk_testing::StyleFrames> frames;
};

TEST_F(StyleOrnateButton, ADisabledPlayButtonIsWashedGreyHasNoGlowAndTakesNoClick) {
    const Art none;
    button(none, "Play", false, true, false);
    frames->harness().input.pointer = centre();
    frames->harness().frame();
    EXPECT_EQ(frames->harness().cursor, gui::Cursor::Default);
    // Mixed 60 percent to grey, the ends are (43, 74, 47) and (33, 52, 37).
    EXPECT_EQ(drawn_gradient(), gradient(lerp(green, grey_40, 0.6f), lerp(dark_green, grey_40, 0.6f)));
    const auto strokes = shapes(ShapeKind::RectStroke);
    ASSERT_EQ(strokes.size(), 2u);  // no glow rings
    EXPECT_EQ(strokes[0].width, 2.5f);
    EXPECT_EQ(strokes[0].colours[0], lerp(zvk_style::gold, grey_40, 0.6f));
    // A stroke kept inside has its centre line half its width in: 2.5 / 2 = 1.25.
    EXPECT_EQ(strokes[0].points[0], (Vec2{last.rect.min.x + 1.25f, last.rect.min.y + 1.25f}));
    EXPECT_EQ(strokes[1].width, 1.0f);
    EXPECT_EQ(strokes[1].colours[0], (Rgba{112, 85, 34, 204}));
    // The inset of 4 plus half the line's width of 1.
    EXPECT_EQ(strokes[1].points[0], (Vec2{last.rect.min.x + 4.5f, last.rect.min.y + 4.5f}));
    // The radius of 10 less 3, then less half the line's width.
    EXPECT_EQ(strokes[1].rounding, 7 - 0.5f);
    const auto texts = shapes(ShapeKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].colours[0], (Rgba{0x7A, 0x73, 0x5E, 255}));
    // Pressed and released with the pointer still on the button, which would count as a click if
    // it were enabled.
    frames->harness().input.buttons[0] = true;
    frames->harness().frame();
    frames->harness().input.buttons[0] = false;
    frames->harness().frame();
    EXPECT_EQ(clicks, 0);
    // A disabled button is still recorded, and found by its label rather than its id.
    const gui::Item* item = frames->log().find("Play");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->enabled);
}

TEST_F(StyleOrnateButton, HoldingAnEnabledButtonInvertsItsGradientAndReleasingClicks) {
    const Art none;
    button(none, "Play", false, true, true);
    // The pointer has not been placed yet, so this is the resting look, with the plain gold
    // outline.
    EXPECT_EQ(drawn_gradient(), gradient(green, dark_green));
    EXPECT_EQ(shapes(ShapeKind::RectStroke)[0].colours[0], zvk_style::gold);
    frames->harness().input.pointer = centre();
    frames->harness().frame();
    EXPECT_EQ(frames->harness().cursor, gui::Cursor::PointingHand);
    // Lit: eight glow rings around it, and the outline pale.
    EXPECT_EQ(shapes(ShapeKind::RectStroke).size(), 10u);
    EXPECT_EQ(shapes(ShapeKind::RectStroke)[8].colours[0], zvk_style::pale_gold);
    frames->harness().input.buttons[0] = true;
    frames->harness().frame();
    frames->harness().frame();
    // The same two colours with their ends exchanged, which is a different texture.
    EXPECT_EQ(drawn_gradient(), gradient(dark_green, green));
    frames->harness().input.buttons[0] = false;
    frames->harness().frame();
    // The press and the held frames added nothing; the click is counted once, on release.
    EXPECT_EQ(clicks, 1);
    frames->harness().frame();
    EXPECT_EQ(drawn_gradient(), gradient(green, dark_green));
}

TEST_F(StyleOrnateButton, ASecondaryButtonWithoutItsArrowIconDrawsAChevronAfterAGap) {
    const Art none;
    button(none, "More", true, true, true);
    const auto texts = shapes(ShapeKind::Text);
    const auto lines = shapes(ShapeKind::Polyline);
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    const auto& chevron = lines[0];
    EXPECT_EQ(chevron.width, 1.8f);
    ASSERT_EQ(chevron.points.size(), 3u);
    // With text of 20: an arrow of 11, a gap of 10 and a half height of 5.5.
    const float a = 0.55f * 20, g = 0.5f * 20, h = a / 2;
    // The chevron runs from its top through the tip to its bottom, so its outer points are twice h
    // apart, which is a.
    EXPECT_NEAR(chevron.points[2].y - chevron.points[0].y, a, 1e-4);
    // The top point lies 0.4 h left of ax; adding that back recovers ax, and taking 0.35 a from it
    // gives the arrow's left edge, from which the gap to the text is measured.
    const float ax = chevron.points[0].x + 0.4f * h;
    EXPECT_NEAR(ax - 0.35f * a - texts[0].points[1].x, g, 1e-3);
    EXPECT_NEAR(chevron.points[1].x - ax, 0.4f * h, 1e-4);
    // The row of label and arrow is centred.
    const float row = texts[0].points[1].x - texts[0].points[0].x + g + a;
    EXPECT_NEAR(texts[0].points[0].x, centre().x - row / 2, 1e-3);
    EXPECT_EQ(chevron.colours[0], zvk_style::pale_gold);
}

TEST_F(StyleOrnateButton, AnEmptyLabelCentresTheArrowAloneAndTheArtIconReplacesIt) {
    const Art none;
    button(none, "", false, true, true);
    EXPECT_TRUE(shapes(ShapeKind::Text).empty());
    const auto triangles = shapes(ShapeKind::ConvexPolygon);
    ASSERT_EQ(triangles.size(), 1u);
    const float a = 0.55f * 20, g = 0.5f * 20, b = 0.9f * a;
    // The gap still counts in the row of 21, so the arrow's left edge is half a pixel left of the
    // centre and ax is 3.35 right of it.
    const float ax = centre().x - (g + a) / 2 + g + 0.35f * a;
    EXPECT_NEAR(triangles[0].points[0].x, ax - 0.45f * b, 1e-3);
    EXPECT_NEAR(triangles[0].points[1].x, ax + 0.75f * b, 1e-3);
    EXPECT_NEAR(triangles[0].points[0].y, centre().y - b, 1e-3);

    const Art art = frames->art({"icon_play_arrow"});
    // Replaces the installed body, so the frames from here on no longer use the empty art.
    button(art, "Play", false, true, true);
    EXPECT_TRUE(shapes(ShapeKind::ConvexPolygon).empty());
    const auto images = shapes(ShapeKind::Image);
    ASSERT_EQ(images.size(), 2u);  // the gradient, then the arrow
    // An icon is sized by the style's factor of 0.7, giving 14, and its gap is 8 instead of 10.
    EXPECT_NEAR(images[1].points[1].x - images[1].points[0].x, 0.7f * 20, 1e-4);
    EXPECT_NEAR(images[1].points[0].x - shapes(ShapeKind::Text)[0].points[1].x, 0.4f * 20, 1e-3);
    EXPECT_EQ(images[1].colours[0], zvk_style::pale_gold);
}

// Paints single icons into a 200 x 200 capture. An empty art, the default, brings out the vector
// shapes.
class StyleIcon : public ::testing::Test {
protected:
    void SetUp() override {
        capture = zvk_testing::PaintCapture::start({200, 200});
        ASSERT_TRUE(capture);
    }
    std::vector<gui::Shape> paint(std::string_view name, Rect rect, const Art& art = {}) {
        // The callback holds the arguments by reference, including the temporary default art, so
        // it must not be kept beyond this call.
        capture->paint([&](gui::Context&, gui::Painter& p) { zvk_style::ornate::icon(p, art, name, rect, white); });
        return capture->shapes();
    }
    static constexpr Rgba white{255, 255, 255, 255};
    std::unique_ptr<zvk_testing::PaintCapture> capture;
};

TEST_F(StyleIcon, WifiIconsAreTheDotAndArcsAboveIt) {
    const Rect rect{{0, 0}, {40, 40}};  // R = 20
    const auto one = paint("icon_wifi1", rect);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].kind, ShapeKind::CircleFilled);
    // The dot sits at 20 + 11 = 31, below the middle, and the second point's x holds its radius.
    EXPECT_EQ(one[0].points[0], (Vec2{20, 20 + 0.55f * 20}));
    EXPECT_NEAR(one[0].points[1].x, 0.14f * 20, 1e-5);

    const auto three = paint("icon_wifi3", rect);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].kind, ShapeKind::CircleFilled);
    // Both arcs are centred on the dot, with radii of 9 and 17.
    const float radii[] = {0.45f * 20, 0.85f * 20};
    for (int i = 0; i < 2; ++i) {
        const auto& arc = three[std::size_t(i) + 1];
        EXPECT_EQ(arc.kind, ShapeKind::Polyline);
        ASSERT_EQ(arc.points.size(), 13u);
        // Thirteen points sweep from 45 degrees left of straight up to 45 degrees right. For the
        // radius of 9 the first is at about (13.6, 24.6), and point 6 is the top.
        EXPECT_NEAR(arc.points[0].x, 20 - radii[i] * std::sqrt(0.5f), 1e-3);
        EXPECT_NEAR(arc.points[0].y, 31 - radii[i] * std::sqrt(0.5f), 1e-3);
        EXPECT_NEAR(arc.points[6].x, 20, 1e-3);  // straight above the dot
        EXPECT_NEAR(arc.points[6].y, 31 - radii[i], 1e-3);
        EXPECT_NEAR(arc.points[12].x, 20 + radii[i] * std::sqrt(0.5f), 1e-3);
    }
    const auto crossed = paint("icon_no_wifi", rect);
    ASSERT_EQ(crossed.size(), 4u);
    // The crossing stroke is drawn last, over the other three shapes, and starts at (6, 5).
    EXPECT_EQ(crossed[3].kind, ShapeKind::Segment);
    EXPECT_EQ(crossed[3].points[0], (Vec2{20 - 14, 20 - 15}));
}

TEST_F(StyleIcon, AnUnknownNameIsTheFilledDiamondAndSmallIconsKeepALineWidthOfOnePointTwo) {
    const auto diamond = paint("icon_delete", {{0, 0}, {40, 40}});
    ASSERT_EQ(diamond.size(), 1u);
    EXPECT_EQ(diamond[0].kind, ShapeKind::ConvexPolygon);
    // The corners lie a quarter of the side from the centre: 10 for a side of 40.
    EXPECT_EQ(diamond[0].points, (std::vector<Vec2>{{20, 10}, {30, 20}, {20, 30}, {10, 20}}));
    EXPECT_EQ(diamond[0].width, 0);

    // The big gear below has a line of 10 at a side of 140; the same proportion at a side of 10
    // would be about 0.7, so these icons show the lower bound at work.
    for (std::string_view name : {"icon_settings", "icon_online", "icon_install", "icon_news", "icon_notes",
                                  "icon_play", "icon_packs", "icon_profile", "icon_saves", "icon_wifi2"}) {
        SCOPED_TRACE(name);
        const auto small = paint(name, {{0, 0}, {10, 10}});
        ASSERT_FALSE(small.empty());
        bool outlined = false;
        for (const auto& s : small) {
            // Filled shapes have a width of 0 and are passed over, as is text.
            if (s.width > 0 && s.kind != ShapeKind::Text) {
                outlined = true;
                // The bound itself, twice the bound, or 0.8 of it.
                EXPECT_TRUE(s.width == 1.2f || s.width == 2.4f || s.width == 0.8f * 1.2f) << s.width;
            }
        }
        // Without this an icon made only of filled shapes would pass with no width checked.
        EXPECT_TRUE(outlined);
    }
    const auto big = paint("icon_settings", {{0, 0}, {140, 140}});
    ASSERT_EQ(big.size(), 10u);
    EXPECT_EQ(big[0].width, 10);
    EXPECT_EQ(big[2].width, 20);  // a tooth
    // With a half side of 70, a tooth runs from 0.5 to 0.8 of it, measured from the centre.
    EXPECT_EQ(big[2].points[0], (Vec2{70 + 35, 70}));
    EXPECT_EQ(big[2].points[1], (Vec2{70 + 56, 70}));
}

TEST_F(StyleIcon, TheArtsPictureFillsTheRectangleTinted) {
    zvk_testing::TempDir dir;
    // 4 x 4 pixels of four samples make the 64 values.
    dir.write("icon_news.png", zvk_testing::write_png({4, 4, 6, 8, std::vector<std::uint16_t>(64, 255)}));
    const Art art = Art::load(capture->context(), dir.path());
    const auto shapes = paint("icon_news", {{5, 6}, {25, 26}}, art);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].kind, ShapeKind::Image);
    // The rectangle's corners come first, then the texture coordinates of the whole picture.
    EXPECT_EQ(shapes[0].points, (std::vector<Vec2>{{5, 6}, {25, 26}, {0, 0}, {1, 1}}));
}

}  // namespace
