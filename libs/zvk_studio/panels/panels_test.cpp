// The hierarchy panel, the add and context menus and the texture browser
// in the studio's frame.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/fsh_writer.hpp"
#include "testing/hud_studio.hpp"
#include "zvk_formats/fsh.hpp"
#include "zvk_studio/panels/add_menu.hpp"
#include "zvk_studio/panels/browser.hpp"

namespace zvk_studio::panels {
namespace {

using zvk_hud::Element;
using zvk_hud::Path;

// An FSH bank with one direct 32-bit image, four bytes to a pixel and every byte 200. The tests
// need only its size. Widening `w` first keeps the product out of int arithmetic.
std::vector<std::uint8_t> bank(std::uint16_t w, std::uint16_t h) {
    std::vector<std::uint8_t> bgra(std::size_t{w} * h * 4, 200);
    return zvk_testing::write_fsh({{"t", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, w, h, {bgra})}}});
}

// An element with default settings apart from its name and children, enough for tests of the tree.
Element named(std::string name, std::vector<Element> children = {}) {
    Element e;
    e.name = std::move(name);
    e.children = std::move(children);
    return e;
}

class Panels : public zvk_testing::HudStudio {
protected:
    // Finds browser cells by their recorded size, which must match `cell_w` and `cell_h` in the
    // browser; if those change, this finds none. Cells out of view are not recorded, so they are
    // not counted.
    std::vector<const gui::Item*> cells() const {
        std::vector<const gui::Item*> out;
        for (const auto& i : harness->recorder.items)
            if (i.kind == gui::ItemKind::Label && i.rect.width() == 100 && i.rect.height() == 112) out.push_back(&i);
        return out;
    }
    // A secondary click on the canvas, which opens its menu.
    void canvas_menu() {
        // The pointer arrives a frame before the press, and press and release each get a frame of
        // their own, so the interface sees a full click. One more frame draws the opened menu.
        harness->input.pointer = gui::Vec2{800, 600};
        harness->frame();
        harness->input.buttons[1] = true;
        harness->frame();
        harness->input.buttons[1] = false;
        harness->frame();
        harness->frame();
    }

};

// Covers the indent of 14 points a level, and the empty fold box that keeps a childless row's name
// in line with its neighbours. The second half checks selection by name and which menu entries
// each selection enables.
TEST_F(Panels, RowsIndentByDepthAndLineUpWithoutChildren) {
    zvk_hud::Scene scene;
    scene.elements = {named("g", {named("c", {named("d")})}), named("leaf")};
    start(scene);
    const gui::Item* g = item("g##name");
    const gui::Item* c = item("c##name");
    const gui::Item* d = item("d##name");
    const gui::Item* leaf = item("leaf##name");
    ASSERT_TRUE(g && c && d && leaf);
    EXPECT_FLOAT_EQ(c->rect.min.x - g->rect.min.x, 14);
    EXPECT_FLOAT_EQ(d->rect.min.x - g->rect.min.x, 28);
    EXPECT_FLOAT_EQ(leaf->rect.min.x, g->rect.min.x);

    // A click on a name selects its path; Select its group wants two levels.
    ASSERT_TRUE(harness->click("d##name"));
    EXPECT_EQ(editor->selection, (Path{0, 0, 0}));
    // No selection disables both entries, a top-level element enables Duplicate alone, and a
    // nested one enables both.
    for (const auto& [selection, enabled] :
         {std::pair{std::optional<Path>{}, false}, std::pair{std::optional<Path>{Path{1}}, false},
          std::pair{std::optional<Path>{Path{0, 0}}, true}}) {
        editor->selection = selection;
        canvas_menu();
        const gui::Item* entry = item("Select its group");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->enabled, enabled);
        EXPECT_EQ(item("Duplicate")->enabled, selection.has_value());
        // Closes the menu, so that the next pass opens it afresh with the new selection.
        harness->input.keys_pressed = {gui::Key::Escape};
        harness->frame();
        harness->frame();
    }
    editor->selection = Path{0, 0};
    canvas_menu();
    ASSERT_TRUE(harness->click("Select its group"));
    // The last index is dropped: {0, 0} becomes its group, {0}.
    EXPECT_EQ(editor->selection, (Path{0}));
}

