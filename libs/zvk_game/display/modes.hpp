#pragma once
// The display modes the front end's video options offer, and a picked one
// put into effect. The front end knows a mode by its index in the list:
// each size once at depth 32, then at depth 16, sizes ascending by width,
// then height.

#include <cstdint>
#include <vector>

#include "zvk_game/display/window.hpp"
#include "zvk_settings/settings.hpp"

namespace zvk_game::display {

struct DisplayMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 0;
    bool operator==(const DisplayMode&) const = default;
};

// The sizes of the window's monitor (else the primary one) and the current
// drawable size; windowed, also the standard sizes that fit into the
// monitor's largest size.
std::vector<DisplayMode> modes(const Window& window, zvk_settings::WindowMode mode, std::uint32_t width,
                               std::uint32_t height);

// The standard sizes and the render size, for a front end without a window.
std::vector<DisplayMode> headless_modes(std::uint32_t width, std::uint32_t height);

// Windowed: asks for the inner size. Borderless: nothing changes. Full
// screen: the best mode of exactly that size on the window's monitor (else
// the primary one), else borderless there.
void apply(Window& window, std::uint32_t width, std::uint32_t height, zvk_settings::WindowMode mode);

}  // namespace zvk_game::display
