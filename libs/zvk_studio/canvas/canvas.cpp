/*
 * Draws the HUD canvas and turns the mouse into edits of the scene, one call of show per frame.
 * Zoom and pan are settled first and give a Mapping between screen pixels and window points. The
 * scene is then evaluated into editor.frame, which the drawing, hover, picking and press code all
 * read. A press becomes a Drag kept in editor.view, and on later frames the dragged element is
 * worked out afresh from that record and the total pointer movement. Picking and dragging pass
 * over elements that are locked or lie inside a locked one.
 */
#include "zvk_studio/canvas/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <imgui.h>

#include "gui/context.hpp"
#include "gui/menus.hpp"
#include "gui/painter.hpp"
#include "gui/response.hpp"
#include "zvk_hud/frame.hpp"
#include "zvk_studio/app/editor.hpp"
#include "zvk_studio/canvas/edits.hpp"
#include "zvk_studio/panels/context_menu.hpp"

namespace zvk_studio::canvas {

namespace {

using P2 = std::array<float, 2>;

constexpr gui::Rgba blue{127, 184, 240, 255};
constexpr gui::Rgba gold{212, 166, 74, 255};
constexpr gui::Rgba magenta{255, 0, 200, 255};

// Straight 0..1 colour to premultiplied bytes.
gui::Rgba premultiplied(const zvk_hud::Rgba& c) {
    const auto byte = [](float v) {
        // NaN and infinities become 0 and the rest is clamped, so the cast to a byte cannot
        // overflow.
        return static_cast<std::uint8_t>(std::lround(std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) * 255 : 0));
    };
    const std::uint8_t a = byte(c[3]);
    // Adding 127 rounds to the nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    const auto times = [a](std::uint8_t v) { return static_cast<std::uint8_t>((v * a + 127) / 255); };
    return {times(byte(c[0])), times(byte(c[1])), times(byte(c[2])), a};
}

// The pointer leads into frame.placed, so it must not be kept past the next evaluation. Null means
// that the path was not placed in this frame.
const zvk_hud::Placed* placed_at(const zvk_hud::Frame& frame, const zvk_hud::Path& path) {
    for (const auto& placed : frame.placed)
        if (placed.path == path)
            return &placed;
    return nullptr;
}

// Edges count as inside; a NaN coordinate is never inside.
bool inside(const zvk_hud::Rect& r, P2 p) { return p[0] >= r[0] && p[0] <= r[2] && p[1] >= r[1] && p[1] <= r[3]; }

// `o` is where screen pixel (0, 0) lands in the window and `z` is window points per pixel. With o
// = (100, 50) and z = 2, pixel (10, 20) lands at (120, 90), and `pixel` takes that back to (10,
// 20), so z must not be 0.
struct Mapping {
    P2 o{0, 0};
    float z = 1;

