#pragma once
// A progress bar across the row's whole width, not animated, with its own
// fill colour and a text on it; logged with its fraction as the value.

#include <string_view>

#include "gui/widget_log.hpp"

namespace gui {

class Context;

// `fraction` is held to 0..1 for drawing; `fill` is premultiplied.
void progress_bar(Context& context, float fraction, std::string_view text, Rgba fill);

}  // namespace gui
