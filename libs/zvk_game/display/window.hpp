#pragma once
// What the display settings ask of a running window: the monitors it can
// be on, full-screen switching and size requests. `sdl_window.hpp` has the
// SDL2 window; tests stand in their own.

#include <cstdint>
#include <optional>

#include "zvk_game/display/attributes.hpp"

namespace zvk_game::display {

class Window {
public:
    virtual ~Window() = default;
    // None when the window layer cannot tell.
    virtual std::optional<Monitor> current_monitor() const = 0;
    virtual std::optional<Monitor> primary_monitor() const = 0;
    // Kind None returns to a window.
    virtual void set_fullscreen(const Fullscreen& fullscreen) = 0;
    // The window layer may grant the inner size later or not at all.
    virtual void request_inner_size(std::uint32_t width, std::uint32_t height) = 0;
};

}  // namespace zvk_game::display
