/*
 * Turns pointer movement and scrolling into a zoom, a pan or a changed copy of an element. The
 * drag functions work from the element and parent geometry stored in the Drag, not from the last
 * result, so rounding does not build up during a drag. Moving and resizing shift edges of the box
 * in the parent's units, then write it back as position and size; anchoring changes the anchors
 * and holds the box still.
 */
#include "zvk_studio/canvas/edits.hpp"

#include <algorithm>
#include <cmath>

namespace zvk_studio::canvas {

float fit_zoom(std::array<float, 2> area, zvk_hud::Vec2 screen) {
    // The tighter axis decides: an area of 1000 x 700 and a screen of 1920 x 1080 give min(0.5,
    // 0.61) = 0.5. An area under 40 points goes negative and ends at the floor.
    const float z = std::min((area[0] - 40) / screen[0], (area[1] - 40) / screen[1]);
    // A screen of no size fits nothing: the floor.
    return std::isfinite(z) && z >= 0.01f ? z : 0.01f;
}

std::array<float, 2> origin(float zoom, std::array<float, 2> pan, std::array<float, 2> centre, zvk_hud::Vec2 screen) {
    return {centre[0] - zoom * screen[0] / 2 + pan[0], centre[1] - zoom * screen[1] / 2 + pan[1]};
}

Zoomed scroll_zoom(float zoom, std::array<float, 2> pan, std::array<float, 2> centre, zvk_hud::Vec2 screen,
                   std::array<float, 2> pointer, float scroll) {
    // The exponential makes equal scrolls equal ratios, so scrolling up and back down cancels out
    // unless a limit was hit.
    const float next = std::clamp(zoom * std::exp(0.002f * scroll), 0.02f, 16.0f);
    Zoomed out{next, pan};
    // In doubles: the pan is a small difference of large terms.
    for (int a = 0; a < 2; ++a) {
        const double q = pointer[a], z = zoom, n = next;
        const double old_origin = centre[a] - z * screen[a] / 2 + pan[a];
        // The first bracket is the new origin, the second the origin without a pan. From zoom 0.5
        // to 1 with centre 500, width 1920, no pan and the pointer at 612, the origin goes from 20
        // to -572 and the pan becomes -572 + 460 = -112.
        out.pan[a] = static_cast<float>((q - (q - old_origin) * n / z) - (centre[a] - n * screen[a] / 2));
    }
    return out;
}

void box_to_position_and_size(zvk_hud::Element& element, zvk_hud::Rect box, zvk_hud::Vec2 parent_size) {
    for (int a = 0; a < 2; ++a) {
        const float p = parent_size[a];
        const float amin = element.anchors.min[a], amax = element.anchors.max[a];
        const float e0 = box[a], e1 = box[a + 2];
        if (amin == amax) {
            // Size is set first because the position uses it: the position is the alignment
            // point's offset from the anchor.
            element.size[a] = e1 - e0;
            element.position[a] = e0 + element.size[a] * element.alignment[a] - p * amin;
        } else {
            // Between separate anchors both fields are insets: a box from 12 to 612 in a parent of
            // 640, anchored 0 to 1, gives 12 and 28.
            element.position[a] = e0 - p * amin;
            element.size[a] = p * amax - e1;
        }
    }
}

bool set_key(zvk_hud::Element& element, zvk_hud::Property property, float delta, const zvk_hud::Values& values) {
    for (zvk_hud::Driver& driver : element.drivers) {
        if (driver.property != property)
            continue;
        const float v = values.number(driver.value);
        const float a = driver.at(v);
        for (zvk_hud::Vec2& key : driver.keys) {
            // A near key is changed in place, so repeated edits at one value do not pile up keys.
            if (std::abs(key[0] - v) <= 0.001f) {
                key[1] += delta;
                return true;
            }
        }
        // Starting from the curve's own value makes the change exactly delta here: keys (0, 0) and
        // (1, 10) at 0.5 with delta 20 gain (0.5, 25).
        driver.keys.push_back({v, a + delta});
        std::stable_sort(driver.keys.begin(), driver.keys.end(),
                         [](const zvk_hud::Vec2& l, const zvk_hud::Vec2& r) { return l[0] < r[0]; });
        return true;
    }
    return false;
}

zvk_hud::Element moved(const Drag& drag, std::array<float, 2> delta, const DragSettings& settings,
                       const zvk_hud::Values& values) {
    zvk_hud::Element e = drag.start;
    std::array<float, 2> du{delta[0] / settings.zoom, delta[1] / settings.zoom};
    if (settings.shift) {
        // Equal distances fall to the else branch and move vertically.
        if (std::abs(du[0]) > std::abs(du[1]))
            du[1] = 0;
        else
            du[0] = 0;
    }
    // A parent scaled to nothing on an axis shows no move there; dividing
    // by its scale would write infinity into the scene.
    std::array<float, 2> d{0, 0};
    std::array<bool, 2> movable{false, false};
    for (int a = 0; a < 2; ++a) {
        movable[a] = drag.parent_scale[a] != 0 && std::isfinite(drag.parent_scale[a]);
        if (movable[a])
            d[a] = du[a] / drag.parent_scale[a];
    }
    // This comes before snapping, so keys take the unsnapped distance. A distance taken by a
    // driver is zeroed, or the position would move as well.
    if (settings.record_keys) {
        constexpr zvk_hud::Property properties[2] = {zvk_hud::Property::X, zvk_hud::Property::Y};
        for (int a = 0; a < 2; ++a)
            if (movable[a] && set_key(e, properties[a], d[a], values))
                d[a] = 0;
    }
    zvk_hud::Rect box = e.local_box(drag.parent_size);
    const float s = settings.alt ? 0 : settings.snap;
    if (s > 0) {
        for (int a = 0; a < 2; ++a)
            if (d[a] != 0)
                d[a] = s * std::round((box[a] + d[a]) / s) - box[a];
    }
    for (int a = 0; a < 2; ++a) {
        box[a] += d[a];
        box[a + 2] += d[a];
    }
    box_to_position_and_size(e, box, drag.parent_size);
    return e;
}

zvk_hud::Element resized(const Drag& drag, std::array<float, 2> delta, const DragSettings& settings) {
    zvk_hud::Element e = drag.start;
    zvk_hud::Rect box = e.local_box(drag.parent_size);
    const float s = settings.alt ? 0 : settings.snap;
    for (int a = 0; a < 2; ++a) {
        const int side = drag.handle[a];
        if (side == 0)
            continue;
        const float k = drag.parent_scale[a] * e.scale[a];
        if (k == 0 || !std::isfinite(k))
            continue;
        // A negative combined scale puts the handle over the opposite edge. With scale -1, pulling
        // the right handle by 5 takes the min edge from 10 to 5.
        const bool max_edge = (side > 0 && k > 0) || (side < 0 && k < 0);
        float& edge = box[max_edge ? a + 2 : a];
        edge += delta[a] / settings.zoom / k;
        if (s > 0)
            edge = s * std::round(edge / s);
        // Checked after snapping, which could also carry the edge across. The moved edge stops at
        // the fixed one, so the size never turns negative.
        if (box[a] > box[a + 2])
            edge = max_edge ? box[a] : box[a + 2];
    }
    box_to_position_and_size(e, box, drag.parent_size);
    return e;
}

zvk_hud::Element anchored(const Drag& drag, std::array<float, 2> pointer, const DragSettings& settings) {
    zvk_hud::Element e = drag.start;
    zvk_hud::Vec2 u{0, 0};
    for (int a = 0; a < 2; ++a) {
        const float width = drag.parent_box[a + 2] - drag.parent_box[a];
        float v = width > 0 ? (pointer[a] - drag.parent_box[a]) / width : 0;
        if (drag.parent_scale[a] < 0)
            v = 1 - v;
        v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0;
        // The magnets work with Alt held too: 0.02 becomes 0 and 0.985 becomes 1.
        if (std::abs(v) < 0.03f)
            v = 0;
        else if (std::abs(v - 0.5f) < 0.03f)
            v = 0.5f;
        else if (std::abs(v - 1) < 0.03f)
            v = 1;
        // The snap setting only switches this on; the step is 0.05 of the parent whatever its
        // size, so 0.31 becomes 0.3.
        if (settings.snap > 0 && !settings.alt)
            v = 0.05f * std::round(v / 0.05f);
        u[a] = v;
    }
    // Both anchors go to one point, so a stretched element stops stretching but keeps its box.
    e.set_anchors_keeping_box({u, u}, drag.parent_size);
    return e;
}

}  // namespace zvk_studio::canvas
