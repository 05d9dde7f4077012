/*
 * Draws the tree commands and then the element tree, in that order, so a command clicked this
 * frame already shows in the rows below it. `rows` walks the scene recursively and writes the eye
 * and lock states straight into the elements, while folds go into the editor's row map. A clicked
 * name travels back up the recursion as an index path and becomes the selection after the walk.
 * Icons and kind glyphs are painted by hand over boxes that `place` reserves in the row.
 */
#include "zvk_studio/panels/hierarchy.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <variant>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"
#include "gui/menus.hpp"
#include "gui/painter.hpp"
#include "gui/widgets.hpp"
#include "zvk_style/theme.hpp"
#include "zvk_studio/panels/add_menu.hpp"

namespace zvk_studio::panels {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr gui::Rgba gold{212, 166, 74, 255};

// Clamps, multiplies by alpha and rounds: white at alpha 0.5 becomes 128 in all four channels.
gui::Rgba bytes(const ImVec4& c) {
    const auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    // The painter takes premultiplied colours; the theme's are straight.
    return {b(c.x * c.w), b(c.y * c.w), b(c.z * c.w), b(c.w)};
}

// Scales alpha along with the colour, which keeps the result premultiplied, so it fades instead of
// darkening. `k` must lie in 0 to 1 or the bytes overflow; 255 at 0.35 gives 89.
gui::Rgba strength(gui::Rgba c, float k) {
    const auto t = [k](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * k)); };
    return {t(c.r), t(c.g), t(c.b), t(c.a)};
}

// A box of `side` points in the row, for painting over.
gui::Rect place(gui::Context& context, float side) {
    gui::before_item(context, side);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The dummy item claims the space in the layout; what is painted over it later does not move
    // anything.
    ImGui::Dummy(ImVec2(side, side));
    return {{at.x, at.y}, {at.x + side, at.y + side}};
}

void hover(gui::Context& context, const gui::Rect& r, std::string_view text) {
    // The rectangle test alone would also pass when another window covers the row, hence the
    // window test.
    if (!ImGui::IsMouseHoveringRect(ImVec2(r.min.x, r.min.y), ImVec2(r.max.x, r.max.y)) || !ImGui::IsWindowHovered())
        return;
    // A string_view need not end in a null, which "%s" requires, so the text is copied first.
    const std::string shown(text);
    ImGui::SetTooltip("%s", shown.c_str());
    if (context.recorder())
        context.recorder()->items.push_back({gui::ItemKind::Tooltip, {}, shown, r});
}

