#pragma once
// The packs mode's side panel: making and opening packs, the library's
// packs, and for the open pack its manifest, its store statement, saving,
// and what it holds and what is wrong with it.

#include "zvk_packs/manifest.hpp"
#include "zvk_packs/slots.hpp"
#include "zvk_studio/packs/pack_editor.hpp"

namespace gui {
class Context;
}

namespace zvk_studio::packs {

// "{count} {kind}" per kind of slot, in kind order: the game's pack check
// counts a pack's slots with the same function.
using zvk_packs::counts;

// The side panel's content.
void side(gui::Context& context, PackEditor& editor);

// The store statement's section: it edits a copy of the manifest's
// statement and writes the copy back when it differs; a statement with
// both boxes off and both texts empty becomes none.
void store_declaration(gui::Context& context, zvk_packs::Manifest& manifest);

}  // namespace zvk_studio::packs
