/*
 * Builds menus and floating windows from ImGui popups and windows. A menu button opens a popup
 * below itself, and the same request made inside a menu becomes a submenu, a choice that rests on
 * the flags of the window being drawn. Each opener runs its callback through `with_own_rows`, and
 * calls the matching ImGui end function afterwards. Submenus and menu items also go to the item
 * log with the rectangle ImGui holds for the last item.
 */
#include "gui/menus.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/context.hpp"
#include "gui/item_log.hpp"
#include "gui/layout.hpp"
#include "gui/widgets.hpp"

namespace gui {
namespace {

void log(Context& context, Item item) { log_item(context, std::move(item)); }

Rect last_rect() {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    return {{a.x, a.y}, {b.x, b.y}};
}

}  // namespace

void menu_bar(Context& context, const std::function<void()>& menus) { horizontal(context, menus); }

bool menu_button(Context& context, const std::string& title, const std::function<void()>& items) {
    const Response r = button(context, title);
    const std::string popup = "##menu " + title;
    // Hashed on the same ID stack that `OpenPopup` uses below, so it can be compared with the ids
    // in ImGui's popup stack.
    const ImGuiID popup_id = ImGui::GetID(popup.c_str());
    if (r.clicked) ImGui::OpenPopup(popup.c_str());
    // With another menu of the same row open, moving onto this one opens
    // it instead, as in a menu bar.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
    // The number of popups being drawn around this button is also the index at which its own popup
    // would stand. With File open in a top-level bar, level is 0 and entry 0 is File's popup.
    const int level = g.BeginPopupStack.Size;
    const bool sibling_open = g.OpenPopupStack.Size > level && g.OpenPopupStack[level].PopupId != popup_id &&
                              g.OpenPopupStack[level].OpenParentId == window->IDStack.back();
    // A popup normally blocks hovering of what lies behind it, hence the flag; without it the
    // neighbouring button would never notice the pointer.
    if (!r.clicked && sibling_open && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup)) {
        ImGui::OpenPopup(popup.c_str());
    }
    ImGui::SetNextWindowPos(ImVec2(r.rect.min.x, r.rect.max.y));
    if (!ImGui::BeginPopup(popup.c_str())) return false;
    with_own_rows(context, items);
    ImGui::EndPopup();
    return true;
}

bool in_menu(Context&) {
    const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
    // ImGui gives modals the popup flag too, so they are ruled out separately.
    return window && (window->Flags & ImGuiWindowFlags_Popup) && !(window->Flags & ImGuiWindowFlags_Modal);
}

void close_menu(Context& context) {
    if (in_menu(context)) ImGui::CloseCurrentPopup();
}

bool menu_or_submenu(Context& context, const std::string& title, const std::function<void()>& items) {
    return in_menu(context) ? submenu(context, title, items) : menu_button(context, title, items);
}

bool submenu(Context& context, const std::string& title, const std::function<void()>& items) {
    const bool open = ImGui::BeginMenu(title.c_str());
    // Logged before the early return, so a closed submenu is recorded as well.
    log(context, {ItemKind::Button, title, title, last_rect(), true, open});
    if (!open) return false;
    with_own_rows(context, items);
    ImGui::EndMenu();
    return true;
}

Response menu_item(Context& context, std::string_view text_view, bool enabled) {
    // ImGui needs text ending in a null, which a string_view does not promise.
    const std::string text(text_view);
    const bool clicked = ImGui::MenuItem(text.c_str(), nullptr, false, enabled);
    Response r;
    r.rect = last_rect();
    r.enabled = enabled;
    r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    r.clicked = clicked && enabled;
    log(context, {ItemKind::Button, text, text, r.rect, enabled});
    return r;
}

bool context_menu(Context& context, const std::string& id, const std::function<void()>& items) {
    if (!ImGui::BeginPopupContextItem(id.c_str())) return false;
    with_own_rows(context, items);
    ImGui::EndPopup();
    return true;
}

void floating_window(Context& context, const FloatingWindow& window, bool& open, const std::function<void()>& content) {
    if (!open) return;
    ImGui::SetNextWindowSize(ImVec2(window.default_size.x, window.default_size.y), ImGuiCond_FirstUseEver);
    const bool shown = ImGui::Begin(window.title.c_str(), window.closable ? &open : nullptr, ImGuiWindowFlags_NoSavedSettings);
    if (shown) with_own_rows(context, content);
    // Unlike `EndPopup`, `End` must follow `Begin` even when it returned false, as for a collapsed
    // window.
    ImGui::End();
}

}  // namespace gui
