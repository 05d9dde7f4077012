/*
 * Draws the add entries and builds what Group and Number create: each fills in an element, sizes
 * and places it with `centred`, then hands it to the editor at once. Image only leaves a pending
 * pick, as its element needs a texture first. Centring reads the last frame's placements, so the
 * box it works with is the one last drawn.
 */
#include "zvk_studio/panels/add_menu.hpp"

#include <cmath>
#include <variant>

#include <imgui.h>

#include "gui/menus.hpp"
#include "zvk_studio/app/editor.hpp"

namespace zvk_studio::panels {

namespace {

bool entry(gui::Context& context, const char* text, const char* hover) {
    const bool clicked = gui::menu_item(context, text).clicked;
    // Asks about the item drawn last, so nothing may be drawn between the menu item and this test.
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", hover);
        if (context.recorder()) context.recorder()->items.push_back({gui::ItemKind::Tooltip, {}, hover});
    }
    return clicked;
}

// The first placed record of the last frame at `path`.
const zvk_hud::Placed* placed_at(const app::Editor& editor, const zvk_hud::Path& path) {
    for (const auto& placed : editor.frame.placed)
        if (placed.path == path) return &placed;
    return nullptr;
}

}  // namespace

// The room is the whole view with no selection, a selected group's own box, or else the box of the
// selected element's parent. In a view of 853.33 by 480, a 200 by 100 element gets x = 653.33 / 2,
// rounded to 327, and y = 380 / 2 = 190.
zvk_hud::Element centred(const app::Editor& editor, zvk_hud::Element element, zvk_hud::Vec2 size) {
    zvk_hud::Vec2 room = editor.frame.view;
    const zvk_hud::Element* at = editor.selection ? editor.scene.get(*editor.selection) : nullptr;
    if (at) {
        const zvk_hud::Placed* placed = placed_at(editor, *editor.selection);
        // An element that was not placed last frame has no known parent size; the design size is
        // used then.
        const zvk_hud::Vec2 parent = placed ? placed->parent_size : editor.scene.design;
        if (std::holds_alternative<zvk_hud::Group>(at->kind)) {
            const zvk_hud::Rect box = at->local_box(parent);
            room = {box[2] - box[0], box[3] - box[1]};
        } else {
            room = parent;
        }
    }
    element.size = size;
    // std::round takes halves away from zero.
    element.position = {std::round((room[0] - size[0]) / 2), std::round((room[1] - size[1]) / 2)};
    return element;
}

void add_menu(app::Editor& editor, gui::Context& context) {
    if (entry(context, "Group", "A box holding others")) {
        zvk_hud::Element group;
        group.name = "Group";
        group.kind = zvk_hud::Group{};
        editor.add(centred(editor, std::move(group), {200, 100}));
    }
    if (entry(context, "Image...", "Pick one of the game's textures")) editor.pick = app::Pick{};
    if (entry(context, "Number", "A value as a row of numerals")) {
        zvk_hud::Element number;
        number.name = "Number";
        const zvk_hud::Number digits;
        number.kind = digits;
        number.layer = 54;
        const float count = static_cast<float>(digits.digits);
        // Every digit but the last takes one step and the last a full glyph, so one digit is
        // exactly a glyph wide.
        editor.add(centred(editor, std::move(number),
                           {(count - 1) * digits.step + digits.glyph[0], digits.glyph[1]}));
    }
}

}  // namespace zvk_studio::panels
