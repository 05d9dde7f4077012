#pragma once
// The canvas's arithmetic, apart from the GUI: the view mapping, the
// scroll zoom, and what a Move, Resize or Anchor drag makes of the element
// it started from.

#include <array>

#include "zvk_hud/scene.hpp"
#include "zvk_hud/values.hpp"
#include "zvk_studio/canvas/view.hpp"

namespace zvk_studio::canvas {

// The zoom that fits a screen of `screen` pixels into `area` points with
// 20 points to spare on every side; never below 0.01.
float fit_zoom(std::array<float, 2> area, zvk_hud::Vec2 screen);

// The scroll zoom by `scroll` points with the pointer at `pointer`, about
// an area centred at `centre`: the new zoom (0.02 to 16) and the pan that
// keeps the screen pixel under the pointer where it is.
struct Zoomed {
    float zoom = 1;
    std::array<float, 2> pan{0, 0};
};
Zoomed scroll_zoom(float zoom, std::array<float, 2> pan, std::array<float, 2> centre, zvk_hud::Vec2 screen,
                   std::array<float, 2> pointer, float scroll);

// Where the screen's top-left corner lies, in points.
std::array<float, 2> origin(float zoom, std::array<float, 2> pan, std::array<float, 2> centre, zvk_hud::Vec2 screen);

// An element's new box (x0, y0, x1, y1, in its parent's units) turned back
// into its position and size, per axis by whether its anchors meet.
void box_to_position_and_size(zvk_hud::Element& element, zvk_hud::Rect box, zvk_hud::Vec2 parent_size);

// What the drag's modifiers and the editor's settings say.
struct DragSettings {
    float zoom = 1;   // points per screen pixel
    float snap = 0;   // units; 0 for none
    bool shift = false;
    bool alt = false;
    bool record_keys = false;
};

// Under Record keys: the element's first driver of `property` takes `delta`
// as a key at its value's preview number. False when it has none.
bool set_key(zvk_hud::Element& element, zvk_hud::Property property, float delta, const zvk_hud::Values& values);

// The element after the pointer moved by `delta` points from the press.
zvk_hud::Element moved(const Drag& drag, std::array<float, 2> delta, const DragSettings& settings,
                       const zvk_hud::Values& values);
zvk_hud::Element resized(const Drag& drag, std::array<float, 2> delta, const DragSettings& settings);
// `pointer` in screen pixels.
zvk_hud::Element anchored(const Drag& drag, std::array<float, 2> pointer, const DragSettings& settings);

}  // namespace zvk_studio::canvas
