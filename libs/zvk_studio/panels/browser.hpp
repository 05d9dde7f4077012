#pragma once
// The "Textures" window that answers a pending texture pick with one of
// root/HUD's textures, and the small pieces it is made of.

#include <string>
#include <string_view>
#include <vector>

namespace gui {
class Context;
}

namespace zvk_studio::app {
class Editor;
}

namespace zvk_studio::panels {

// Every frame of the HUD mode; shows the window while a pick is pending
// and carries out the pick after the window.
void browser(app::Editor& editor, gui::Context& context);

// The bank names whose lower-case form holds the lower-case search text.
std::vector<std::string> filtered(const std::vector<std::string>& names, std::string_view search);

// A cell's caption: the name, or its first 15 characters and "~" past 16.
std::string caption(std::string_view name);

}  // namespace zvk_studio::panels
