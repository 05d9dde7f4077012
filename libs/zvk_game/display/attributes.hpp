#pragma once
// The attributes a game window is created with: title, size, icon, and
// windowed, borderless or exclusive full screen on a chosen monitor, from
// the player's display settings. Plain data, so the choice is tested
// without a display; `sdl_window.hpp` reads the monitors and makes the
// window.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_game/display/icon.hpp"
#include "zvk_settings/settings.hpp"

namespace zvk_game::display {

struct VideoMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bit_depth = 0;
    std::uint32_t refresh_millihertz = 0;
    std::uint32_t format = 0;  // the window layer's pixel format, to ask for this very mode
    bool operator==(const VideoMode&) const = default;
};

struct Monitor {
    int display = 0;  // the window layer's index
    std::vector<VideoMode> modes;  // in the window layer's order
};

// What the window layer offers when a window is made.
struct Monitors {
    std::vector<Monitor> available;
    std::optional<std::size_t> primary;  // into `available`
};

struct Fullscreen {
    enum class Kind { None, Borderless, Exclusive };
    Kind kind = Kind::None;
    std::optional<int> display;  // nothing: the window layer's choice
    std::optional<VideoMode> mode;  // Exclusive only
    bool operator==(const Fullscreen&) const = default;
};

struct WindowAttributes {
    std::string title;
    std::uint32_t width = 0;  // inner size in physical pixels
    std::uint32_t height = 0;
    std::optional<Icon> icon;
    Fullscreen fullscreen;
};

// On the primary monitor, else the first one. Full screen without a mode
// of exactly width x height falls back to borderless and says so on `log`
// (standard error without one).
WindowAttributes attributes(const Monitors& monitors, std::string_view title, std::uint32_t width,
                            std::uint32_t height, zvk_settings::WindowMode mode);
WindowAttributes attributes(const Monitors& monitors, std::string_view title, std::uint32_t width,
                            std::uint32_t height, zvk_settings::WindowMode mode, std::ostream& log);

// Of the monitor's modes of exactly width x height: the highest refresh
// rate, then the greater bit depth, then the one listed last.
std::optional<VideoMode> best_video_mode(const Monitor& monitor, std::uint32_t width, std::uint32_t height);

}  // namespace zvk_game::display
