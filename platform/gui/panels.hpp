#pragma once
// Panels that share the window: top and bottom ones take full-width
// bands, left and right ones take the height that is left, the central
// area takes the rest. Each frame starts with the whole screen free and
// every panel takes its part of what is still free, in call order.

#include <functional>
#include <optional>
#include <string>

#include "gui/painter.hpp"
#include "gui/widget_log.hpp"

namespace gui {

class Context;

// A panel's look: fill (none: transparent), inner margins, an inside stroke.
struct Frame {
    std::optional<Rgba> fill{};
    Vec2 margin{8, 8};
    Stroke stroke{};
};

struct SidePanel {
    std::string id;
    float default_width = 200;
    float min_width = 96;
    bool resizable = true;  // by dragging the inner edge; the width is kept for the run
    Frame frame{};
};

struct BandPanel {
    std::string id;
    float height = 32;
    float min_height = 0;
    bool resizable = false;
    Frame frame{};
};

using PanelContent = std::function<void(Rect inner)>;

// Each gives the panel's rectangle (after this frame's resizing).
Rect left_panel(Context& context, const SidePanel& panel, const PanelContent& content);
Rect right_panel(Context& context, const SidePanel& panel, const PanelContent& content);
Rect top_panel(Context& context, const BandPanel& panel, const PanelContent& content);
Rect bottom_panel(Context& context, const BandPanel& panel, const PanelContent& content);
Rect central_panel(Context& context, const Frame& frame, const PanelContent& content);

}  // namespace gui
