#pragma once
// The octagonal interior of a frame and the texture fills clipped to it.

#include <array>
#include <string_view>
#include <vector>

#include "gui/context.hpp"
#include "gui/painter.hpp"
#include "zvk_style/ornate/art.hpp"

namespace zvk_style::ornate {

// Eight points clockwise from the top edge's left end of a rectangle with
// its corners cut by `cut` (0: the rectangle, each corner twice).
std::array<gui::Vec2, 8> octagon(gui::Rect rect, float cut);

// The polygon of `rect` clipped to the convex octagon; empty when fewer
// than three points are left.
std::vector<gui::Vec2> clip_to(const std::array<gui::Vec2, 8>& octagon, gui::Rect rect);

struct Inside {
    std::array<gui::Vec2, 8> points{};

    // Corner cut 11/64 of the frame width where the frame's art is there
    // and the width positive; otherwise the plain rectangle.
    static Inside frame(gui::Rect rect, const Art& art, FrameKind kind, float width);

    void textured(gui::Painter& painter, gui::Rect rect, gui::TextureId texture, gui::Rect uv, gui::Rgba tint) const;
    void fill_gradient(gui::Painter& painter, gui::Context& context, gui::Rect rect, gui::Rgba a, gui::Rgba b,
                       bool vertical) const;
    // Covers the rectangle, centred and cropped on one axis; false, drawing
    // nothing, when the name is absent.
    bool picture(gui::Painter& painter, const Art& art, std::string_view name, gui::Rect rect, gui::Rgba tint) const;
    // At the rectangle's height against its right edge, the left edge
    // faded in over `fade` of the picture's width.
    void right_fitted(gui::Painter& painter, const gui::TextureHandle& texture, gui::Rect rect, float fade) const;
};

// The texture coordinates that make a picture cover a rectangle.
gui::Rect cover_uv(gui::Rect rect, float texture_width, float texture_height);

}  // namespace zvk_style::ornate
