#pragma once
// The window shell: one SDL2 window with a GPU surface, the app's frames
// on the main thread, asleep while nothing happens.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "gui/context.hpp"

namespace gui {

struct Icon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // unmultiplied, rows top first
};

struct WindowOptions {
    std::string title{};
    std::string app_name{};   // the window's class for the desktop
    Vec2 inner_size{800, 600};  // points
    std::optional<Vec2> min_size{};
    std::optional<Icon> icon{};
    bool decorated = true;
};

// Opens the window, runs `creator` once before the first frame and then
// the app's frames until it closes: success after a normal close, the text
// of what failed when the window or its GPU could not be had.
tl::expected<void, std::string> run(const WindowOptions& options, const Creator& creator);

}  // namespace gui
