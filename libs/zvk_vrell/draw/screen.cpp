// One shown screen's layers walked into a draw list, their wipes stepped;
// and the camera object's view.

#include <algorithm>
#include <cmath>

#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_vrell::frontend {

// `drawn` carries over between calls: a layer shown by several screens is walked and its wipe
// stepped only for the first, until the caller clears the list.
draw::DrawList FrontEnd::draw_screen(std::span<const std::size_t> shown, std::vector<std::size_t>& drawn,
                                     std::shared_ptr<draw::Assets> source) {
    draw::Walk w;
    w.assets = source ? std::move(source) : std::make_shared<draw::NoAssets>();
    for (std::size_t li : shown) {
        // An inactive layer is not marked as drawn and its wipe stands still.
        if (li >= layers.size() || !layers[li].active) continue;
        if (std::find(drawn.begin(), drawn.end(), li) != drawn.end()) continue;
        drawn.push_back(li);
        // Copied: walking may not change the layer list, but stays clear of it.
        const std::vector<std::size_t> roots = layers[li].roots;
        if (!roots.empty()) {
            // Only the first root is measured, and before the walk.
            if (roots.front() < objects.size()) measure(roots.front(), {0, 0, 0}, *w.assets);
            // Drops any regions an earlier layer's walk left beyond the first.
            w.regions.resize(1);
            for (std::size_t r : roots) walk(r, Inherited{}, draw::Moved{}, w);
        }
        layer::Layer& l = layers[li];
        // The wipe steps even when the layer has no roots; its callback then gets handle 0.
        wipe::WipeStep step = l.wipe.step(l.hash, objects);
        if (step.record) w.list.wipes.push_back(std::move(*step.record));
        for (const FeEvent& e : step.events) events.push_back(e);
        if (step.callback)
            wipe_callbacks.push_back(
                {l.script, *step.callback, roots.empty() ? 0u : layer::handle(roots.front())});
    }
    // `list` is a member of a local, which a plain return would copy.
    return std::move(w.list);
}

draw::View FrontEnd::camera_view(std::size_t camera) const {
    draw::View v;
    if (camera >= objects.size()) return v;
    const layer::Object& c = objects[camera];
    // Reads four floats at consecutive 4-byte offsets, so 0xC4 covers 0xC4 to 0xD0.
    const auto floats = [&](std::uint16_t first) {
        return draw::F4{c.slot_f32(first), c.slot_f32(static_cast<std::uint16_t>(first + 4)),
                        c.slot_f32(static_cast<std::uint16_t>(first + 8)),
                        c.slot_f32(static_cast<std::uint16_t>(first + 12))};
    };
    v.eye = c.position;
    // A handle to an existing object overrides the stored direction, and the camera looks at that
    // object's position.
    const std::uint32_t interest = c.slot(0xBC);
    if (is_handle(interest) && handle_index(interest) < objects.size()) {
        const auto& t = objects[handle_index(interest)].position;
        const float dx = t[0] - c.position[0], dy = t[1] - c.position[1], dz = t[2] - c.position[2];
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // An offset of (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). When both positions
        // coincide the direction is zero, not NaN.
        v.dir = len != 0.0f ? draw::F4{dx / len, dy / len, dz / len, 0} : draw::F4{};
    } else {
        v.dir = floats(0xC4);
    }
    v.up = floats(0xD4);
    v.fov = c.slot_f32(0xE8);
    // The angle itself is scaled by 3/4, not its tangent.
    v.fov_y = v.fov * 0.75f;
    v.near = c.slot_f32(0xEC);
    v.far = c.slot_f32(0xF0);
    v.focus = {c.slot_f32(0xF4), c.slot_f32(0xF8)};
    return v;
}

}  // namespace zvk_vrell::frontend
