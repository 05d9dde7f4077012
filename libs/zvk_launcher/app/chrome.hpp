#pragma once
// The launcher's own window chrome, since its window has no system title
// bar or border: the backdrop behind everything, the notch behind the
// window buttons in the top bar, and the ornate frame whose edges resize
// the window. All three are stateless and run every frame on the window's
// thread.

#include <vector>

#include "gui/context.hpp"
#include "gui/painter.hpp"
#include "zvk_style/ornate/art.hpp"

namespace zvk_launcher::app::chrome {

// Beneath every panel: the art's "backdrop", else a dark vertical gradient.
void backdrop(gui::Context& context, const zvk_style::ornate::Art& art);

// The notch in the top-right corner of `rect` (the top bar's rectangle).
void cutout(gui::Painter& painter, gui::Rect rect);

// The notch's outline: its curve flattened, then its lower-right end.
std::vector<gui::Vec2> notch_outline(gui::Rect rect);

// On a layer of its own above the pages: the gold border and, unless the
// window is maximised, the resize bands along its edges.
void frame(gui::Context& context, const zvk_style::ornate::Art& art);

}  // namespace zvk_launcher::app::chrome
