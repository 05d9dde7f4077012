#pragma once
// The window attributes on SDL2: the monitors SDL reports, and a window
// made from the attributes. SDL's video subsystem must be initialised.

#include <cstdint>
#include <optional>
#include <string>

#include "zvk_core/result.hpp"
#include "zvk_game/display/attributes.hpp"
#include "zvk_game/display/window.hpp"

struct SDL_Window;

namespace zvk_game::display {

// Every display with its modes in SDL's order; SDL lists the primary
// display first.
Monitors monitors();

// `flags` are added to those the attributes ask for (SDL_WINDOW_VULKAN,
// say). The error is SDL's text.
zvk_core::Result<SDL_Window*, std::string> create_window(const WindowAttributes& attributes, std::uint32_t flags);

// A made window, as the display settings change it; the window stays the
// caller's. SDL's errors leave the window as it was.
class SdlDisplay final : public Window {
public:
    explicit SdlDisplay(SDL_Window* window) : window_(window) {}
    std::optional<Monitor> current_monitor() const override;
    std::optional<Monitor> primary_monitor() const override;
    void set_fullscreen(const Fullscreen& fullscreen) override;
    void request_inner_size(std::uint32_t width, std::uint32_t height) override;

private:
    SDL_Window* window_;
};

}  // namespace zvk_game::display
