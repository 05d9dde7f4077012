// Clicks and drags of an area, on scripted pointer input.

#include <functional>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/response.hpp"
#include "gui/widgets.hpp"
#include "testing/gui_harness.hpp"

namespace {

using gui::Response;
using gui::Vec2;
using zvk_testing::Harness;

// Shows one area from (50, 50) to (150, 150) and stores its response each frame. The window is
// pinned to the screen's origin at a fixed size, so the script's pointer positions can be compared
// with the area directly. `seen` must be set before the first frame, as `frame` writes through it.
struct AreaApp : gui::App {
    std::vector<Response>* seen = nullptr;
    bool enabled = true;
    void frame(gui::Context& c) override {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 300));
        ImGui::Begin("canvas", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        seen->push_back(gui::interact(c, "area", {{50, 50}, {150, 150}}, enabled));
        ImGui::End();
    }
};

struct Step {
    Vec2 pointer;
    bool down;
};

// The responses to a press at (100, 100) followed by the steps, `tick`
// seconds apart, then a release where the last step left the pointer.
std::vector<Response> script(const std::vector<Step>& steps, double tick = 1.0 / 60.0, bool enabled = true) {
    // Declared ahead of the harness, so it outlives the app that points to it.
    std::vector<Response> seen;
    auto made = Harness::start(
        [&](gui::Context&, const std::optional<gui::RenderState>&) {
            auto app = std::make_unique<AreaApp>();
            app->seen = &seen;
            app->enabled = enabled;
            return app;
        },
        {300, 300});
    EXPECT_TRUE(made) << made.error();
    Harness& h = **made;
    h.tick = tick;
    // One frame with the pointer over the area and no button down, so the press starts on a window
    // ImGui already knows. Its response is seen[0].
    h.input.pointer = Vec2{100, 100};
    h.frame();
    for (const Step& s : steps) {
        h.input.pointer = s.pointer;
        h.input.buttons[0] = s.down;
        h.frame();
    }
    // The pointer stays at the last step. Two frames follow, the second for anything ImGui answers
    // a frame late.
    h.input.buttons[0] = false;
    h.frame();
    h.frame();
    return seen;
}

// Counts frames, not gestures: a flag that stays set for three frames gives 3. The member pointer
// lets one helper serve all the bool fields.
int count(const std::vector<Response>& seen, bool Response::*flag) {
    int n = 0;
    for (const auto& r : seen) n += r.*flag;
    return n;
}

TEST(GuiResponse, APressMovedLessThanSixPointsIsOneClick) {
    // The farthest point is 4 from the origin, under the 6 of `drag_distance`, and at 60 frames a
    // second the hold is far shorter than 0.8 seconds.
    const auto seen = script({{{100, 100}, true}, {{102, 100}, true}, {{104, 100}, true}});
    EXPECT_EQ(count(seen, &Response::clicked), 1);
    EXPECT_EQ(count(seen, &Response::drag_started), 0);
    EXPECT_EQ(count(seen, &Response::dragged), 0);
    EXPECT_TRUE(seen[1].hovered) << "from the window's second frame";
}

TEST(GuiResponse, APressMovedSevenPointsIsADragAndNoClick) {
    // The distances from the origin are 0, 4 and 7, so the drag starts at the third step. The
    // fourth step is a second dragged frame, which gives the lower bound of 2 below.
    const auto seen = script({{{100, 100}, true}, {{104, 100}, true}, {{107, 100}, true}, {{110, 103}, true}});
    EXPECT_EQ(count(seen, &Response::clicked), 0);
    EXPECT_EQ(count(seen, &Response::drag_started), 1);
    EXPECT_EQ(count(seen, &Response::drag_stopped), 1);
    EXPECT_GE(count(seen, &Response::dragged), 2);
    for (const auto& r : seen) {
        if (!r.drag_started) continue;
        ASSERT_TRUE(r.press_origin);
        EXPECT_EQ(*r.press_origin, (Vec2{100, 100}));
        // The drag starts where the limit was crossed, while its origin stays where the button
        // went down.
        EXPECT_EQ(r.interact_pointer, (Vec2{107, 100}));
    }
    const auto last_drag = std::find_if(seen.rbegin(), seen.rend(), [](const Response& r) { return r.dragged; });
    // The last dragged frame moved from (107, 100) to (110, 103), hence (3, 3). The release frame
    // does not set `dragged`.
    EXPECT_EQ(last_drag->drag_delta, (Vec2{3, 3}));
}

TEST(GuiResponse, APressHeldASecondWithoutMovingBecomesADrag) {
    // At 0.3 seconds a frame, four held frames put the last one 0.9 seconds after the press, past
    // the 0.8 of `drag_hold`. Two held frames reach 0.3, and the release can then still be a
    // click.
    std::vector<Step> hold(4, Step{{100, 100}, true});
    const auto seen = script(hold, 0.3);
    EXPECT_EQ(count(seen, &Response::clicked), 0);
    EXPECT_EQ(count(seen, &Response::drag_started), 1);
    EXPECT_EQ(count(seen, &Response::drag_stopped), 1);
    // Held for less than that, it is still a click.
    EXPECT_EQ(count(script(std::vector<Step>(2, Step{{100, 100}, true}), 0.3), &Response::clicked), 1);
}

TEST(GuiResponse, ADisabledAreaIsHoveredButNeverPressed) {
    const auto seen = script({{{100, 100}, true}, {{120, 100}, true}}, 1.0 / 60.0, false);
    EXPECT_EQ(count(seen, &Response::clicked), 0);
    EXPECT_EQ(count(seen, &Response::drag_started), 0);
    EXPECT_GE(count(seen, &Response::hovered), 1);
}

TEST(GuiResponse, AnAreaIsInTheWidgetLogAndTheHarnessDragsItByItsId) {
    std::vector<Response> seen;
    auto made = Harness::start_frames(
        [&](gui::Context& c) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(300, 300));
            ImGui::Begin("canvas", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            // `interact` runs first, as the argument, so the area is in the log before its hover
            // text is added.
            seen.push_back(gui::on_hover_text(c, gui::interact(c, "lock", {{50, 50}, {66, 66}}), "Locked"));
            ImGui::End();
        },
        {300, 300});
    ASSERT_TRUE(made) << made.error();
    Harness& h = **made;
    h.frame();
    const gui::Item* area = h.recorder.find("lock");
    ASSERT_TRUE(area);
    EXPECT_EQ(area->kind, gui::ItemKind::Area);
    EXPECT_EQ(area->rect, (gui::Rect{{50, 50}, {66, 66}}));
    EXPECT_EQ(area->hover_text, "Locked");
    // Drops the responses from before the gesture, so the counts cover the drag alone.
    seen.clear();
    // The move ends outside the 16-point square, so the area must keep its drag after the pointer
    // has left it.
    ASSERT_TRUE(h.drag("lock", {20, 0}, 4));
    EXPECT_EQ(count(seen, &Response::drag_started), 1);
    EXPECT_EQ(count(seen, &Response::drag_stopped), 1);
    EXPECT_EQ(count(seen, &Response::clicked), 0);
}

}  // namespace
