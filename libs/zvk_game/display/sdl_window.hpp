#pragma once
// The window attributes on SDL2: the monitors SDL reports, and a window
// made from the attributes. SDL's video subsystem must be initialised.

#include <cstdint>
#include <string>

#include "zvk_core/result.hpp"
#include "zvk_game/display/attributes.hpp"

struct SDL_Window;

namespace zvk_game::display {

// Every display with its modes in SDL's order; SDL lists the primary
// display first.
Monitors monitors();

// `flags` are added to those the attributes ask for (SDL_WINDOW_VULKAN,
// say). The error is SDL's text.
zvk_core::Result<SDL_Window*, std::string> create_window(const WindowAttributes& attributes, std::uint32_t flags);

}  // namespace zvk_game::display
