#pragma once
// The large gradient button with a gold outline and glow: the play style
// (green, the inner line, a play arrow) and the secondary style (navy, a
// right arrow). Its arrow is the art's icon, or a vector arrow without it.

#include <string_view>

#include "gui/response.hpp"
#include "zvk_style/ornate/art.hpp"

namespace zvk_style::ornate {

// Takes exactly `size` from the current row; clicks only when enabled.
gui::Response button(gui::Context& context, gui::Vec2 size, const Art& art, std::string_view label, bool secondary,
                     float text_size, bool arrow, bool enabled);

}  // namespace zvk_style::ornate
