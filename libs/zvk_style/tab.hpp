#pragma once
// The tab button of the studio's mode header and the pack workbench's tab
// row: the heading family, gold fill when selected, clear otherwise.

#include <string_view>

#include "gui/response.hpp"

namespace gui {
class Context;
}

namespace zvk_style {

// The click response of one tab; the caller decides what a click does.
gui::Response tab(gui::Context& context, bool selected, std::string_view label, float size,
                  std::string_view hover_text = {});

}  // namespace zvk_style
