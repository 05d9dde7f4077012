// Side panels and the central area share the screen; a panel's edge drags.

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/panels.hpp"
#include "testing/gui_harness.hpp"

namespace {

using gui::Rect;
using gui::Vec2;
using zvk_testing::Harness;

// Written by the app in every frame and read by the tests between frames.
struct Rects {
    Rect tree, details, central;
};

// In a width of 1000 the tree takes 320 and the details 340, which leaves 340 for the central
// area.
struct PanelApp : gui::App {
    Rects* rects = nullptr;
    void frame(gui::Context& c) override {
        rects->tree = gui::left_panel(c, {"tree", 320, 96, true}, [](Rect) { ImGui::TextUnformatted("tree"); });
        rects->details = gui::right_panel(c, {"details", 340, 96, true}, nullptr);
        rects->central = gui::central_panel(c, {}, nullptr);
    }
};

class GuiPanels : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = Harness::start(
            [this](gui::Context&, const std::optional<gui::RenderState>&) {
                auto app = std::make_unique<PanelApp>();
                app->rects = &rects;
                return app;
            },
            {1000, 600});
        ASSERT_TRUE(made) << made.error();
        h = std::move(*made);
    }

    // Presses at the tree's edge, moves by `dx` in steps and releases.
    void drag_edge(float dx) {
        // Two points inside the edge, within the band that can be dragged.
        const float x = rects.tree.max.x - 2;
        h->input.pointer = Vec2{x, 300};
        // A frame with the button still up, so the edge is hovered before it is pressed.
        h->frame();
        h->input.buttons[0] = true;
        h->frame();
        // A `dx` of 50 moves 10 points a frame. The button is still down afterwards, so a test can
        // check the size in mid-drag; release() ends it.
        for (int i = 1; i <= 5; ++i) {
            h->input.pointer = Vec2{x + dx * float(i) / 5, 300};
            h->frame();
        }
    }

    void release() {
        h->input.buttons[0] = false;
        h->frame();
        h->frame();
    }

    void expect_central_is_the_rest() {
        EXPECT_FLOAT_EQ(rects.central.min.x, rects.tree.max.x);
        EXPECT_FLOAT_EQ(rects.central.max.x, rects.details.min.x);
        EXPECT_FLOAT_EQ(rects.central.min.y, 0);
        EXPECT_FLOAT_EQ(rects.central.max.y, 600);
    }

    // Declared before the harness and so destroyed after it: the app inside holds a pointer to it.
    Rects rects;
    std::unique_ptr<Harness> h;
};

// 320 + 50 = 370, and the central area must start at 370 in that same frame, not one frame late.
TEST_F(GuiPanels, DraggingTheTreesEdgeResizesItInThisAndTheNextFrames) {
    h->frame();
    h->frame();
    EXPECT_FLOAT_EQ(rects.tree.width(), 320);
    EXPECT_FLOAT_EQ(rects.details.width(), 340);
    EXPECT_FLOAT_EQ(rects.details.max.x, 1000);
    expect_central_is_the_rest();
    drag_edge(50);
    EXPECT_FLOAT_EQ(rects.tree.width(), 370) << "in the frame of the last move";
    expect_central_is_the_rest();
    release();
    EXPECT_FLOAT_EQ(rects.tree.width(), 370);
    h->frame();
    EXPECT_FLOAT_EQ(rects.tree.width(), 370);
    expect_central_is_the_rest();
}

// 320 - 600 would be negative, so the width stops at 96; the details panel keeps its own size.
TEST_F(GuiPanels, DraggingFarLeftStopsAtTheMinimumWidth) {
    h->frame();
    h->frame();
    drag_edge(-600);
    release();
    EXPECT_FLOAT_EQ(rects.tree.width(), 96);
    EXPECT_FLOAT_EQ(rects.details.width(), 340);
    expect_central_is_the_rest();
}

}  // namespace
