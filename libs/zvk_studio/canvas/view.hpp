#pragma once
// The HUD canvas's view: the drag under way, the zoom (none fits the
// simulated screen into the canvas), the pan in points, the pointer over
// the simulated screen and the zoom the last frame used.

#include <array>
#include <cstdint>
#include <optional>

#include "zvk_hud/scene.hpp"

namespace zvk_studio::canvas {

// A drag on the canvas, from its press. Every frame recomputes the element
// from `start`, so a drag back to the press restores it exactly.
struct Drag {
    enum class Kind : std::uint8_t { Move, Resize, Anchor, Pan };

    zvk_hud::Path path;  // empty for a pan
    zvk_hud::Element start;
    std::array<float, 2> press{0, 0};         // points
    zvk_hud::Vec2 parent_scale{1, 1};          // screen pixels per parent unit, signed
    zvk_hud::Vec2 parent_size{640, 480};       // units
    zvk_hud::Rect parent_box{0, 0, 0, 0};      // screen pixels
    std::array<float, 2> pan_at_start{0, 0};
    Kind kind = Kind::Move;
    std::array<std::int8_t, 2> handle{0, 0};  // the grabbed side per axis, for Resize
};

struct View {
    std::optional<Drag> drag;
    std::optional<float> zoom;  // points per screen pixel; none: fit
    std::array<float, 2> pan{0, 0};
    std::optional<std::array<float, 2>> pointer;  // screen pixels, while over the canvas
    float scale = 1;

    // The menus', the toolbar's and F's two settings.
    void fit() {
        zoom.reset();
        pan = {0, 0};
    }
    void actual_pixels() {
        zoom = 1.0f;
        pan = {0, 0};
    }
};

}  // namespace zvk_studio::canvas
