#pragma once
// The pointer cursors an app may ask for over its own areas: the window
// edges' resize cursors, the pointing hand over a link-like button and the
// default arrow. The window shell shows the last one asked for in a frame;
// the headless harness records it.

#include <cstdint>

namespace gui {

class Context;

enum class Cursor : std::uint8_t {
    Default,
    PointingHand,
    ResizeHorizontal,
    ResizeVertical,
    ResizeNwSe,
    ResizeNeSw,
    // Any other cursor the toolkit's own widgets chose (a text beam, ...).
    Other,
};

// For the rest of this frame.
void set_cursor(Context& context, Cursor cursor);
// The cursor the frame has asked for so far.
Cursor current_cursor(const Context& context);

}  // namespace gui
