#pragma once
// Menu bars, menu buttons, submenus, context menus and floating windows.

#include <functional>
#include <string>
#include <string_view>

#include "gui/response.hpp"

namespace gui {

class Context;

// A row of menu buttons.
void menu_bar(Context& context, const std::function<void()>& menus);
// A button that opens its items below it; true while open.
bool menu_button(Context& context, const std::string& title, const std::function<void()>& items);
bool submenu(Context& context, const std::string& title, const std::function<void()>& items);
// Clicking an enabled item closes the menu it is in.
Response menu_item(Context& context, std::string_view text, bool enabled = true);
// The items on a secondary click of the last item; true while open.
bool context_menu(Context& context, const std::string& id, const std::function<void()>& items);

// Whether the caller draws inside a menu (a menu button's, a submenu's, a
// combo's list or a context menu), not a modal.
bool in_menu(Context& context);
// Closes the menu the caller draws in, and the menus it opened from: what
// a button used as a menu entry does when clicked. Nothing outside a menu.
void close_menu(Context& context);
// A submenu inside a menu, else a menu button.
bool menu_or_submenu(Context& context, const std::string& title, const std::function<void()>& items);

struct FloatingWindow {
    std::string title;
    bool closable = true;  // a close button that clears `open`
    Vec2 default_size{320, 240};
};
// Draws nothing while `open` is false.
void floating_window(Context& context, const FloatingWindow& window, bool& open, const std::function<void()>& content);

}  // namespace gui
