// Grids, sections, id scopes, menus and context menus.

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/layout.hpp"
#include "gui/menus.hpp"
#include "gui/panels.hpp"
#include "gui/widgets.hpp"
#include "testing/gui_harness.hpp"

namespace {

using gui::Vec2;
using zvk_testing::Harness;

// Runs `fn` in the central area, two frames in already.
std::unique_ptr<Harness> start(std::function<void(gui::Context&)> fn) {
    // The callback holds its own copy of fn because the harness keeps calling it after this
    // function has returned. What fn captures by reference must outlive the harness, so the tests
    // declare their counters before h.
    auto made = Harness::start_frames(
        [fn](gui::Context& c) { gui::central_panel(c, {}, [&](gui::Rect) { fn(c); }); }, {600, 400});
    // The message is evaluated only when the check fails, so error() is not read from a successful
    // result. A null return then stops the caller at its ASSERT_TRUE(h).
    EXPECT_TRUE(made) << made.error();
    auto h = made ? std::move(*made) : nullptr;
    if (h) {
        // The second frame can lay out from what the first one measured, and the recorder is
        // filled by the time the caller looks into it.
        h->frame();
        h->frame();
    }
    return h;
}

// Two columns, three rows: cells fill a row from left to right until end_row. The texts differ in
// width on purpose, so equal left edges can only come from shared columns.
TEST(GuiStructure, GridCellsLineUpInColumnsAndRows) {
    auto h = start([](gui::Context& c) {
        gui::grid(c, {"g", 2, {8, 4}, true}, [&c] {
            gui::label(c, "name");
            gui::label(c, "a rather long value");
            gui::end_row(c);
            gui::label(c, "width");
            gui::label(c, "3");
            gui::end_row(c);
            gui::label(c, "choice");
            gui::horizontal(c, [&c] {
                gui::radio(c, true, "One");
                gui::radio(c, false, "Two");
            });
            gui::end_row(c);
        });
    });
    ASSERT_TRUE(h);
    // find returns addresses inside the recorder's vector, so these hold only until another frame
    // is drawn.
    const auto* name = h->recorder.find("name");
    const auto* value = h->recorder.find("a rather long value");
    const auto* width = h->recorder.find("width");
    const auto* three = h->recorder.find("3");
    ASSERT_TRUE(name && value && width && three);
    EXPECT_FLOAT_EQ(name->rect.min.x, width->rect.min.x);
    EXPECT_FLOAT_EQ(value->rect.min.x, three->rect.min.x);
    EXPECT_GT(value->rect.min.x, name->rect.max.x);
    EXPECT_FLOAT_EQ(name->rect.min.y, value->rect.min.y);
    EXPECT_GT(width->rect.min.y, name->rect.max.y);
    // A row in a cell is one item of the grid.
    const auto* one = h->recorder.find("One");
    const auto* two = h->recorder.find("Two");
    ASSERT_TRUE(one && two);
    // The radio pair starts at the second column's edge. Were each radio a cell of its own, "Two"
    // would have left the row, since "choice" and "One" already fill both columns.
    EXPECT_FLOAT_EQ(one->rect.min.x, value->rect.min.x);
    EXPECT_FLOAT_EQ(one->rect.min.y, two->rect.min.y);
    EXPECT_GT(two->rect.min.x, one->rect.max.x);
}

TEST(GuiStructure, SectionsOpenAtFirstOrNotAndScopesKeepSameLabelsApart) {
    std::vector<ImGuiID> ids;
    auto h = start([&](gui::Context& c) {
        // The callback runs once a frame, so without the clear the ids of both starting frames
        // would pile up to eight.
        ids.clear();
        // The bool decides whether a section starts open. A closed section does not draw its body,
        // so its label is missing from the log.
        gui::collapsing(c, "Shown", "", true, [&c] { gui::label(c, "inside shown"); });
        gui::collapsing(c, "Hidden", "hidden section", false, [&c] { gui::label(c, "inside hidden"); });
        // Hashes that differ only above 32 bits, an axis, and the first again.
        for (std::uint64_t hash : {0x100000001ull, 0x200000001ull}) {
            // Both hashes have the low 32 bits 1, so a scope that cut them to 32 bits would give
            // "Pin" the same id twice.
            gui::IdScope scope("layer", hash);
            ids.push_back(ImGui::GetID("Pin"));
        }
        {
            // The number equals the low bits of the layer hashes, so only the scope's name can
            // keep this id apart.
            gui::IdScope scope("pin", 1);
            ids.push_back(ImGui::GetID("Pin"));
        }
        {
            gui::IdScope scope("layer", 0x100000001ull);
            ids.push_back(ImGui::GetID("Pin"));
        }
    });
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->recorder.find("inside shown"));
    EXPECT_FALSE(h->recorder.find("inside hidden"));
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[0], ids[2]);
    // The same name and hash must give the same id again, since ImGui finds a widget's state by
    // its id. It also shows that each scope ends with its block instead of nesting in the one
    // before.
    EXPECT_EQ(ids[0], ids[3]);
}

