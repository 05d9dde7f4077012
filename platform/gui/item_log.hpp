#pragma once
// How the kit's widgets add themselves to the widget log.

#include <string_view>

#include "gui/response.hpp"
#include "gui/widget_log.hpp"

namespace gui {

class Context;

// Logs `item` when a recorder is attached. An item with a text and no text
// colour of its own gets the one it was drawn in: the theme's or one the
// caller pushed, faded when disabled.
void log_item(Context& context, Item item);

// `interact` without an item in the log, for widgets that log themselves.
Response sense_area(Context& context, std::string_view id, Rect rect, bool enabled = true);

}  // namespace gui
