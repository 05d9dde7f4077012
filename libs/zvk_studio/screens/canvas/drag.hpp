#pragma once
// The canvas gesture in progress: panning the view, or moving or
// re-pinning one object.

#include <array>
#include <cstdint>

#include "gui/input.hpp"

namespace zvk_studio::screens {

struct Drag {
    enum class Kind : std::uint8_t { Pan, Object };
    Kind kind = Kind::Pan;
    gui::Vec2 from{};
    std::array<float, 2> pan_at_start{0, 0};  // Pan
    std::uint32_t layer = 0;                  // Object: (layer hash, object id)
    std::uint32_t id = 0;
    std::array<float, 2> offset_at_start{0, 0};
    bool anchor = false;  // re-pin rather than move
};

}  // namespace zvk_studio::screens