TEST_F(Panels, NewElementsGoInTheMiddleOfTheirBox) {
    start({});
    // 1920 x 1080 over a 640 x 480 design: 853.33 x 480 units.
    editor->selection.reset();
    const Element g = centred(*editor, named("Group"), {200, 100});
    // (853.33 - 200) / 2 = 326.67 rounds to 327, and (480 - 100) / 2 = 190.
    EXPECT_EQ(g.position, (zvk_hud::Vec2{327, 190}));
    ASSERT_TRUE(harness->click("Add"));
    harness->frame();
    ASSERT_TRUE(harness->click("Number"));
    harness->frame();
    ASSERT_EQ(editor->scene.elements.size(), 1u);
    // The size follows from a default number's digit count, step and glyph size, so a change to
    // those defaults changes these figures.
    EXPECT_NEAR(editor->scene.elements[0].size[0], 129.2f, 1e-4);
    EXPECT_NEAR(editor->scene.elements[0].size[1], 54.4f, 1e-4);
    EXPECT_EQ(editor->scene.elements[0].layer, 54u);
}

// With 500 banks, the number of textures held must equal the number of cells drawn, which shows
// that cells scrolled out of view return before fetching theirs.
TEST_F(Panels, BrowserDecodesOnlyWhatIsInView) {
    const auto small = bank(4, 4);
    for (int i = 0; i < 500; ++i) tmp.write(fmt::format("root/HUD/bank{:03}.fsh", i), small);
    start({});
    editor->pick = app::Pick{};
    harness->frame();
    harness->frame();
    const std::size_t shown = cells().size();
    EXPECT_GT(shown, 0u);
    EXPECT_LT(shown, 100u);
    EXPECT_EQ(editor->textures.textures.size(), shown);
}

// Follows two picks through the window: one for a value, which must leave the scene untouched, and
// one for a new image, which adds an element. The names differ in case and sit on both sides of
// the 16-character caption limit.
TEST_F(Panels, BrowserSearchesAndPicksForAValueOnly) {
    const auto small = bank(8, 4);
    for (const char* name : {"hud_bar", "my_HUD_Bar", "other", "a_name_of_16_chr", "a_name_of_17_chrs"})
        tmp.write(fmt::format("root/HUD/{}.fsh", name), small);
    zvk_hud::Scene scene;
    zvk_hud::Param param;
    param.name = "tex";
    param.value.data = zvk_hud::Value::Text{"default"};
    scene.params = {param};
    start(scene);

    editor->pick = app::Pick{app::Pick::ForValue{"tex"}};
    harness->frame();
    harness->frame();
    EXPECT_TRUE(item("for tex"));
    EXPECT_EQ(cells().size(), 5u);
    // Cells are looked up by full name, while the text is the caption: 16 characters stay whole,
    // 17 become 15 and "~".
    EXPECT_EQ(item("a_name_of_16_chr")->text, "a_name_of_16_chr");
    EXPECT_EQ(item("a_name_of_17_chrs")->text, "a_name_of_17_ch~");
    // The search field has the keyboard: typing goes there.
    harness->input.text = "HUD";
    harness->frame();
    harness->frame();
    // Matching ignores case, so "HUD" finds both `hud_bar` and `my_HUD_Bar`.
    ASSERT_EQ(cells().size(), 2u);
    EXPECT_EQ(editor->browser_filter, "HUD");
    ASSERT_TRUE(harness->click("my_HUD_Bar"));
    harness->frame();
    EXPECT_FALSE(editor->pick);
    // The choice lands in the editor's values; the parameter's default and the scene as saved stay
    // as they were.
    EXPECT_EQ(editor->values.text("tex"), "my_HUD_Bar");
    EXPECT_EQ(editor->scene.params[0].value.text(), "default");
    EXPECT_EQ(editor->scene, editor->saved);

    // A new image takes the texture's size; the search is kept.
    editor->pick = app::Pick{};
    harness->frame();
    harness->frame();
    EXPECT_EQ(editor->browser_filter, "HUD");
    ASSERT_TRUE(harness->click("hud_bar"));
    harness->frame();
    ASSERT_EQ(editor->scene.elements.size(), 1u);
    // Taken from the 8 by 4 bank written above, not the 64 by 64 fallback.
    EXPECT_EQ(editor->scene.elements[0].size, (zvk_hud::Vec2{8, 4}));
    EXPECT_EQ(std::get<zvk_hud::Image>(editor->scene.elements[0].kind).texture, "hud_bar");
}

// Tests the two helpers without a window: case is ignored on both sides, an empty search keeps all
// names in order, and the caption limit lies between 16 and 17 characters.
TEST(BrowserPieces, FilterAndCaption) {
    const std::vector<std::string> names{"hud_bar", "HUD_Bar", "score"};
    EXPECT_EQ(filtered(names, "HUD"), (std::vector<std::string>{"hud_bar", "HUD_Bar"}));
    EXPECT_EQ(filtered(names, ""), names);
    EXPECT_TRUE(filtered(names, "zzz").empty());
    EXPECT_EQ(caption("sixteen_chars_16"), "sixteen_chars_16");
    EXPECT_EQ(caption("seventeen_chars17"), "seventeen_chars~");
}

}  // namespace
}  // namespace zvk_studio::panels
