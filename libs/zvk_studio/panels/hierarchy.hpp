#pragma once
// The HUD mode's left panel: the tree commands and one row per element,
// each with its fold, eye and lock icons, kind glyph, name and notes.

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/response.hpp"
#include "zvk_hud/scene.hpp"
#include "zvk_studio/app/editor.hpp"

namespace gui {
class Context;
}

namespace zvk_studio::panels {

void hierarchy(app::Editor& editor, gui::Context& context);

// The rows of `elements` below `path`, and of every unfolded child list;
// the path of a row whose name was clicked. A path is folded while its row
// state says closed.
std::optional<zvk_hud::Path> rows(gui::Context& context, std::vector<zvk_hud::Element>& elements,
                                  const zvk_hud::Path& path, const std::optional<zvk_hud::Path>& selection,
                                  std::map<zvk_hud::Path, app::HierarchyRow>& folded);

// A 16-point icon: 0 fold, 1 visibility, 2 lock; a click inverts `flag`.
gui::Response icon(gui::Context& context, int kind, bool& flag, std::string_view hover_text);

}  // namespace zvk_studio::panels
