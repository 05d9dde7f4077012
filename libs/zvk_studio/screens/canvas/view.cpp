/*
 * Works out where the preview sits in the panel. A stored zoom, or else a scale that fits the
 * panel, gives the size, and the pan shifts it from the panel's centre. A wheel step over the
 * pointer rewrites zoom and pan before the rest of the view is derived from them.
 */
#include "zvk_studio/screens/canvas/view.hpp"

#include <algorithm>
#include <cmath>

#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::screens {

CanvasView lay_out(Screens& screens, gui::Rect panel, std::optional<gui::Vec2> pointer, float scroll) {
    CanvasView v;
    v.panel = panel;
    const float w = static_cast<float>(std::max<std::uint32_t>(screens.size[0], 1));
    const float h = static_cast<float>(std::max<std::uint32_t>(screens.size[1], 1));
    // Fitting leaves 20 points on each side: a 680 by 520 panel shows a 640 by 480 preview at
    // scale 1.
    float s = screens.zoom ? *screens.zoom
                           : std::max(std::min((panel.width() - 40) / w, (panel.height() - 40) / h), 0.01f);
    // The scale is a divisor below, so a stored zoom of zero, NaN or infinity must not get
    // through.
    if (!std::isfinite(s) || s <= 0) s = 0.01f;
    const gui::Vec2 c{(panel.min.x + panel.max.x) / 2, (panel.min.y + panel.max.y) / 2};
    if (pointer && scroll != 0 && std::isfinite(scroll)) {
        const float next = std::min(std::max(s * std::exp(0.002f * scroll), 0.02f), 16.0f);
        const gui::Vec2 o{c.x - s * w / 2 + screens.pan[0], c.y - s * h / 2 + screens.pan[1]};
        // Keeps the preview pixel under the pointer in place: its distance from the origin grows
        // by next / s.
        const gui::Vec2 moved{pointer->x - (pointer->x - o.x) * next / s, pointer->y - (pointer->y - o.y) * next / s};
        // Pan is kept relative to the centred position at the new scale, the same sum that gives
        // `v.origin` below.
        screens.pan = {moved.x - (c.x - next * w / 2), moved.y - (c.y - next * h / 2)};
        screens.zoom = next;
        s = next;
    }
    v.scale = s;
    v.origin = {c.x - s * w / 2 + screens.pan[0], c.y - s * h / 2 + screens.pan[1]};
    v.size = {s * w, s * h};
    v.fit = screens.stretched ? zvk_vrell::draw::Fit{}
                              : zvk_vrell::draw::Fit::four_three(screens.size[0], screens.size[1]);
    for (std::size_t axis = 0; axis < 2; ++axis) {
        const float span = v.fit.max[axis] - v.fit.min[axis];
        v.k[axis] = (axis == 0 ? v.size.x : v.size.y) / (span != 0 ? span : 1);
        v.margin[axis] = -v.fit.min[axis];
    }
    v.area = v.fit.area(screens.size[0], screens.size[1]);
    return v;
}

bool differs(const gui::Rect& a, const gui::Rect& b) {
    constexpr float e = 0.01f;
    return std::abs(a.min.x - b.min.x) > e || std::abs(a.min.y - b.min.y) > e || std::abs(a.max.x - b.max.x) > e ||
           std::abs(a.max.y - b.max.y) > e;
}

}  // namespace zvk_studio::screens
