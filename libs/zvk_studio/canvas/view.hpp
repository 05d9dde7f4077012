#pragma once
// The HUD canvas's view: the design fitted into the canvas, or a zoom
// factor, each with a pan offset in points.

#include <array>

namespace zvk_studio::canvas {

struct View {
    bool fit = true;
    float zoom = 1;
    std::array<float, 2> pan{0, 0};
};

}  // namespace zvk_studio::canvas