// A group is an outlined box with a line under its top edge, an image a filled box with a peak in
// it, and anything else a "#". The drawing area is 10 points wide, the 14-point box less 2 on each
// side.
void kind_glyph(gui::Context& context, const zvk_hud::Kind& kind) {
    const gui::Rect box = place(context, 14);
    const gui::Rect b{{box.min.x + 2, box.min.y + 2}, {box.max.x - 2, box.max.y - 2}};
    const gui::Rgba weak = bytes(ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    gui::Painter painter(ImGui::GetWindowDrawList(), box, context.recorder());
    if (std::holds_alternative<zvk_hud::Group>(kind)) {
        painter.rect_stroke(b, 1, {1, weak});
        painter.segment({b.min.x, b.min.y + 3}, {b.max.x, b.min.y + 3}, {1, weak});
    } else if (std::holds_alternative<zvk_hud::Image>(kind)) {
        painter.rect_filled(b, 1, strength(weak, 0.6f));
        const gui::Vec2 tri[3] = {
            {b.min.x, b.max.y}, {(b.min.x + b.max.x) / 2 - 1, (b.min.y + b.max.y) / 2}, {b.max.x, b.max.y}};
        painter.convex_polygon(tri, weak);
    } else {
        painter.text({(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2}, gui::Align::Center, gui::Align::Center, "#",
                     context.font("monospace", 12), 12, weak);
    }
}

// Joins the parts that are set with spaces, in a fixed order: a count of `n`, a condition `c` and
// drivers `a` and `b` give "x n if c ~ a, b". An element with none of them gives an empty string,
// and the row then draws no label.
std::string notes(const zvk_hud::Element& e) {
    std::string out;
    const auto add = [&out](const std::string& note) {
        if (!out.empty())
            out += ' ';
        out += note;
    };
    if (!e.repeat.count.empty())
        add(fmt::format("x {}", e.repeat.count));
    if (!e.show_if.empty())
        add(fmt::format("if {}", e.show_if));
    if (!e.drivers.empty()) {
        std::string names;
        for (const auto& d : e.drivers)
            names += (names.empty() ? "" : ", ") + d.value;
        add(fmt::format("~ {}", names));
    }
    return out;
}

}  // namespace

gui::Response icon(gui::Context& context, int kind, bool& flag, std::string_view hover_text) {
    const gui::Rect box = place(context, 16);
    // The kind is part of the id, which tells the icons of one row apart; the row's own id scope
    // tells rows apart.
    gui::Response r = gui::interact(context, fmt::format("icon {}", kind), box);
    // The flag turns over before painting, so the icon shows its new state in the frame of the
    // click. Callers test `changed` to act on it.
    if (r.clicked) {
        flag = !flag;
        r.changed = true;
    }
    const float cx = (box.min.x + box.max.x) / 2, cy = (box.min.y + box.max.y) / 2;
    // Brighter under the pointer.
    const gui::Rgba text = r.hovered ? gui::Rgba{255, 255, 255, 255} : bytes(ImGui::GetStyleColorVec4(ImGuiCol_Text));
    gui::Painter painter(ImGui::GetWindowDrawList(), box.expand(2), context.recorder());
    if (kind == 0) {
        // Points down while the row is open and right while it is folded.
        const gui::Vec2 down[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 3}};
        const gui::Vec2 right[3] = {{cx - 2, cy - 4}, {cx + 3, cy}, {cx - 2, cy + 4}};
        painter.convex_polygon(flag ? down : right, text);
    } else if (kind == 1) {
        const gui::Rgba c = flag ? text : strength(text, 0.35f);
        std::vector<gui::Vec2> eye;
        // The upper arc runs left to right and the lower one back, so the points go round the
        // outline in order. The sine is 0 at both corners and 1 at i = 4, which makes the eye 13
        // points wide and 8 high.
        for (int i = 0; i <= 8; ++i)
            eye.push_back({cx - 6.5f + 13.0f * i / 8, cy - 4 * std::sin(i * pi / 8)});
        for (int i = 8; i >= 0; --i)
            eye.push_back({cx - 6.5f + 13.0f * i / 8, cy + 4 * std::sin(i * pi / 8)});
        painter.closed_line(eye, {1.2f, c});
        // Open eyes get a pupil; hidden ones are faint and struck through.
        if (flag)
            painter.circle_filled({cx, cy}, 2.2f, c);
        else
            painter.segment({cx - 6, cy + 5}, {cx + 6, cy - 5}, {1.2f, c});
    } else {
        const gui::Rgba c = flag ? gold : strength(gold, 0.3f);
        painter.rect_filled({{cx - 5, cy - 1}, {cx + 5, cy + 6}}, 1, c);
        // An unlocked shackle sits 2 points higher, clear of the body. Its points follow a half
        // ellipse from cx - 3 over the top to cx + 3.
        const float s = flag ? 0 : 2;
        std::vector<gui::Vec2> shackle;
        for (int i = 0; i <= 8; ++i)
            shackle.push_back({cx - 3 * std::cos(i * pi / 8), cy - 1 - s - 3.5f * std::sin(i * pi / 8)});
        painter.line(shackle, {1.5f, c});
    }
    hover(context, box, hover_text);
    return r;
}

