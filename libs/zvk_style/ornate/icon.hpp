#pragma once
// A named icon from the art table, or a vector drawing of it when the
// picture is missing, so that every tab and status icon shows something.

#include <string_view>

#include "gui/painter.hpp"
#include "zvk_style/ornate/art.hpp"

namespace zvk_style::ornate {

void icon(gui::Painter& painter, const Art& art, std::string_view name, gui::Rect rect, gui::Rgba colour);

}  // namespace zvk_style::ornate
