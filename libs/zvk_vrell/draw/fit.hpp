#pragma once
// Where the 512 x 512 front-end area lands in a target, and the layout moves
// of pack screen layouts that pin objects to the shown area's edges.

#include <array>
#include <cstdint>
#include <utility>

#include "zvk_vrell/draw/list.hpp"

namespace zvk_vrell::draw {

struct Fit {
    F2 min{0, 0};
    F2 max{512, 512};

    // The 512 x 512 area centred, the shown area grown on the long axis; 0 counts as 1.
    static Fit four_three(std::uint32_t width, std::uint32_t height);
    // The pixel size the 512 x 512 area takes in such a target, each at least 1.
    std::pair<std::uint32_t, std::uint32_t> area(std::uint32_t width, std::uint32_t height) const;
};

struct Adjust {
    std::uint32_t pin_x = 0;  // 0 none, 1 left edge, 2 right edge, 3 between by fx, 4 stretch
    float fx = 0.0f;
    std::uint32_t pin_y = 0;
    float fy = 0.0f;
    F2 offset{};
    float scale = 1.0f;  // about the object's position
    bool hidden = false;
};

inline constexpr std::uint16_t kPinnedX = 0x1, kPinnedY = 0x100;

struct Moved {
    F2 offset{0, 0};
    F2 scale{1, 1};
    F2 shift{0, 0};
    F2 pin_scale{1, 1};
    F2 pin_offset{0, 0};
    std::uint16_t pinned = 0;

    // The child's move: `pos` is the object's position, `extend` how far the
    // shown area reaches past the 512 x 512 area on each side.
    Moved with(const Adjust& adjust, const F2& pos, const F2& extend) const;
    Xf xf() const;
};

}  // namespace zvk_vrell::draw
