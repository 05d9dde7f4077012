#pragma once
// Starting SDL's video subsystem for a window run.

#include <string>

#include "zvk_core/result.hpp"

namespace zvk_game::display {

// SDL_InitSubSystem(SDL_INIT_VIDEO), X11 first unless WAYLAND_DISPLAY names
// a Wayland display (SDL_VIDEODRIVER still wins), so that an X11 session
// hears nothing from the Wayland library. The error is "no display: set
// DISPLAY, or use --out" when neither display variable is set, else
// "event loop: " and SDL's text.
zvk_core::Result<void, std::string> start_video();

}  // namespace zvk_game::display
