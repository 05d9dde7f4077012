/*
 * Checks the frame's pointer state against the pick boxes, turns it into selection, drag and
 * layout changes, and draws the outlines that go with them. A press resolves through hit to a host
 * row, which key_of stores as layer hash and object id; located finds the row again when it is
 * needed. gestures keeps the drag in screens.drag from frame to frame with its starting values, so
 * movement is measured from the start and rounding does not add up. Edits are written through
 * object_mut and followed by apply.
 */
#include "zvk_studio/screens/canvas/pointer.hpp"

#include <algorithm>
#include <cmath>

namespace zvk_studio::screens {

namespace layouts = zvk_frontend::layouts;
using zvk_vrell::frontend::FrontEnd;

namespace {

constexpr gui::Rgba kHover{127, 184, 240, 255};
constexpr gui::Rgba kGold{212, 166, 74, 255};

bool inside(const std::array<float, 4>& box, gui::Vec2 p) {
    return box[0] <= p.x && p.x <= box[2] && box[1] <= p.y && p.y <= box[3];
}

bool inside(const gui::Rect& box, gui::Vec2 p) {
    return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y;
}

// Whether `u` is `row` or under it.
bool under(const FrontEnd& host, std::size_t u, std::size_t row) {
    // The step limit ends the walk when parents form a loop, and a parent index past the last row
    // ends it as not found.
    std::optional<std::size_t> at = u;
    for (std::size_t steps = 0; at && *at < host.objects.size() && steps <= host.objects.size(); ++steps) {
        if (*at == row) return true;
        at = host.objects[*at].parent;
    }
    return false;
}

// Indexes without a check, so the row must be in range; the callers here test that first.
Selection key_of(const FrontEnd& host, std::size_t row) {
    const auto& o = host.objects[row];
    return {host.layer_key(o), o.id};
}

// Where a pin lies along the fitted area, from 0 to 1. Kinds with no position of their own,
// Stretch among them, count as the middle.
float fraction(const layouts::Edge& e) {
    switch (e.kind) {
    case layouts::Edge::Kind::Start: return 0;
    case layouts::Edge::Kind::End: return 1;
    case layouts::Edge::Kind::At: return e.at;
    default: return 0.5f;
    }
}

float hundredths(float v) { return std::round(v * 100) / 100; }
float thousandths(float v) { return std::round(v * 1000) / 1000; }

// Turns a pointer position into a pin. It snaps to start, middle or end when closer than 0.02, and
// otherwise keeps a fraction of three decimals: between 0 and 640, 326 gives 0.509 and snaps to
// the middle, while 160 gives 0.25. With alt nothing snaps, and a stretched edge is returned
// unchanged.
layouts::Edge repin(const layouts::Edge& old, float q, float min, float max, bool alt) {
    if (old.kind == layouts::Edge::Kind::Stretch) return old;
    // The floor under the span prevents a division by zero when min equals max.
    const float t = std::clamp((q - min) / std::max(max - min, 0.000001f), 0.0f, 1.0f);
    if (alt) return layouts::Edge::fraction(thousandths(t));
    if (t < 0.02f) return layouts::Edge::start();
    if (std::abs(t - 0.5f) < 0.02f) return layouts::Edge::none();
    if (t > 0.98f) return layouts::Edge::end();
    return layouts::Edge::fraction(thousandths(t));
}

}  // namespace

std::optional<gui::Rect> bounds(const FrontEnd& host, const Picks& picks, std::size_t row) {
    std::optional<gui::Rect> box;
    for (const auto& [r, b] : picks) {
        if (!under(host, r, row)) continue;
        if (!box) {
            box = gui::Rect{{b[0], b[1]}, {b[2], b[3]}};
            continue;
        }
        box->min = {std::min(box->min.x, b[0]), std::min(box->min.y, b[1])};
        box->max = {std::max(box->max.x, b[2]), std::max(box->max.y, b[3])};
    }
    return box;
}

std::optional<std::size_t> located(const FrontEnd& host, const Selection& selection) {
    for (const auto& layer : host.layers) {
        // A selection in an inactive layer yields none but is not cleared by this, so it can be
        // found again once the layer is active.
        if (!layer.active || layer.hash != selection.first) continue;
        for (const std::size_t row : layer.objects)
            if (row < host.objects.size() && host.objects[row].id == selection.second) return row;
    }
    return std::nullopt;
}

std::optional<std::size_t> hit(const Picks& picks, gui::Vec2 p) {
    // Goes from the back, because picks follow paint order and a later box lies over an earlier
    // one.
    for (auto at = picks.rbegin(); at != picks.rend(); ++at)
        if (inside(at->second, p)) return at->first;
    return std::nullopt;
}

// The mark depends on the pins and the fitted area, not on the object's offset. Pins at 0.5 and 1
// put it halfway across, at the largest y.
gui::Vec2 anchor_point(const Session& session, const CanvasView& view, const Selection& selection) {
    const layouts::ObjectLayout layout = session.change(selection.first, selection.second);
    const float fx = fraction(layout.pin_x), fy = fraction(layout.pin_y);
    const auto& f = view.fit;
    return view.to_panel({f.min[0] + fx * (f.max[0] - f.min[0]), f.min[1] + fy * (f.max[1] - f.min[1])});
}

void outlines(gui::Painter& painter, const Session& session, const CanvasView& view, const Picks& picks,
              const Pointer& pointer) {
    const FrontEnd& host = session.flow.host;
    // The selected object gets no hover outline, since it has the gold one below.
    if (pointer.hovered && pointer.hover)
        if (const auto h = hit(picks, *pointer.hover); h && *h < host.objects.size() && key_of(host, *h) != session.selection)
            if (const auto box = bounds(host, picks, *h)) painter.rect_stroke(*box, 0, {1, kHover});
    if (!session.selection) return;
    const auto s = located(host, *session.selection);
    if (!s) return;
    // The box is missing when nothing of the object was painted. The anchor mark is drawn all the
    // same, as it needs only the layout.
    if (const auto box = bounds(host, picks, *s)) painter.rect_stroke(box->expand(1), 0, {1.5f, kGold});
    const gui::Vec2 p = anchor_point(session, view, *session.selection);
    const gui::Stroke stroke{1.5f, kGold};
    painter.circle_stroke(p, 5, stroke);
    // The four ticks run from 3 to 9 points out and leave the centre open. The outer 9 is also the
    // distance within which gestures grabs the mark.
    painter.segment({p.x - 9, p.y}, {p.x - 3, p.y}, stroke);
    painter.segment({p.x + 3, p.y}, {p.x + 9, p.y}, stroke);
    painter.segment({p.x, p.y - 9}, {p.x, p.y - 3}, stroke);
    painter.segment({p.x, p.y + 3}, {p.x, p.y + 9}, stroke);
}

void gestures(Screens& screens, Session& session, const CanvasView& view, const Picks& picks, const Pointer& pointer) {
    const FrontEnd& host = session.flow.host;
    // A click that hits nothing clears the selection. With alt the direct parent is taken, or the
    // object itself when it has no parent in range.
    if (pointer.clicked) {
        std::optional<std::size_t> r = pointer.interact ? hit(picks, *pointer.interact) : std::nullopt;
        if (r && *r < host.objects.size()) {
            if (pointer.alt)
                if (const auto parent = host.objects[*r].parent; parent && *parent < host.objects.size()) r = parent;
            session.selection = key_of(host, *r);
        } else {
            session.selection.reset();
        }
    }

    // The order of the tests sets what wins: panning, then the anchor mark, then the selected
    // object's box, then the topmost pick. The selected object can therefore be dragged even where
    // another one covers it.
    if (pointer.drag_started) {
        // Tests the press point, not the current position, so the drag takes what was under the
        // pointer before it moved.
        const gui::Vec2 o = pointer.origin.value_or(gui::Vec2{0, 0});
        const std::optional<std::size_t> s = session.selection ? located(host, *session.selection) : std::nullopt;
        const auto offset_of = [&](const Selection& key) {
            const auto offset = session.change(key.first, key.second).offset;
            return std::array<float, 2>{offset.first, offset.second};
        };
        if (pointer.space || (pointer.dragged && pointer.middle)) {
            screens.drag = Drag{Drag::Kind::Pan, o, screens.pan};
        } else if (const auto mark = s ? std::optional(anchor_point(session, view, *session.selection)) : std::nullopt;
                   mark && std::hypot(o.x - mark->x, o.y - mark->y) <= 9) {
            screens.drag = Drag{Drag::Kind::Object, o, {}, session.selection->first, session.selection->second, {0, 0},
                                true};
        } else if (const auto box = s ? bounds(host, picks, *s) : std::nullopt; box && inside(*box, o)) {
            screens.drag = Drag{Drag::Kind::Object, o, {}, session.selection->first, session.selection->second,
                                offset_of(*session.selection), false};
        } else if (const auto r = hit(picks, o); r && *r < host.objects.size()) {
            // Dragging an object that is not selected selects it first, so the outline and the
            // drag name the same object.
            session.selection = key_of(host, *r);
            screens.drag = Drag{Drag::Kind::Object, o, {}, session.selection->first, session.selection->second,
                                offset_of(*session.selection), false};
        }
    }

    // Not an else of the block above, so movement in the frame that starts the drag already
    // counts.
    if (pointer.dragged && screens.drag && pointer.interact) {
        Drag& d = *screens.drag;
        const gui::Vec2 p = *pointer.interact;
        if (d.kind == Drag::Kind::Pan) {
            // Pan is kept in panel points, so the movement is added without dividing by view.k.
            screens.pan = {d.pan_at_start[0] + (p.x - d.from.x), d.pan_at_start[1] + (p.y - d.from.y)};
        } else if (!d.anchor) {
            // Divides points by the view's scale to get layout units: 10 points at a scale of 2
            // move the object by 5.
            float dx = (p.x - d.from.x) / view.k[0], dy = (p.y - d.from.y) / view.k[1];
            // Shift keeps the axis with the larger movement since the start, and the vertical one
            // on a tie. The axis can change during a drag.
            if (pointer.shift) {
                if (std::abs(dx) > std::abs(dy))
                    dy = 0;
                else
                    dx = 0;
            }
            auto& layout = session.object_mut(d.layer, d.id);
            layout.offset = {hundredths(d.offset_at_start[0] + dx), hundredths(d.offset_at_start[1] + dy)};
            session.apply();
        } else {
            const layouts::ObjectLayout now = session.change(d.layer, d.id);
            const auto q = view.to_units(p);
            const auto& f = view.fit;
            // Each axis is pinned by itself, so a stretched one stays as it is while the other
            // follows the pointer. The offset is not touched.
            const auto pin_x = repin(now.pin_x, q[0], f.min[0], f.max[0], pointer.alt);
            const auto pin_y = repin(now.pin_y, q[1], f.min[1], f.max[1], pointer.alt);
            auto& layout = session.object_mut(d.layer, d.id);
            layout.pin_x = pin_x;
            layout.pin_y = pin_y;
            session.apply();
        }
    }

    // Comes last, so that movement reported in the final frame is still applied. The test for held
    // buttons ends a drag whose stop was not reported.
    if (pointer.drag_stopped || !pointer.any_down) screens.drag.reset();
}

}  // namespace zvk_studio::screens
