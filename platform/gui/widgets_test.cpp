// Widgets in rows, read from the widget log.

#include <set>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/layout.hpp"
#include "gui/panels.hpp"
#include "gui/widgets.hpp"
#include "testing/gui_harness.hpp"

namespace {

using gui::ItemKind;
using gui::Vec2;
using zvk_testing::Harness;

// A harness that fails to start is reported as a test failure with its error text, and the caller
// gets null.
std::unique_ptr<Harness> start(std::function<void(gui::Context&)> fn, Vec2 screen = {1200, 400}) {
    auto made = Harness::start_frames(std::move(fn), screen);
    EXPECT_TRUE(made) << made.error();
    return made ? std::move(*made) : nullptr;
}

// Counts the lines by collecting the distinct top edges of the logged buttons: buttons on one line
// share the same top. It also checks that no button was squeezed below its 80 points or runs past
// the panel's right edge.
std::size_t lines_of_buttons(float panel_width) {
    auto h = start([panel_width](gui::Context& c) {
        gui::left_panel(c, {"row", panel_width, 96, false}, [&c](gui::Rect) {
            gui::horizontal_wrapped(c, [&c] {
                for (int i = 0; i < 10; ++i) gui::button(c, "b" + std::to_string(i), {true, Vec2{80, 20}});
            });
        });
    });
    h->frame();
    std::set<float> tops;
    int buttons = 0;
    for (const auto& item : h->recorder.items) {
        if (item.kind != ItemKind::Button) continue;
        ++buttons;
        tops.insert(item.rect.min.y);
        EXPECT_FLOAT_EQ(item.rect.width(), 80);
        EXPECT_LE(item.rect.max.x, panel_width) << item.text;
    }
    EXPECT_EQ(buttons, 10);
    return tops.size();
}

// Three 80-point buttons take 240 of the 300 points and a fourth would need 320, so ten buttons
// fall into lines of 3, 3, 3 and 1. At 1000 points all ten, 800 points plus the gaps, stay on one
// line.
TEST(GuiWidgets, AWrappingRowStartsANewLineWhenTheNextItemDoesNotFit) {
    EXPECT_EQ(lines_of_buttons(300), 4u);
    EXPECT_EQ(lines_of_buttons(1000), 1u);
}

TEST(GuiWidgets, ADisabledButtonShowsItsHoverTextAndIsNeverClicked) {
    int clicks = 0;
    auto h = start([&clicks](gui::Context& c) {
        gui::central_panel(c, {}, [&](gui::Rect) {
            // The callback runs again in each frame, so a click in whichever frame would raise the
            // count.
            clicks += gui::button(c, "Build##disabled", {false, Vec2{100, 24}, "Needs a pack"}).clicked;
        });
    });
    // The pointer first rests away from the button, to show that the hover text is logged with the
    // button while no tooltip is drawn.
    h->input.pointer = Vec2{500, 300};
    h->frame();
    h->frame();
    const gui::Item* b = h->recorder.find("Build");
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->enabled);
    EXPECT_EQ(b->id, "Build##disabled");
    EXPECT_EQ(b->hover_text, "Needs a pack");
    EXPECT_FALSE(h->recorder.find("Needs a pack")) << "not hovered";
    // The target comes from the logged rectangle, so the test does not depend on where the panel
    // places the button.
    const Vec2 middle{(b->rect.min.x + b->rect.max.x) / 2, (b->rect.min.y + b->rect.max.y) / 2};
    h->input.pointer = middle;
    h->frame();
    h->frame();
    const gui::Item* tip = h->recorder.find("Needs a pack");
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->kind, ItemKind::Tooltip);
    // Press and release go in separate frames, since an ImGui button reports its click on the
    // release.
    h->input.buttons[0] = true;
    h->frame();
    h->input.buttons[0] = false;
    h->frame();
    EXPECT_EQ(clicks, 0);
}

}  // namespace

namespace {

TEST(GuiWidgets, ItemsAreFoundByTheirTextAndActedOn) {
    bool checked = false, toggled = false;
    int choice = 0;
    std::string name;
    auto h = start([&](gui::Context& c) {
        gui::central_panel(c, {}, [&](gui::Rect) {
            gui::check_box(c, checked, "Show grid");
            gui::toggle(c, toggled, "Snap");
            // Unlike the check box and the toggle, a radio button gets no variable to write, so
            // the caller applies the choice itself.
            if (gui::radio(c, choice == 1, "Second").clicked) choice = 1;
            gui::text_field(c, "##name", name, {200, "Pack name"});
        });
    });
    h->frame();
    h->frame();
    EXPECT_TRUE(h->click("Show grid"));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(h->recorder.find("Show grid")->selected.value_or(false));
    EXPECT_TRUE(h->click("Snap"));
    EXPECT_TRUE(toggled);
    EXPECT_TRUE(h->click("Second"));
    EXPECT_EQ(choice, 1);
    EXPECT_TRUE(h->type("##name", "Stadiums"));
    EXPECT_EQ(name, "Stadiums");
    // Backspace takes off the last letter, which shows that the caret stood at the end of the
    // typed text.
    EXPECT_TRUE(h->press_keys("##name", {gui::Key::Backspace}));
    EXPECT_EQ(name, "Stadium");
    EXPECT_FALSE(h->click("No such item"));
}

TEST(GuiWidgets, AComboInARowListsItsItemsOneUnderAnother) {
    std::string picked;
    auto h = start([&picked](gui::Context& c) {
        gui::central_panel(c, {}, [&](gui::Rect) {
            gui::horizontal(c, [&] {
                gui::label(c, "Licence");
                // The conditional yields a std::string copy that lives until the call ends, so the
                // closed text stays valid when an item assigns `picked` during the call.
                gui::combo(c, "##licence", 160, picked.empty() ? "Choose..." : picked, [&] {
                    for (const char* item : {"one", "two", "three"})
                        if (gui::selectable_label(c, picked == item, item).clicked) picked = item;
                });
            });
        });
    });
    h->frame();
    // The items are drawn just while the list is open, so the combo is clicked before they are
    // looked up.
    ASSERT_TRUE(h->click("##licence"));
    h->frame();
    const gui::Item* one = h->recorder.find("one");
    const gui::Item* two = h->recorder.find("two");
    ASSERT_TRUE(one && two);
    // Same left edge and a lower top: the row around the combo does not carry over into its list.
    EXPECT_FLOAT_EQ(one->rect.min.x, two->rect.min.x);
    EXPECT_LT(one->rect.min.y, two->rect.min.y);
    ASSERT_TRUE(h->click("two"));
    EXPECT_EQ(picked, "two");
}

}  // namespace
