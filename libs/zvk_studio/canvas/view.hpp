#pragma once
// The HUD canvas's view: the drag under way, the zoom (none fits the
// simulated screen into the canvas), the pan in points, the pointer over
// the simulated screen and the zoom the last frame used.

#include <array>
#include <optional>

namespace zvk_studio::canvas {

// A drag on the canvas; the canvas fills it in.
struct Drag {};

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
