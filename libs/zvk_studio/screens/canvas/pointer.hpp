#pragma once
// What the pointer does on the screen canvas once the frame is painted:
// hover and selection outlines, the anchor mark, selecting by click,
// panning, moving objects and re-pinning them by their anchor mark.

#include <cstddef>
#include <optional>

#include "gui/painter.hpp"
#include "zvk_studio/screens/canvas/quads.hpp"
#include "zvk_studio/screens/canvas/view.hpp"
#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::screens {

// The pointer as the canvas reads it this frame, in points.
struct Pointer {
    bool hovered = false;
    std::optional<gui::Vec2> hover;
    std::optional<gui::Vec2> interact;
    std::optional<gui::Vec2> origin;  // where the press went down
    bool clicked = false;
    bool drag_started = false;
    bool dragged = false;
    bool drag_stopped = false;
    bool middle = false;      // the middle button held
    bool any_down = false;    // some button held
    bool alt = false;
    bool shift = false;
    bool space = false;
};

// The union of the pick boxes of `row` and the rows under it; none when
// none of them was painted. Parent chains are followed at most as many
// steps as the host has rows.
std::optional<gui::Rect> bounds(const zvk_vrell::frontend::FrontEnd& host, const Picks& picks, std::size_t row);

// The row a selection names among the host's active layers, if any.
std::optional<std::size_t> located(const zvk_vrell::frontend::FrontEnd& host, const Selection& selection);

// The topmost pick whose box holds `p`.
std::optional<std::size_t> hit(const Picks& picks, gui::Vec2 p);

// The selection's anchor mark in panel points.
gui::Vec2 anchor_point(const Session& session, const CanvasView& view, const Selection& selection);

void outlines(gui::Painter& painter, const Session& session, const CanvasView& view, const Picks& picks,
              const Pointer& pointer);

// Clicks, drag starts, movements and ends.
void gestures(Screens& screens, Session& session, const CanvasView& view, const Picks& picks, const Pointer& pointer);

}  // namespace zvk_studio::screens
