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

struct FloatingWindow {
    std::string title;
    bool closable = true;  // a close button that clears `open`
    Vec2 default_size{320, 240};
};
// Draws nothing while `open` is false.
void floating_window(Context& context, const FloatingWindow& window, bool& open, const std::function<void()>& content);

}  // namespace gui
