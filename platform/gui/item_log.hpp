#pragma once
// How the kit's widgets add themselves to the widget log.

#include "gui/widget_log.hpp"

namespace gui {

class Context;

// Logs `item` when a recorder is attached. An item with a text and no text
// colour of its own gets the one it was drawn in: the theme's or one the
// caller pushed, faded when disabled.
void log_item(Context& context, Item item);

}  // namespace gui
