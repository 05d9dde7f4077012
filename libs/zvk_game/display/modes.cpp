/*
 * Builds the list of display modes and puts a picked size into effect. modes gathers sizes from a
 * monitor, the standard table when windowed, and the current size; headless_modes takes the table
 * and one size. Both hand their sizes to expand, which orders them and gives each two depths.
 * apply works on a size without a depth and asks best_video_mode for an exact match.
 */
#include "zvk_game/display/modes.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace zvk_game::display {
namespace {

using Size = std::pair<std::uint32_t, std::uint32_t>;

constexpr std::array<Size, 5> kStandard = {{{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1600, 1200}}};

std::optional<Monitor> chosen_monitor(const Window& window) {
    if (auto monitor = window.current_monitor()) return monitor;
    return window.primary_monitor();
}

std::vector<DisplayMode> expand(std::vector<Size> sizes) {
    // std::unique drops equal neighbours, so the sort must come first. Pairs sort by width, then
    // height, which fixes the index of each mode.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    std::vector<DisplayMode> out;
    out.reserve(sizes.size() * 2);
    for (const auto& [w, h] : sizes) {
        out.push_back({w, h, 32});
        out.push_back({w, h, 16});
    }
    return out;
}

}  // namespace

std::vector<DisplayMode> modes(const Window& window, zvk_settings::WindowMode mode, std::uint32_t width,
                               std::uint32_t height) {
    std::vector<Size> sizes;
    if (const auto monitor = chosen_monitor(window)) {
        for (const VideoMode& m : monitor->modes) sizes.emplace_back(m.width, m.height);
    }
    if (mode == zvk_settings::WindowMode::Windowed) {
        // Without monitor sizes the current size is the limit; otherwise the loop's first pass
        // replaces it.
        Size largest{width, height};
        std::uint64_t largest_area = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // Widened to 64 bits first, as the product of two 32-bit sides can overflow 32 bits.
            const std::uint64_t area = std::uint64_t{sizes[i].first} * sizes[i].second;
            // The later of equal areas wins.
            if (i == 0 || area >= largest_area) {
                largest = sizes[i];
                largest_area = area;
            }
        }
        // Both sides must fit, not the area: with 1920 x 1080 as the largest, 1152 x 864 is added
        // and 1600 x 1200 is not.
        for (const Size& s : kStandard) {
            if (s.first <= largest.first && s.second <= largest.second) sizes.push_back(s);
        }
    }
    // Added after the search, so the current size doesn't raise the limit when the monitor lists
    // sizes; expand removes it if it is a duplicate.
    sizes.emplace_back(width, height);
    return expand(std::move(sizes));
}

std::vector<DisplayMode> headless_modes(std::uint32_t width, std::uint32_t height) {
    std::vector<Size> sizes(kStandard.begin(), kStandard.end());
    sizes.emplace_back(width, height);
    return expand(std::move(sizes));
}

void apply(Window& window, std::uint32_t width, std::uint32_t height, zvk_settings::WindowMode mode) {
    switch (mode) {
    case zvk_settings::WindowMode::Windowed:
        window.request_inner_size(width, height);
        break;
    case zvk_settings::WindowMode::Borderless:
        break;
    case zvk_settings::WindowMode::Fullscreen: {
        const auto monitor = chosen_monitor(window);
        const std::optional<int> display = monitor ? std::optional<int>(monitor->display) : std::nullopt;
        if (auto best = monitor ? best_video_mode(*monitor, width, height) : std::nullopt) {
            window.set_fullscreen({Fullscreen::Kind::Exclusive, display, best});
        } else {
            window.set_fullscreen({Fullscreen::Kind::Borderless, display, std::nullopt});
        }
        break;
    }
    }
}

}  // namespace zvk_game::display
