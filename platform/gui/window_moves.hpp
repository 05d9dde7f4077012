#pragma once
// Moves and sizes the window system does for the window, started from a
// press inside it: the launcher draws its own title bar and frame.

#include "gui/context.hpp"

struct SDL_Window;

namespace gui {

// Hands the pointer to the window manager for a move or a resize; false
// where the window system offers no such request (Wayland through SDL2).
bool start_window_move(SDL_Window* window, std::optional<ResizeDirection> resize);

}  // namespace gui
