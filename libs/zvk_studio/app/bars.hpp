#pragma once
// Pieces of the studio frame's rows: bands as tall as their content, the
// bars' frame and the rows' upright separator.

#include <functional>
#include <string>

#include "gui/panels.hpp"

namespace zvk_studio::app {

// The header's and the status bars' frame.
gui::Frame bar_frame();

enum class Band { Top, Bottom };

// A band panel of automatic height, 20 points and up: the content's height
// measured this frame is the band's next frame (a change asks for it).
void band(gui::Context& context, Band side, const std::string& id, const gui::Frame& frame,
          const std::function<void()>& content);

// An upright line between items of a row.
void row_separator(gui::Context& context);

}  // namespace zvk_studio::app
