// The theme's widgets on headless frames: the tile's two looks and its
// body beneath the content, the drop-down's art arrows, the icon button
// and the primary buttons, read from the widget and shape logs.
#include "zvk_style/widgets.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "testing/style_frames.hpp"
#include "zvk_style/palette.hpp"

namespace {

using gui::Rect;
using gui::Rgba;
using gui::ShapeKind;
using gui::Vec2;
using zvk_style::ornate::Art;

// Each test gets its own temporary folder and its own frames. A test draws either by handing a
// body to frames->frames or by setting frames->body and stepping the harness, and then reads the
// log. The log describes the latest frame alone, so read or copy it before drawing again.
class StyleWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed start is fatal here, and GoogleTest then skips the test body, so the tests can
        // use the pointer without checking it.
        frames = zvk_testing::StyleFrames::start(root.path(), false);
        ASSERT_TRUE(frames);
    }

    // The matching shapes in the order they were logged. They are copies, so they outlast later
    // frames.
    std::vector<gui::Shape> shapes(ShapeKind kind) const {
        std::vector<gui::Shape> out;
        for (const auto& s : frames->log().shapes) {
            if (s.kind == kind) out.push_back(s);
        }
        return out;
    }

    // Where in the drawing order the first vertex of `colour` comes, from
    // the last frame's draw data; -1 when none.
    static long first_drawn(Rgba colour) {
        // ImGui keeps this data from the end of a frame until the next one begins, so a frame must
        // have been drawn before this is called.
        const ImDrawData* data = ImGui::GetDrawData();
        long position = 0;
        // Packed the way ImGui stores vertex colours, so the match is exact: the same colour drawn
        // at another opacity would not be found.
        const ImU32 wanted = IM_COL32(colour.r, colour.g, colour.b, colour.a);
        for (int n = 0; n < data->CmdListsCount; ++n) {
            const ImDrawList& list = *data->CmdLists[n];
            for (const ImDrawCmd& cmd : list.CmdBuffer) {
                // The position counts indices and runs on across commands and lists, so two
                // results can be compared: the lower one is painted first and lies beneath.
                for (unsigned i = 0; i < cmd.ElemCount; ++i, ++position) {
                    // Indices count from the command's own vertex offset, so both offsets are
                    // needed to reach the right vertex in a list with several commands.
                    const ImDrawVert& v = list.VtxBuffer[int(cmd.VtxOffset + list.IdxBuffer[int(cmd.IdxOffset + i)])];
                    if (v.col == wanted) return position;
                }
            }
        }
        return -1;
    }

    // Declared before the frames so that it is destroyed after them: the folder they were started
    // on outlives them.
    zvk_testing::TempDir root;
    std::unique_ptr<zvk_testing::StyleFrames> frames;
};

TEST_F(StyleWidgets, ATileWithoutTheGoldLineIsARoundedBrownRectangleWithAThinOutline) {
    // No "gold_line" in the art, which is what selects the plain look.
    const Art art = frames->art({"corner_simple"});
    int result = 0;
    frames->frames([&](gui::Context& c) {
        // What the body returns comes back as the tile's inner value, here 7.
        result = zvk_style::tile(c, art, [&] {
                     gui::label(c, "Inside");
                     return 7;
                 }).inner;
    });
    EXPECT_EQ(result, 7);
    const auto fills = shapes(ShapeKind::RectFilled);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].colours[0], zvk_style::tile_brown);
    EXPECT_EQ(fills[0].rounding, 6);
    const auto strokes = shapes(ShapeKind::RectStroke);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].width, 1.0f);
    EXPECT_EQ(strokes[0].colours[0], zvk_style::dark_gold);
    // The outline runs along the very corners of the fill, neither inset nor outset.
    EXPECT_EQ(strokes[0].points, fills[0].points);
    const gui::Item* label = frames->log().find("Inside");
    ASSERT_NE(label, nullptr);
    // The tile hugs its content with 18 at each side and 14 above and below, so a label 40 wide
    // gives a tile 76 wide.
    EXPECT_EQ(label->rect.min.x - fills[0].points[0].x, 18);
    EXPECT_EQ(label->rect.min.y - fills[0].points[0].y, 14);
    EXPECT_EQ(fills[0].points[1].x - label->rect.max.x, 18);
    EXPECT_EQ(fills[0].points[1].y - label->rect.max.y, 14);
    EXPECT_TRUE(shapes(ShapeKind::ConvexPolygon).empty());
    // The tile's size follows from its content, yet its fill has to be painted before it; painted
    // later, it would cover the label. Only the order of the vertices shows this.
    EXPECT_LT(first_drawn(zvk_style::tile_brown), first_drawn(zvk_style::cream));
}

