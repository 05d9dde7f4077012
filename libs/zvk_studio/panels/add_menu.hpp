#pragma once
// The three "add" entries of the Edit menu, the hierarchy's Add menu and
// the canvas's context menu, and where a new element is placed.

#include "zvk_hud/scene.hpp"

namespace gui {
class Context;
}

namespace zvk_studio::app {
class Editor;
}

namespace zvk_studio::panels {

// "Group", "Image..." and "Number"; each closes the menu it is in.
void add_menu(app::Editor& editor, gui::Context& context);

// `element` at `size` units, in the middle of the box `Editor::add` will
// put it into.
zvk_hud::Element centred(const app::Editor& editor, zvk_hud::Element element, zvk_hud::Vec2 size);

}  // namespace zvk_studio::panels
