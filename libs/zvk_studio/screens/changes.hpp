#pragma once
// The "Changes" section at the foot of the screen mode's details panel:
// Save and Revert, where the layouts are saved, and every change of the
// session's layout table, layer by layer, each selecting its object.

#include <string>

#include "zvk_frontend/layouts/records.hpp"
#include "zvk_studio/screens/screens.hpp"

namespace gui {
class Context;
}

namespace zvk_studio::screens {

inline constexpr const char* kNoPackLine = "No pack is on to save into: turn one on, or make one, in the Packs mode";

// What one object layout changes: "hidden, moved +12.0, -3.5, x1.5".
std::string summary(const zvk_frontend::layouts::ObjectLayout& object);

// Draws nothing without a session.
void changes(gui::Context& context, Screens& screens);

}  // namespace zvk_studio::screens