// Draws each element's row and then its children's, so the list reads in depth-first order. Rows,
// folds and the selection are all matched by index path, where {0, 2} is the third child of the
// first element.
std::optional<zvk_hud::Path> rows(gui::Context& context, std::vector<zvk_hud::Element>& elements,
                                  const zvk_hud::Path& path, const std::optional<zvk_hud::Path>& selection,
                                  std::map<zvk_hud::Path, app::HierarchyRow>& folded) {
    std::optional<zvk_hud::Path> clicked;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        zvk_hud::Element& e = elements[i];
        zvk_hud::Path here = path;
        here.push_back(i);
        const auto state = folded.find(here);
        // A path missing from the map counts as open, so new elements start unfolded. Opening a
        // row erases its entry instead of storing an open one.
        bool open = state == folded.end() || state->second.open;
        // Measured from the full depth: a path of one index gets 0, and one of three indices gets
        // 2 * 14 = 28.
        const float indent = std::round(static_cast<float>(here.size() - 1) * 14 * 32) / 32;
        // Lasts to the end of this pass, including the recursive call, so children's ids nest
        // inside their parent's and equal names in different groups do not clash.
        gui::IdScope id(i);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3, ImGui::GetStyle().ItemSpacing.y));
        // ImGui takes an indent of 0 for its default one.
        if (indent > 0)
            ImGui::Indent(indent);
        gui::horizontal(context, [&] {
            if (!e.children.empty()) {
                if (icon(context, 0, open, "Fold").changed) {
                    if (open)
                        folded.erase(here);
                    else
                        folded[here].open = false;
                }
            } else {
                // Takes the room of the fold icon, so that names line up with those of rows that
                // have children.
                place(context, 16);
            }
            // The icon shows visibility while the element stores the opposite, so the flag is
            // inverted on the way in and out.
            bool shown = !e.hidden;
            if (icon(context, 1, shown, "Shown in the editor (the game draws it anyway)").changed)
                e.hidden = !shown;
            icon(context, 2, e.locked, "Locked: not picked or dragged on the canvas");
            kind_glyph(context, e.kind);
            // Tested after the eye icon, so the name dims in the frame of the click. The same test
            // guards the pop, which keeps the colour stack balanced.
            if (e.hidden)
                ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            // ImGui does not display what follows "##"; it only feeds the id.
            if (gui::selectable_label(context, selection == here, e.name + "##name").clicked)
                clicked = here;
            if (e.hidden)
                ImGui::PopStyleColor();
            if (const std::string n = notes(e); !n.empty())
                gui::label(context, n, {.style = gui::LabelStyle::Weak});
        });
        // Undone before the children are drawn, because each level indents by its full depth. Left
        // in place, the third level would stand at 14 + 28 = 42 points instead of 28.
        if (indent > 0)
            ImGui::Unindent(indent);
        ImGui::PopStyleVar();
        // `open` already holds this frame's click on the fold icon, so the children appear or
        // vanish at once. A folded list is not walked at all.
        if (open && !e.children.empty())
            if (auto below = rows(context, e.children, here, selection, folded))
                clicked = std::move(below);
    }
    return clicked;
}

void hierarchy(app::Editor& editor, gui::Context& context) {
    zvk_style::heading(context, "Hierarchy", 20);
    const bool any = editor.selection.has_value();
    gui::horizontal_wrapped(context, [&] {
        // Inside a popup, Add opens as a submenu of it; in an ordinary window it is a button with
        // a menu.
        if (ImGui::GetCurrentWindow()->Flags & ImGuiWindowFlags_Popup)
            gui::submenu(context, "Add", [&] { add_menu(editor, context); });
        else
            gui::menu_button(context, "Add", [&] { add_menu(editor, context); });
        if (gui::button(context, "Duplicate", {.enabled = any}).clicked)
            editor.duplicate(false);
        if (gui::button(context, "Mirror",
                        {.enabled = any,
                         .hover_text = "A mirrored copy after it: its anchors, alignment and position across its "
                                       "parent mirrored, its scale across turned over (mirroring what it draws, though "
                                       "numbers still read left to right), and left and right swapped in the values "
                                       "it names (`power.left` becomes `power.right`)"})
                .clicked)
            editor.duplicate(true);
        if (gui::button(context, "Delete", {.enabled = any}).clicked)
            editor.remove();
    });
    gui::horizontal_wrapped(context, [&] {
        // The argument is the direction among siblings: -1 towards the start of the list, 1
        // towards the end.
        if (gui::button(context, "Up", {.enabled = any, .hover_text = "Earlier: drawn sooner in its layer"}).clicked)
            editor.reorder(-1);
        if (gui::button(context, "Down", {.enabled = any}).clicked)
            editor.reorder(1);
        if (gui::button(context, "Into group",
                        {.enabled = any,
                         .hover_text = "Into the group just above it (its position is then in the group's box)"})
                .clicked)
            editor.indent();
        if (gui::button(context, "Out of group", {.enabled = any}).clicked)
            editor.outdent();
    });
    gui::separator(context);
    // The tree scrolls in its own child window, filling the space left, so the commands above stay
    // in view.
    ImGui::BeginChild("hierarchy tree", ImVec2(0, 0));
    // Assigned only after the whole walk, so every row of this frame compares itself with the same
    // selection. Without a click the selection stays as it was.
    if (auto clicked = rows(context, editor.scene.elements, {}, editor.selection, editor.hierarchy_rows))
        editor.selection = std::move(clicked);
    ImGui::EndChild();
}

}  // namespace zvk_studio::panels