TEST(GuiStructure, MenusOpenOnTheirButtonAndContextMenusOnASecondaryClick) {
    int saved = 0, renamed = 0;
    auto h = start([&](gui::Context& c) {
        gui::menu_bar(c, [&] {
            // Adds one for each frame that reports a click, so a total of 1 also proves that the
            // click was not reported twice.
            gui::menu_button(c, "File", [&] { saved += gui::menu_item(c, "Save").clicked; });
        });
        gui::label(c, "Layer 1");
        // Comes straight after the label, and the secondary click below lands on that label to
        // open it.
        gui::context_menu(c, "layer menu", [&] { renamed += gui::menu_item(c, "Rename").clicked; });
    });
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->recorder.find("Save"));
    EXPECT_TRUE(h->click("File"));
    EXPECT_TRUE(h->recorder.find("Save"));
    EXPECT_TRUE(h->click("Save"));
    EXPECT_EQ(saved, 1);
    // The last recorded frame may still show the menu that took the click; one more is drawn after
    // it has closed.
    h->frame();
    EXPECT_FALSE(h->recorder.find("Save")) << "closed by its item";
    EXPECT_TRUE(h->click("Layer 1", gui::Button::Secondary));
    EXPECT_TRUE(h->click("Rename"));
    EXPECT_EQ(renamed, 1);
}

// Menus of buttons, as the studio's add menu: each entry closes the menu
// itself, and the add menu is a submenu when it stands in a menu already.
TEST(GuiStructure, MenuEntriesStackInTheirOwnWindowAndCloseTheMenuWhenTheyAsk) {
    int groups = 0, numbers = 0;
    // Each flag starts as the opposite of what is expected, so a callback that did not run cannot
    // pass the checks.
    bool in_bar = true, in_edit = false, in_add = false;
    const auto add_menu = [&](gui::Context& c) {
        in_add = gui::in_menu(c);
        // A plain button leaves its menu open, unlike the menu_item of the test above, so each
        // entry calls close_menu itself.
        if (gui::button(c, "Group").clicked) {
            ++groups;
            gui::close_menu(c);
        }
        if (gui::button(c, "Number").clicked) {
            ++numbers;
            gui::close_menu(c);
        }
    };
    auto h = start([&](gui::Context& c) {
        gui::menu_bar(c, [&] {
            in_bar = gui::in_menu(c);
            gui::menu_button(c, "Edit", [&] {
                in_edit = gui::in_menu(c);
                gui::button(c, "Undo");
                gui::menu_or_submenu(c, "Add", [&] { add_menu(c); });
            });
            // The same entries as under Edit, here opened from the bar. "Group" and "Number"
            // therefore exist twice, and a lookup finds those of whichever menu is open.
            gui::menu_or_submenu(c, "Tools", [&] { add_menu(c); });
            // A combo inside a grid inside the bar: its list has two outer layouts to keep out of.
            gui::grid(c, {"cells", 2}, [&] {
                gui::label(c, "Rule");
                gui::combo(c, "##rule", 120, "Fit", [&] {
                    gui::selectable_label(c, false, "Fill");
                    gui::selectable_label(c, false, "Stretch");
                });
            });
        });
    });
    ASSERT_TRUE(h);
    EXPECT_FALSE(in_bar);
    EXPECT_EQ(h->recorder.find("Tools")->kind, gui::ItemKind::Button) << "a menu button in the bar";
    EXPECT_EQ(h->recorder.find("Tools")->rect.min.y, h->recorder.find("Edit")->rect.min.y);

    ASSERT_TRUE(h->click("Edit"));
    EXPECT_TRUE(in_edit);
    const gui::Item* undo = h->recorder.find("Undo");
    const gui::Item* add = h->recorder.find("Add");
    ASSERT_TRUE(undo && add);
    EXPECT_GT(add->rect.min.y, undo->rect.min.y) << "one under the other, not in the bar's row";
    // Hovering is enough to open a submenu; its body runs, and sets in_add, without a click.
    ASSERT_TRUE(h->hover("Add"));
    h->frame();
    EXPECT_TRUE(in_add);
    ASSERT_TRUE(h->recorder.find("Number"));
    EXPECT_GT(h->recorder.find("Number")->rect.min.y, h->recorder.find("Group")->rect.min.y);
    // close_menu is called from the submenu, yet it has to take the Edit menu around it down too.
    ASSERT_TRUE(h->click("Number"));
    h->frame();
    EXPECT_EQ(numbers, 1);
    EXPECT_FALSE(h->recorder.find("Undo")) << "the whole menu closed";
    EXPECT_FALSE(h->recorder.find("Group"));

    // With one menu of the bar open, the pointer over the next opens that one.
    ASSERT_TRUE(h->click("Edit"));
    ASSERT_TRUE(h->recorder.find("Undo"));
    ASSERT_TRUE(h->hover("Tools"));
    h->frame();
    EXPECT_FALSE(h->recorder.find("Undo"));
    ASSERT_TRUE(h->recorder.find("Group"));
    ASSERT_TRUE(h->click("Group"));
    h->frame();
    EXPECT_EQ(groups, 1);
    EXPECT_FALSE(h->recorder.find("Number"));

    // A combo opened in a grid cell lists its entries in its own window.
    ASSERT_TRUE(h->click("##rule"));
    const gui::Item* fill = h->recorder.find("Fill");
    const gui::Item* stretch = h->recorder.find("Stretch");
    ASSERT_TRUE(fill && stretch);
    // Laid out by the bar's or the grid's rows, the entries would not stand one under the other at
    // the same left edge.
    EXPECT_GT(stretch->rect.min.y, fill->rect.min.y);
    EXPECT_EQ(stretch->rect.min.x, fill->rect.min.x);
}

}  // namespace