TEST_F(StyleWidgets, AFramedTileHasAnOctagonalBodyBeneathItsContentAndWiderMargins) {
    const Art art = frames->art({"corner_simple", "gold_line"});
    gui::Response response;
    frames->frames([&](gui::Context& c) { response = zvk_style::tile(c, art, [&] { gui::label(c, "Inside"); }); });
    const auto bodies = shapes(ShapeKind::ConvexPolygon);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].colours[0], zvk_style::tile_brown);
    EXPECT_EQ(bodies[0].width, 0);
    ASSERT_EQ(bodies[0].points.size(), 8u);
    // The tile's response carries its outer rectangle, from which the body's corners and the
    // margins are measured.
    const Rect r = response.rect;
    // The eight points run clockwise from the top edge, two for each cut corner. Points 0, 2 and 6
    // lie just right of the top left corner, just below the top right and just above the bottom
    // left, each 5.15625 from the corner.
    EXPECT_EQ(bodies[0].points[0], (Vec2{r.min.x + 5.15625f, r.min.y}));
    EXPECT_EQ(bodies[0].points[2], (Vec2{r.max.x, r.min.y + 5.15625f}));
    EXPECT_EQ(bodies[0].points[6], (Vec2{r.min.x, r.max.y - 5.15625f}));
    const gui::Item* label = frames->log().find("Inside");
    ASSERT_NE(label, nullptr);
    // The framed margins are 26 and 20, which is 8 and 6 more than the plain tile's 18 and 14.
    EXPECT_EQ(label->rect.min.x - r.min.x, 26);
    EXPECT_EQ(label->rect.min.y - r.min.y, 20);
    EXPECT_EQ(r.max.x - label->rect.max.x, 26);
    EXPECT_EQ(r.max.y - label->rect.max.y, 20);
    // The gold frame's four corner pieces and, the tile being too low for
    // side edges, its top and bottom edges are meshes of the art.
    EXPECT_EQ(shapes(ShapeKind::Mesh).size(), 6u);
    // The octagon takes the place of the plain look's rectangle; the two are not drawn together.
    EXPECT_TRUE(shapes(ShapeKind::RectFilled).empty());
    EXPECT_LT(first_drawn(zvk_style::tile_brown), first_drawn(zvk_style::cream));
}

