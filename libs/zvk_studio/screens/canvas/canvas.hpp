#pragma once
// The screen mode's central panel: the running front end's last frame with
// the unsaved edits laid over it, painted quickly with the GUI's own
// meshes, and the pointer's selecting, panning, moving and re-pinning.

#include "gui/context.hpp"
#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::screens {

// The frame the exact painter draws: the last drawn frame with `table`'s
// edits shown and their transforms as the list's own.
zvk_vrell::draw::DrawList exact_frame(const Session& session, const AdjustTable& table, zvk_vrell::draw::F2 margin);

// Once per GUI frame, inside the central panel's window, over `area`.
void canvas(Screens& screens, gui::Context& context, gui::Rect area);

}  // namespace zvk_studio::screens
