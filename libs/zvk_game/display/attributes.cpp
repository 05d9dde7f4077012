/*
 * Builds the plain description of a window from the monitors on offer and the wanted size and
 * mode. The overload without a log forwards to the other with standard error. That one picks a
 * monitor, then sets the full-screen choice, asking best_video_mode for an exact match when the
 * mode is Fullscreen.
 */
#include "zvk_game/display/attributes.hpp"

#include <iostream>

#include <fmt/format.h>

namespace zvk_game::display {

WindowAttributes attributes(const Monitors& monitors, std::string_view title, std::uint32_t width,
                            std::uint32_t height, zvk_settings::WindowMode mode) {
    return attributes(monitors, title, width, height, mode, std::cerr);
}

WindowAttributes attributes(const Monitors& monitors, std::string_view title, std::uint32_t width,
                            std::uint32_t height, zvk_settings::WindowMode mode, std::ostream& log) {
    WindowAttributes out;
    out.title = std::string(title);
    out.width = width;
    out.height = height;
    out.icon = icon();

    const Monitor* monitor = nullptr;
    // An index past the end counts as no primary monitor, so the first one is used; an empty list
    // leaves the pointer null and the display number unset.
    if (monitors.primary && *monitors.primary < monitors.available.size()) {
        monitor = &monitors.available[*monitors.primary];
    } else if (!monitors.available.empty()) {
        monitor = &monitors.available.front();
    }
    const std::optional<int> display = monitor ? std::optional<int>(monitor->display) : std::nullopt;

    switch (mode) {
    // Windowed keeps the default Kind::None, with no display set even when a monitor was found.
    case zvk_settings::WindowMode::Windowed:
        break;
    case zvk_settings::WindowMode::Borderless:
        out.fullscreen = {Fullscreen::Kind::Borderless, display, std::nullopt};
        break;
    case zvk_settings::WindowMode::Fullscreen:
        if (auto best = monitor ? best_video_mode(*monitor, width, height) : std::nullopt) {
            out.fullscreen = {Fullscreen::Kind::Exclusive, display, best};
        } else {
            log << fmt::format("no {}x{} mode on the monitor: borderless instead\n", width, height);
            out.fullscreen = {Fullscreen::Kind::Borderless, display, std::nullopt};
        }
        break;
    }
    return out;
}

std::optional<VideoMode> best_video_mode(const Monitor& monitor, std::uint32_t width, std::uint32_t height) {
    std::optional<VideoMode> best;
    // With 60000 mHz at 32 bits, then 75000 at 24, then 75000 at 32, the pick moves on each time;
    // a following 59940 at 16 changes nothing.
    for (const VideoMode& mode : monitor.modes) {
        if (mode.width != width || mode.height != height) continue;
        // Later modes win ties, hence the comparisons that let equals through.
        if (!best || mode.refresh_millihertz > best->refresh_millihertz ||
            (mode.refresh_millihertz == best->refresh_millihertz && mode.bit_depth >= best->bit_depth)) {
            best = mode;
        }
    }
    return best;
}

}  // namespace zvk_game::display
