// Number widgets keep finite values in their range, whatever is typed.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/numbers.hpp"
#include "testing/gui_harness.hpp"

namespace {

using zvk_testing::Harness;

// Shows one number widget in an undecorated window at a fixed place and size, so that a fixed
// pointer position hits it. The value belongs to the test, which reads it after the frames.
struct NumberApp : gui::App {
    double* value = nullptr;
    bool use_slider = false;
    void frame(gui::Context& c) override {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 100));
        ImGui::Begin("numbers", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetNextItemWidth(200);
        if (use_slider) {
            gui::slider(c, "##n", *value, {0, 10, std::nullopt, 2});
        } else {
            // The prefix and suffix check that typed text is read as a plain number although the
            // display shows more than digits.
            gui::drag_value(c, "##n", *value, {0.1, std::nullopt, std::nullopt, 2, "x ", " m"});
        }
        ImGui::End();
    }
};

// Ctrl and a click on the widget open its text field; the text typed and
// Enter give it the value.
double typed(const std::string& text, bool use_slider, double start) {
    // Declared before the harness, so it outlives the app that keeps a pointer to it.
    double value = start;
    auto made = Harness::start(
        [&](gui::Context&, const std::optional<gui::RenderState>&) {
            auto app = std::make_unique<NumberApp>();
            app->value = &value;
            app->use_slider = use_slider;
            return app;
        },
        {300, 100});
    EXPECT_TRUE(made) << made.error();
    Harness& h = **made;
    // A point inside the 200 wide widget at the window's top left.
    h.input.pointer = gui::Vec2{60, 17};
    h.frame();
    h.frame();
    h.input.modifiers.ctrl = true;
    h.input.buttons[0] = true;
    h.frame();
    // Press and release fall in separate frames, and the text follows only after both, once the
    // field is open.
    h.input.buttons[0] = false;
    h.input.modifiers.ctrl = false;
    h.frame();
    h.input.text = text;
    h.frame();
    h.input.keys_pressed = {gui::Key::Enter};
    h.frame();
    h.frame();
    // The log must hold the filtered number, the same one the caller got.
    const gui::Item* logged = h.recorder.find("##n");
    EXPECT_TRUE(logged && logged->value == value);
    return value;
}

TEST(GuiNumbers, TypedTextThatIsNoFiniteNumberLeavesTheValue) {
    // "1e999" is too large for a double and reads as infinity, so it takes the same path as "inf".
    for (const char* text : {"nan", "inf", "-inf", "1e999"}) {
        EXPECT_EQ(typed(text, false, 2.5), 2.5) << text;
    }
    EXPECT_EQ(typed("7.25", false, 2.5), 7.25) << "a number is taken";
}

TEST(GuiNumbers, TypedValuesAreHeldToTheSlidersRange) {
    // No step is set, so these results come from the range alone: 50 is cut to 10 and -4 raised to
    // 0.
    EXPECT_EQ(typed("50", true, 3), 10);
    EXPECT_EQ(typed("-4", true, 3), 0);
    EXPECT_EQ(typed("nan", true, 3), 3);
}

TEST(GuiNumbers, KeptValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double typed, old;
        std::optional<double> min, max;
        double kept;
    } cases[] = {
        {std::nan(""), 1, std::nullopt, std::nullopt, 1},
        {inf, 1, 0.0, 5.0, 1},
        {9, 1, 0.0, 5.0, 5},
        {-9, 1, 0.0, std::nullopt, 0},
        {3, 1, std::nullopt, std::nullopt, 3},
    };
    // Covers both refusals (not a number, infinity), a cut at each end, a range with only a lower
    // bound, and no range at all.
    for (const auto& c : cases) EXPECT_EQ(gui::kept_value(c.typed, c.old, c.min, c.max), c.kept) << c.typed;
}

}  // namespace
