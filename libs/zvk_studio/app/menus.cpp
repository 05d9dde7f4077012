// The menu bar: the screen editor's one menu in the screens mode, the
// scene editor's Scene, Edit and View menus in the HUD mode. The menus keep
// no state; every entry calls the editor.

#include <imgui.h>

#include <fmt/format.h>

#include "gui/layout.hpp"
#include "gui/menus.hpp"
#include "gui/numbers.hpp"
#include "gui/widgets.hpp"
#include "zvk_core/text.hpp"
#include "zvk_studio/app/editor.hpp"
#include "zvk_studio/panels/add_menu.hpp"

namespace zvk_studio::app {

namespace {

// The short name of the scene files' format.
constexpr const char* format_name = "RON";

// Call it straight after the entry it explains, as it asks about the last item drawn. The flag
// lets a greyed entry show its tooltip too.
void hover(gui::Context& context, const char* text) {
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        return;
    // Passed through "%s" so that a percent sign in the text is not read as a format.
    ImGui::SetTooltip("%s", text);
    if (context.recorder())
        context.recorder()->items.push_back({gui::ItemKind::Tooltip, {}, text});
}

// As file managers copy a path: blanks, then double quotes, off both ends.
std::string bare_path(std::string_view typed) {
    // Blanks go first, or they would hide the quotes from the loops. Blanks inside the quotes
    // stay: one in front of "a.png" within them is kept.
    std::string_view s = zvk_core::trim_white_space(typed);
    while (!s.empty() && s.front() == '"') s.remove_prefix(1);
    while (!s.empty() && s.back() == '"') s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

void Editor::menus(gui::Context& context) {
    // Collects the title of the menu open in this frame; it stays empty when there is none. The
    // code after the bar compares it with the last frame's.
    std::string open_now;
    const auto menu = [&](const char* title, const std::function<void()>& items) {
        if (gui::menu_button(context, title, items))
            open_now = title;
    };
    gui::menu_bar(context, [&] {
        if (mode == Mode::Screens) {
            menu("Screens", [&] {
                // Save is grey until there is a change. The session is checked as well, since
                // there may be none to call save() on.
                if (gui::menu_item(context, "Save    Ctrl+S", screens.dirty()).clicked && screens.session)
                    screens.status = screens.session->save();
                if (gui::menu_item(context, "Undo    Ctrl+Z").clicked)
                    screens.undo();
                if (gui::menu_item(context, "Redo    Ctrl+Y").clicked)
                    screens.redo();
            });
            // Leaves only the menu bar's lambda; the open menu tracking at the end of the function
            // still runs in this mode.
            return;
        }
        menu("Scene", [&] {
            if (gui::menu_item(context, "New...").clicked) {
                naming = std::string();
                naming_new = true;
            }
            // scenes() is called while the entries are being drawn, so the list is not kept from
            // one opening to the next.
            gui::submenu(context, "Open", [&] {
                for (const std::string& scene_name : scenes())
                    if (gui::menu_item(context, scene_name).clicked)
                        open(scene_name);
            });
            if (gui::menu_item(context, "Save    Ctrl+S").clicked)
                save();
            if (gui::menu_item(context, "Save as...").clicked) {
                naming = fmt::format("{} copy", name);
                naming_new = false;
            }
            // Reverting is opening the same scene again by its name.
            if (gui::menu_item(context, "Revert", dirty()).clicked)
                open(name);
            gui::separator(context);
            // The click is kept and acted on later because hover() has to follow the entry
            // directly.
            const bool copy = gui::menu_item(context, fmt::format("Copy as {}", format_name)).clicked;
            hover(context, "The scene's text, to paste into a message");
            if (copy) {
                // A scene the writer refuses leaves the clipboard as it was.
                auto text = scene.to_ron();
                if (text) {
                    context.set_clipboard_text(*text);
                    status = fmt::format("Copied the scene as {}", format_name);
                } else {
                    status = text.error();
                }
            }
        });
        menu("Edit", [&] {
            if (gui::menu_item(context, "Undo    Ctrl+Z", !undo_list.empty()).clicked)
                undo();
            if (gui::menu_item(context, "Redo    Ctrl+Y", !redo_list.empty()).clicked)
                redo();
            gui::separator(context);
            panels::add_menu(*this, context);
            gui::separator(context);
            // Read before any of the three entries can act, so all are greyed by the same state.
            const bool selected = selection.has_value();
            if (gui::menu_item(context, "Duplicate    Ctrl+D", selected).clicked)
                duplicate(false);
            if (gui::menu_item(context, "Mirrored copy    Ctrl+M", selected).clicked)
                duplicate(true);
            if (gui::menu_item(context, "Delete    Del", selected).clicked)
                remove();
        });
        menu("View", [&] {
            if (gui::menu_item(context, "Fit    F").clicked)
                view.fit();
            if (gui::menu_item(context, "Actual pixels").clicked)
                view.actual_pixels();
            gui::separator(context);
            gui::check_box(context, show_boxes, "Every element's box");
            gui::check_box(context, show_anchors, "The selection's anchors");
            gui::check_box(context, show_safe_areas, "Safe areas (90% and 80%)");
            gui::separator(context);
            gui::label(context, "Background (or drop a PNG or JPEG on the window):");
            gui::horizontal(context, [&] {
                gui::text_field(context, "##background path", background_path);
                if (gui::button(context, "Load").clicked)
                    load_background(context, bare_path(background_path));
            });
            // Tested after the Load button, so a background loaded by this frame's click gets its
            // row at once.
            if (background) {
                gui::label(context, background->name, {.style = gui::LabelStyle::Weak});
                double opacity = background->opacity;
                if (gui::slider(context, "opacity", opacity, {0, 1}))
                    background->opacity = static_cast<float>(opacity);
                // Comes last in the block because the lines above still read the background that
                // this clears.
                if (gui::button(context, "No background").clicked)
                    background.reset();
            }
        });
    });
    // Told in its second frame, as the close dialog is.
    menu_frames_ = open_now.empty() ? 0 : open_now == open_menu_ ? menu_frames_ + 1 : 1;
    // menu_frames_ is 1 in the frame a menu opens or replaces another, then counts up, and is 0
    // with none open. Testing for exactly 2 logs each opening once, however long the menu stays
    // open.
    if (log_progress && menu_frames_ == 2)
        log_line(fmt::format("menu: {}", open_now));
    // Has to come last: the count above needs the previous title, and the move empties open_now,
    // which the log line uses.
    open_menu_ = std::move(open_now);
}

}  // namespace zvk_studio::app