TEST_F(StyleWidgets, TheDropDownTakesArtArrowsOnlyWhenBothArePresent) {
    const Art only_down = frames->art({"icon_down"});
    // One arrow without the other counts as none, and the combo given this empty result draws no
    // picture at all.
    EXPECT_FALSE(zvk_style::dropdown(only_down));
    frames->frames([&](gui::Context& c) {
        gui::combo(c, "Pick##combo", 200, "One", [&] { gui::selectable_label(c, false, "Two"); },
                   zvk_style::dropdown(only_down));
    });
    EXPECT_TRUE(shapes(ShapeKind::Image).empty());

    const Art both = frames->art({"icon_down", "icon_up"});
    // Kept as the standing body, because the frames below and the click must all draw the same
    // combo.
    frames->body = [&](gui::Context& c) {
        gui::combo(c, "Pick##combo", 200, "One", [&] { gui::selectable_label(c, false, "Two"); },
                   zvk_style::dropdown(both));
    };
    frames->harness().frame();
    ASSERT_NE(frames->log().find("Pick##combo"), nullptr);
    // The box's frame, without the label to its right.
    Rect box = frames->log().find("Pick##combo")->rect;
    box.max.x = box.min.x + 200;
    // The arrow is a square of 0.6 of the box's height, centred in the square at the box's right
    // end. A box 30 high has an arrow of side 18 whose centre lies 15 from the right edge.
    const float side = 0.6f * box.height();
    // Reads the log anew at each call, so it serves the closed and the open combo, both against
    // the box measured while closed. The fatal assertion inside leaves only this lambda, not the
    // test.
    const auto check = [&] {
        const auto images = shapes(ShapeKind::Image);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].colours[0], zvk_style::cream);
        EXPECT_NEAR(images[0].points[1].x - images[0].points[0].x, side, 1e-3);
        EXPECT_NEAR(images[0].points[1].y - images[0].points[0].y, side, 1e-3);
        EXPECT_NEAR((images[0].points[0].y + images[0].points[1].y) / 2, (box.min.y + box.max.y) / 2, 1e-3);
        EXPECT_NEAR((images[0].points[0].x + images[0].points[1].x) / 2, box.max.x - box.height() / 2, 1e-3);
        // Points 0 and 1 are the picture's corners on screen; points 2 and 3 are texture
        // coordinates, here the whole picture.
        EXPECT_EQ(images[0].points[2], (Vec2{0, 0}));
        EXPECT_EQ(images[0].points[3], (Vec2{1, 1}));
    };
    check();
    const auto down_id = both.get("icon_down")->id();
    ASSERT_TRUE(frames->harness().click("Pick##combo"));
    // One more frame after the click, so that the log shows the list open.
    frames->harness().frame();
    EXPECT_TRUE(frames->log().find("Two"));
    check();
    // The open list's arrow is the other picture.
    bool up_drawn = false, down_drawn = false;
    // The check above compares place, size and tint, which both arrows share. Which picture was
    // used shows only in the textures of the draw commands.
    for (const auto& c : frames->harness().draw().commands) {
        up_drawn = up_drawn || c.texture == both.get("icon_up")->id();
        down_drawn = down_drawn || c.texture == down_id;
    }
    EXPECT_TRUE(up_drawn);
    EXPECT_FALSE(down_drawn);
}

TEST_F(StyleWidgets, ADisabledIconButtonIsAnImageThatKeepsItsLabelAndReportsNoClick) {
    const Art art = frames->art({"icon_delete"});
    bool clicked = false;
    frames->body = [&](gui::Context& c) {
        clicked = clicked || zvk_style::icon_button(c, art, "icon_delete", "Delete", "Remove it", false).clicked;
    };
    frames->harness().frame();
    frames->harness().frame();
    const gui::Item* item = frames->log().find("Delete");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, gui::ItemKind::Button);
    EXPECT_FALSE(item->enabled);
    EXPECT_EQ(item->hover_text, "Remove it");
    const auto images = shapes(ShapeKind::Image);
    // Two frames ran but there is one image, as the log does not add up over frames.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].points[1].x - images[0].points[0].x, 18);
    EXPECT_EQ(images[0].points[1].y - images[0].points[0].y, 18);
    EXPECT_EQ(images[0].colours[0], zvk_style::cream);
    // The label names the item for lookup but is not written on the button.
    EXPECT_TRUE(shapes(ShapeKind::Text).empty());
    // The harness finds and clicks the button although it is disabled; whether the widget reports
    // the click is a separate matter, told by the flag.
    ASSERT_TRUE(frames->harness().click("Delete"));
    EXPECT_FALSE(clicked);
    // The pointer still rests on the button after the click, and a disabled button shows its hover
    // text too.
    EXPECT_TRUE(frames->log().find("Remove it"));

    // Enabled, the same button's click is reported; without the art it
    // is a text button.
    const Art none;
    frames->body = [&](gui::Context& c) {
        // Once the flag is set the call is skipped, so this button is not drawn in later frames.
        clicked = clicked || zvk_style::icon_button(c, art, "icon_delete", "Delete", "", true).clicked;
        zvk_style::icon_button(c, none, "icon_delete", "Delete words", "", true);
    };
    ASSERT_TRUE(frames->harness().click("Delete"));
    EXPECT_TRUE(clicked);
    const auto texts = shapes(ShapeKind::Text);
    // The one text belongs to the button without art; the picture button adds none.
    ASSERT_EQ(texts.size(), 1u);
}

