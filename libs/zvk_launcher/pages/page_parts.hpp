#pragma once
// Small pieces the set-up and saves pages share: labels in the page
// colours, wrapped to the row, and the tile content's full width.

#include <string_view>

#include "gui/context.hpp"
#include "gui/widgets.hpp"

namespace zvk_launcher::app {

gui::LabelOptions coloured_label(gui::Rgba colour, gui::LabelStyle style = gui::LabelStyle::Plain);
// Hint text: the muted colour.
gui::LabelOptions muted_label(gui::LabelStyle style = gui::LabelStyle::Plain);
// A label that wraps at the right edge of the current region.
void wrapped_label(gui::Context& context, std::string_view text, const gui::LabelOptions& options = {});
// Makes a tile's content as wide as the space the tile has.
void span_tile(gui::Context& context);

}  // namespace zvk_launcher::app
