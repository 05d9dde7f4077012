#pragma once
// The screen mode's central panel: the running front end's last frame with
// the unsaved edits laid over it, painted quickly with the GUI's own
// meshes, and the pointer's selecting, panning, moving and re-pinning.

#include "gui/context.hpp"
#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::screens {

// Once per GUI frame, inside the central panel's window, over `area`.
void canvas(Screens& screens, gui::Context& context, gui::Rect area);

}  // namespace zvk_studio::screens
