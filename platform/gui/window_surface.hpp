#pragma once
// The window system handles of an SDL2 window, for a GPU surface on it:
// shared by the window shell and the game's own windows.

#include <string>

#include <tl/expected.hpp>

#include "gpu/surface.hpp"

struct SDL_Window;

namespace gui {

// The X11 or Wayland handles of the window, whichever SDL runs on.
tl::expected<gpu::SurfaceTarget, std::string> surface_target(SDL_Window* window);

}  // namespace gui