// Floats are compared exactly on purpose: both buttons are laid out from the same input, so even a
// tiny difference is a real one.
bool same(const gui::Shape& a, const gui::Shape& b) {
    return a.kind == b.kind && a.points == b.points && a.colours == b.colours && a.width == b.width &&
           a.rounding == b.rounding;
}

TEST_F(StyleWidgets, PrimaryWithAMissingIconIsThePrimaryButton) {
    const Art art = frames->art({"icon_online"});
    std::vector<gui::Shape> plain, missing, with_icon;
    frames->frames([&](gui::Context& c) { zvk_style::add(c, zvk_style::primary("Go", 20)); });
    // Copied, because the next frames replace the log.
    plain = frames->log().shapes;
    frames->frames([&](gui::Context& c) { zvk_style::add(c, zvk_style::primary_with(art, "icon_play", "Go", 20)); });
    missing = frames->log().shapes;
    // Fatal, since the loop below indexes both lists by the first one's size.
    ASSERT_EQ(plain.size(), missing.size());
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_TRUE(same(plain[i], missing[i])) << i;
    // The button's shapes in drawing order: fill, outline, text.
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0].colours[0], zvk_style::gold);
    EXPECT_EQ(plain[0].rounding, 6);
    EXPECT_EQ(plain[1].colours[0], zvk_style::dark_gold);  // the resting outline
    EXPECT_EQ(plain[2].colours[0], zvk_style::ink);
    EXPECT_EQ(plain[2].width, 20);  // the text's size

    frames->frames([&](gui::Context& c) { zvk_style::add(c, zvk_style::primary_with(art, "icon_online", "Go", 20)); });
    const auto images = shapes(ShapeKind::Image);
    ASSERT_EQ(images.size(), 1u);
    // The icon's side equals the text size of 20, and it takes the text's ink colour.
    EXPECT_EQ(images[0].points[1].x - images[0].points[0].x, 20);
    EXPECT_EQ(images[0].colours[0], zvk_style::ink);
    // The icon ends before the text begins.
    EXPECT_LT(images[0].points[1].x, shapes(ShapeKind::Text)[0].points[0].x);

    // Hovered, the outline is the hovered state's gold.
    ASSERT_TRUE(frames->harness().hover("Go"));
    EXPECT_EQ(shapes(ShapeKind::RectStroke)[0].colours[0], zvk_style::gold);
}

TEST_F(StyleWidgets, AButtonWithAnIconShowsItSmallAndCreamBeforeItsLabel) {
    const Art art = frames->art({"icon_folder"});
    bool clicked = false;
    frames->body = [&](gui::Context& c) {
        // The call is skipped once the click is seen, so the image and text checks below need the
        // frame that reported the click to be the last one drawn.
        clicked = clicked || zvk_style::add(c, zvk_style::button_with(art, "icon_folder", "Open")).clicked;
    };
    frames->harness().frame();
    ASSERT_TRUE(frames->harness().click("Open"));
    EXPECT_TRUE(clicked);
    const auto images = shapes(ShapeKind::Image);
    ASSERT_EQ(images.size(), 1u);
    // The icon is as large as the label's text, 16.
    EXPECT_EQ(images[0].points[1].x - images[0].points[0].x, 16);
    EXPECT_EQ(images[0].colours[0], zvk_style::cream);
    const auto texts = shapes(ShapeKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].width, 16);  // the button text style's size
}

}  // namespace
