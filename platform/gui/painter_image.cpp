/*
 * Draws a textured rounded rectangle into the painter's draw list and logs the same corners,
 * coordinates, tint and radius; a corner or coordinate that is not finite leaves out both.
 */
#include <cmath>

#include <imgui.h>

#include "gui/painter.hpp"

namespace gui {

void Painter::rounded_image(TextureId texture, Rect rect, float rounding, Rect uv, Rgba tint) {
    const auto finite = [](Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); };
    if (!finite(rect.min) || !finite(rect.max) || !finite(uv.min) || !finite(uv.max)) return;
    // NaN, infinite or negative rounding gives square corners; the image is still drawn.
    const float r = std::isfinite(rounding) && rounding > 0 ? rounding : 0.0f;
    list_->AddImageRounded(imgui_texture(texture), ImVec2(rect.min.x, rect.min.y), ImVec2(rect.max.x, rect.max.y),
                           ImVec2(uv.min.x, uv.min.y), ImVec2(uv.max.x, uv.max.y),
                           IM_COL32(tint.r, tint.g, tint.b, tint.a), r);
    record(ShapeKind::Image, {rect.min, rect.max, uv.min, uv.max}, {tint}, 0, r);
}

}  // namespace gui
