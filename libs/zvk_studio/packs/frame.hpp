#pragma once
// The packs mode: the side panel on the left, the open pack's tabs in the
// rest, and the new-pack window over both while its form is there.

#include "zvk_studio/packs/pack_editor.hpp"

namespace gui {
class Context;
}

namespace zvk_studio::packs {

// Draws the whole mode in what the context has left free and carries out
// its clicks.
void ui(gui::Context& context, PackEditor& editor);

// The central area's content: "No pack open", or the tab row and the
// selected tab's body.
void ui_inner(gui::Context& context, PackEditor& editor);

// The Contents tab: the pack's slots by kind.
void contents(gui::Context& context, const PackEditor& editor);

}  // namespace zvk_studio::packs
