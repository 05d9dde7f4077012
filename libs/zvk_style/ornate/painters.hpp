#pragma once
// The ornate painters: frames, borders, stretches, gradients, glows,
// pictures, lines and diamonds, from the art table or drawn as vectors
// where its pictures are missing.

#include <array>
#include <string_view>

#include "gui/context.hpp"
#include "gui/painter.hpp"
#include "zvk_style/ornate/art.hpp"

namespace zvk_style::ornate {

void outline_with(gui::Painter& painter, gui::Rect rect, const Art& art, FrameKind kind, float radius,
                  float frame_width);
void outline(gui::Painter& painter, gui::Rect rect, const Art& art, float radius, float frame_width);
void border(gui::Painter& painter, gui::Rect rect, const Art& art, float cut, float scale);
// Both ends and the centre keep their proportions (widths in texels);
// the spans between them stretch.
void sliced(gui::Painter& painter, const gui::TextureHandle& texture, gui::Rect rect, gui::Rgba tint, float end_width,
            float middle_width);
void quad(gui::Painter& painter, gui::TextureId texture, const std::array<gui::Vec2, 4>& points,
          const std::array<gui::Vec2, 4>& uv);
void fill_gradient(gui::Painter& painter, gui::Context& context, gui::Rect rect, gui::Rgba a, gui::Rgba b,
                   bool vertical, float radius);
void glow(gui::Painter& painter, gui::Rect rect, gui::Rgba colour, float radius, float extent);
bool picture(gui::Painter& painter, const Art& art, std::string_view name, gui::Rect rect, gui::Rgba tint,
             float radius);
void faded_line(gui::Painter& painter, gui::Rgba colour, float left, float right, float y, float thickness);
void diamond(gui::Painter& painter, gui::Rgba colour, float cx, float cy, float half_diagonal);

}  // namespace zvk_style::ornate
