#pragma once
// The "Build and play" tab's body, drawn in the packs mode's central area
// while a pack is open.

#include "zvk_studio/packs/pack_editor.hpp"

namespace gui {
class Context;
}

namespace zvk_studio::packs {

// The poll of every packs-mode frame, before anything is drawn: takes a
// finished build's outcome and, while one runs, asks for a frame in 100 ms.
void poll_frame(gui::Context& context, PackEditor& editor);

// The tab: play it (install or turn on, then start the game) and build the
// archive.
void build(gui::Context& context, PackEditor& editor);

}  // namespace zvk_studio::packs
