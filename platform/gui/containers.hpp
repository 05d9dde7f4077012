#pragma once
// Scroll areas that tell what is visible, and modal windows over a dimmed
// backdrop that blocks what lies behind.

#include <cstddef>
#include <functional>
#include <string>

#include "gui/widget_log.hpp"

namespace gui {

class Context;

struct ScrollArea {
    std::string id;
    // Points; 0 takes the rest of the region.
    float height = 0;
};

// The rows a scroll area showed: [first, end).
struct VisibleRows {
    std::size_t first = 0;
    std::size_t end = 0;
};

// A vertical scroll area of `rows` rows `row_height` points high: `row`
// is called for the visible ones only, in order.
VisibleRows scroll_rows(Context& context, const ScrollArea& area, std::size_t rows, float row_height,
                        const std::function<void(std::size_t)>& row);

struct ModalResponse {
    Rect rect{};
    bool escape = false;            // Escape was pressed while it was on top
    bool backdrop_clicked = false;  // a press outside it, which reached nothing behind
};

// A modal window while the caller keeps calling this each frame: it stays
// open until the caller stops, whatever Escape or the backdrop see.
ModalResponse modal(Context& context, const std::string& id, const std::function<void()>& content);

// For the frame runner: closes the modals that were not called this frame.
void close_unshown_modals(Context& context);

}  // namespace gui
