#pragma once
// The canvas's secondary-click menu over the current selection.

namespace gui {
class Context;
}

namespace zvk_studio::app {
class Editor;
}

namespace zvk_studio::panels {

void context_menu(app::Editor& editor, gui::Context& context);

}  // namespace zvk_studio::panels
