/*
 * Draws the menu's entries and carries out a clicked one at once through the editor; all but Add
 * are disabled while nothing is selected.
 */
#include "zvk_studio/panels/context_menu.hpp"

#include "gui/menus.hpp"
#include "zvk_studio/app/editor.hpp"
#include "zvk_studio/panels/add_menu.hpp"

namespace zvk_studio::panels {

void context_menu(app::Editor& editor, gui::Context& context) {
    const bool any = editor.selection.has_value();
    gui::submenu(context, "Add", [&] { add_menu(editor, context); });
    if (gui::menu_item(context, "Duplicate", any).clicked)
        editor.duplicate(false);
    if (gui::menu_item(context, "Mirrored copy", any).clicked)
        editor.duplicate(true);
    if (gui::menu_item(context, "Delete", any).clicked)
        editor.remove();
    // Dropping the last index gives the parent's path: {0, 0} becomes {0}. A path of one index has
    // no group around it.
    if (gui::menu_item(context, "Select its group", any && editor.selection->size() >= 2).clicked)
        editor.selection->pop_back();
}

}  // namespace zvk_studio::panels