    gui::Vec2 point(float x, float y) const { return {o[0] + z * x, o[1] + z * y}; }
    gui::Rect rect(const zvk_hud::Rect& r) const { return {point(r[0], r[1]), point(r[2], r[3])}; }
    P2 pixel(gui::Vec2 q) const { return {(q.x - o[0]) / z, (q.y - o[1]) / z}; }
};

// The handles in the order a press tries them, with their sides.
struct Handle {
    std::int8_t x, y;
};
// Clockwise from the top left, with -1 for the left or top side, 1 for the right or bottom and 0
// for the middle. On a tiny box the handles overlap, and the first one within reach wins.
constexpr Handle handles[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

gui::Vec2 handle_point(const gui::Rect& box, Handle h) {
    const auto along = [](float lo, float hi, int side) { return side < 0 ? lo : side > 0 ? hi : (lo + hi) / 2; };
    return {along(box.min.x, box.max.x, h.x), along(box.min.y, box.max.y, h.y)};
}

float distance(gui::Vec2 a, gui::Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

void draw_flower(gui::Painter& painter, gui::Vec2 at) {
    const gui::Stroke stroke{1.5f, blue};
    // An offset of 8/√2, about 5.66, on both axes makes each petal 8 points long.
    const float d = 8 / std::sqrt(2.0f);
    for (const auto [sx, sy] : {P2{-1, -1}, P2{1, -1}, P2{1, 1}, P2{-1, 1}}) {
        const gui::Vec2 tip{at.x + sx * d, at.y + sy * d};
        painter.segment(at, tip, stroke);
        painter.circle_filled(tip, 3, blue);
    }
    painter.circle_stroke(at, 3, stroke);
}

// What a press starts, in the order the canvas tries them.
std::optional<Drag> start_drag(app::Editor& editor, gui::Vec2 press, const Mapping& map,
                               std::optional<gui::Vec2> flower, bool pan) {
    Drag drag;
    drag.press = {press.x, press.y};
    drag.pan_at_start = editor.view.pan;
    // Panning is settled before any element is looked at, so it works over everything and leaves
    // the selection alone.
    if (pan) {
        drag.kind = Drag::Kind::Pan;
        return drag;
    }
    std::optional<zvk_hud::Path> path;
    const zvk_hud::Placed* selected = editor.selection ? placed_at(editor.frame, *editor.selection) : nullptr;
    if (selected && !locked(editor.scene, *editor.selection)) {
        const gui::Rect box = map.rect(selected->rect);
        for (const Handle h : handles) {
            // The reach of 7 points is twice the half-width of the drawn square, which makes a
            // handle easier to grab.
            if (distance(handle_point(box, h), press) <= 7) {
                drag.kind = Drag::Kind::Resize;
                drag.handle = {h.x, h.y};
                path = editor.selection;
                break;
            }
        }
        if (!path && flower && distance(*flower, press) <= 7) {
            drag.kind = Drag::Kind::Anchor;
            path = editor.selection;
        }
        // A press inside the selection's box keeps the selection even if another element is drawn
        // above it, so a covered element can still be dragged. The kind stays at Drag's default.
        if (!path && press.x >= box.min.x && press.x <= box.max.x && press.y >= box.min.y && press.y <= box.max.y)
            path = editor.selection;
    }
    if (!path)
        path = hit(editor, map.pixel(press));
    // Nothing under the press: no drag starts and the selection is kept.
    if (!path)
        return std::nullopt;
    drag.path = *path;
    // A copy, because the element in the scene is overwritten while the drag runs.
    if (const zvk_hud::Element* element = editor.scene.get(*path))
        drag.start = *element;
    // The design size stands in when the element has no placement in this frame; otherwise the
    // real parent's values replace it.
    drag.parent_size = editor.scene.design;
    if (const zvk_hud::Placed* placed = placed_at(editor.frame, *path)) {
        drag.parent_scale = placed->scale;
        drag.parent_size = placed->parent_size;
        drag.parent_box = placed->parent;
    }
    // Pressing an unselected element selects it, so one gesture both selects and drags.
    editor.selection = *path;
    return drag;
}

}  // namespace

// Tests each prefix of the path, so a lock on a parent covers its children: {2, 0, 1} checks {2},
// {2, 0} and {2, 0, 1}. An empty path is not locked.
bool locked(const zvk_hud::Scene& scene, const zvk_hud::Path& path) {
    for (std::size_t n = 1; n <= path.size(); ++n) {
        const zvk_hud::Element* e = scene.get(std::span(path.data(), n));
        if (e && e->locked)
            return true;
    }
    return false;
}

// Draws are painted in order, so walking them backwards finds the topmost first. The second pass
// catches visible elements that draw nothing themselves, such as a group, and only after every
// draw has missed. Locked elements are skipped, which lets a click reach what lies beneath.
std::optional<zvk_hud::Path> hit(const app::Editor& editor, std::array<float, 2> point) {
    const auto& frame = editor.frame;
    for (auto draw = frame.draws.rbegin(); draw != frame.draws.rend(); ++draw) {
        if (!inside(draw->rect, point) || draw->placed >= frame.placed.size())
            continue;
        const zvk_hud::Path& path = frame.placed[draw->placed].path;
        if (!locked(editor.scene, path))
            return path;
    }
    for (auto placed = frame.placed.rbegin(); placed != frame.placed.rend(); ++placed)
        if (placed->visible && inside(placed->rect, point) && !locked(editor.scene, placed->path))
            return placed->path;
    return std::nullopt;
}

void show(app::Editor& editor, gui::Context& context) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // At least one point each way, so the canvas is never empty, even in a collapsed panel.
    const gui::Rect r{{at.x, at.y}, {at.x + std::max(avail.x, 1.0f), at.y + std::max(avail.y, 1.0f)}};
    const gui::Response response = gui::interact(context, "hud canvas", r);
    ImGui::Dummy(ImVec2(r.width(), r.height()));
    const ImGuiIO& io = ImGui::GetIO();
    const zvk_hud::Vec2 s{static_cast<float>(editor.screen[0]), static_cast<float>(editor.screen[1])};
    const P2 centre{(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
    // The rectangle alone is not enough: the window must be hovered too, so that a popup on top
    // does not pass the wheel through.
    const bool over = ImGui::IsMouseHoveringRect(ImVec2(r.min.x, r.min.y), ImVec2(r.max.x, r.max.y)) &&
                      ImGui::IsWindowHovered();
    std::optional<gui::Vec2> pointer;
    if (context.input().pointer)
        pointer.emplace(gui::Vec2{io.MousePos.x, io.MousePos.y});

    // The view mapping.
    View& view = editor.view;
    // Without a stored zoom the fit is worked out every frame and follows the panel's size. The
    // first wheel step stores a zoom and ends that.
    float z = view.zoom ? *view.zoom : fit_zoom({r.width(), r.height()}, s);
    if (over && pointer && io.MouseWheel != 0) {
        const float d = io.MouseWheel * gui::points_per_notch;
        const Zoomed next = scroll_zoom(z, view.pan, centre, s, {pointer->x, pointer->y}, d);
        view.zoom = next.zoom;
        view.pan = next.pan;
        z = next.zoom;
    }
    view.scale = z;
    const Mapping map{origin(z, view.pan, centre, s), z};

    gui::Painter painter(ImGui::GetWindowDrawList(), r, context.recorder());
    painter.rect_filled(r, 0, {14, 10, 7, 255});
    const gui::Rect screen_rect{map.point(0, 0), map.point(s[0], s[1])};
    painter.rect_filled(screen_rect, 0, {42, 46, 58, 255});
    if (editor.background) {
        const float opacity = editor.background->opacity;
        // The same value in all four channels is white premultiplied by the opacity; 0.5 gives
        // 127.
        const auto a = static_cast<std::uint8_t>(std::isfinite(opacity) ? std::clamp(opacity * 255.0f, 0.0f, 255.0f) : 0);
        painter.image(editor.background->texture.id(), screen_rect, {{0, 0}, {1, 1}}, {a, a, a, a});
    }

    // Must come before any use of hit or placed_at below, which read this frame. A drag edits the
    // scene further down, so its effect is drawn on the next frame.
    editor.frame = editor.scene.evaluate(s, editor.values, true);
    for (const zvk_hud::Draw& draw : editor.frame.draws) {
        const gui::Rect quad = map.rect(draw.rect);
        if (const textures::Tex* tex = editor.textures.get(context, draw.texture)) {
            painter.image(tex->handle.id(), quad, {{draw.uv[0], draw.uv[1]}, {draw.uv[2], draw.uv[3]}},
                          premultiplied(draw.colour));
        } else {
            // A texture that is not available shows as an outline with its name, so the element
            // can still be seen and picked.
            painter.rect_stroke(quad, 0, {1, magenta}, gui::StrokeSide::Inside);
            painter.text(quad.min, gui::Align::Min, gui::Align::Min, draw.texture, context.font("", 11), 11, magenta);
        }
    }
    painter.rect_stroke(screen_rect, 0, {1, {110, 110, 110, 255}}, gui::StrokeSide::Outside);

    if (editor.show_safe_areas) {
        // Insets of 5 and 10 percent a side: on 1920 x 1080 that is 96 and 54 pixels, then 192 and
        // 108.
        for (const float inset : {0.05f, 0.10f})
            painter.dashed_rect(map.rect({s[0] * inset, s[1] * inset, s[0] * (1 - inset), s[1] * (1 - inset)}),
                                {1, {150, 150, 150, 255}}, 5, 4);
        const auto& units = editor.frame.view;
        const auto& k = editor.frame.scale;
        const auto& design = editor.scene.design;
        // Centres the design area in the view, then scales it to pixels: a view 2000 units wide
        // with a design of 1600 spans units 200 to 1800.
        const zvk_hud::Rect area{(units[0] - design[0]) / 2 * k[0], (units[1] - design[1]) / 2 * k[1],
                                 (units[0] + design[0]) / 2 * k[0], (units[1] + design[1]) / 2 * k[1]};
        painter.dashed_rect(map.rect(area), {1, {134, 201, 127, 255}}, 5, 4);
    }
    if (editor.show_boxes)
        for (const auto& placed : editor.frame.placed)
            if (placed.visible)
                painter.rect_stroke(map.rect(placed.rect), 0, {1, {36, 36, 36, 36}});

    if (!view.drag && over && pointer) {
        view.pointer = map.pixel(*pointer);
        const auto picked = hit(editor, *view.pointer);
        // The selection gets its own gold outline below, so it is not outlined as hovered.
        if (picked && picked != editor.selection)
            if (const zvk_hud::Placed* placed = placed_at(editor.frame, *picked))
                painter.rect_stroke(map.rect(placed->rect), 0, {1, blue});
    } else {
        view.pointer.reset();
    }

    std::optional<gui::Vec2> flower;
    const zvk_hud::Placed* selected = editor.selection ? placed_at(editor.frame, *editor.selection) : nullptr;
    const zvk_hud::Element* chosen = editor.selection ? editor.scene.get(*editor.selection) : nullptr;
    if (selected && chosen) {
        const gui::Rect box = map.rect(selected->rect);
        if (editor.show_anchors) {
            painter.dashed_rect(map.rect(selected->parent), {1, {76, 110, 144, 153}}, 5, 4);
            const auto& an = chosen->anchors;
            const gui::Rect anchor_box = map.rect(selected->anchor_rect);
            // Only anchors that meet in a point give a flower. Stretched anchors show their
            // rectangle instead and leave `flower` empty, so no press can start an anchor drag on
            // them.
            if (an.min == an.max) {
                flower = anchor_box.min;
                draw_flower(painter, *flower);
                const auto along = [&](int a) {
                    const float lo = a == 0 ? box.min.x : box.min.y, hi = a == 0 ? box.max.x : box.max.y;
                    const float f = chosen->alignment[a];
                    // A negative scale mirrors the element, so its alignment is measured from the
                    // far edge: on a box from 0 to 100, 0.25 lies at 25, or at 75 when mirrored.
                    return selected->scale[a] < 0 ? hi - f * (hi - lo) : lo + f * (hi - lo);
                };
                const gui::Vec2 points[2] = {*flower, {along(0), along(1)}};
                painter.dashed_line(points, {1, blue}, 4, 3);
            } else {
                painter.dashed_rect(anchor_box, {1, blue}, 5, 4);
                for (const gui::Vec2 c : {anchor_box.min, gui::Vec2{anchor_box.max.x, anchor_box.min.y},
                                          anchor_box.max, gui::Vec2{anchor_box.min.x, anchor_box.max.y}})
                    painter.circle_filled(c, 3.5f, blue);
            }
        }
        painter.rect_stroke(box, 0, {1.5f, gold});
        // A locked selection keeps its outline but shows no handles, matching start_drag, which
        // would not accept them.
        if (!locked(editor.scene, *editor.selection)) {
            for (const Handle h : handles) {
                const gui::Vec2 c = handle_point(box, h);
                const gui::Rect square{{c.x - 3.5f, c.y - 3.5f}, {c.x + 3.5f, c.y + 3.5f}};
                painter.rect_filled(square, 0, {255, 255, 255, 255});
                painter.rect_stroke(square, 0, {1, {0, 0, 0, 255}});
            }
        }
    }

    const gui::Modifiers& mods = context.input().modifiers;
    if (response.clicked && pointer) {
        auto picked = hit(editor, map.pixel(*pointer));
        // Alt picks the parent of the element hit. The size test keeps a top-level path from
        // becoming empty.
        if (picked && mods.alt && picked->size() >= 2)
            picked->pop_back();
        // A click that hits nothing clears the selection.
        editor.selection = picked;
    }

    const bool middle = io.MouseDown[2] && over;
    if (response.drag_started && response.press_origin) {
        const bool pan = context.input().key_down(gui::Key::Space);
        // Uses the point of the press, not the present pointer, which may already have left the
        // handle or element.
        view.drag = start_drag(editor, *response.press_origin, map, flower, pan);
    } else if (middle && !view.drag && pointer) {
        // The kit's areas sense the primary button only: a middle press pans.
        Drag drag;
        drag.kind = Drag::Kind::Pan;
        drag.press = {pointer->x, pointer->y};
        drag.pan_at_start = view.pan;
        view.drag = drag;
    }

    if (view.drag && pointer) {
        const Drag& drag = *view.drag;
        // Measured from the press, not from the last frame, so rounding does not build up and
        // returning to the start gives no movement.
        const P2 delta{pointer->x - drag.press[0], pointer->y - drag.press[1]};
        const DragSettings settings{z, editor.snap, mods.shift, mods.alt, editor.record_keys};
        if (drag.kind == Drag::Kind::Pan) {
            view.pan = {drag.pan_at_start[0] + delta[0], drag.pan_at_start[1] + delta[1]};
        } else if (zvk_hud::Element* element = editor.scene.get(drag.path)) {
            switch (drag.kind) {
                // The current element is not passed in: the whole of it is replaced by a result
                // worked out from the drag record. If its path no longer resolves, the lookup
                // above fails and nothing is written.
                case Drag::Kind::Move: *element = moved(drag, delta, settings, editor.values); break;
                case Drag::Kind::Resize: *element = resized(drag, delta, settings); break;
                case Drag::Kind::Anchor: *element = anchored(drag, map.pixel(*pointer), settings); break;
                case Drag::Kind::Pan: break;
            }
        }
    }
    // Comes after the update, so movement in the release frame still counts. The button test ends
    // middle-button pans, which the response does not report.
    if (response.drag_stopped || !context.any_button_down())
        view.drag.reset();

    // The secondary click's menu acts on the selection as it stands.
    gui::context_menu(context, "hud canvas menu", [&] { panels::context_menu(editor, context); });
}

}  // namespace zvk_studio::canvas
