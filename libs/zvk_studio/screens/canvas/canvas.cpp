/*
 * Paints the last frame with the unsaved edits and turns the pointer into gestures. One table of
 * edits feeds both the quads and the exact painter's frame, so the two agree on what is hidden or
 * moved. The quads are built even when the exact picture is shown, because the pick boxes and
 * picture names come from them. Outlines are drawn before the gestures run, so an edit made by the
 * pointer shows in the next frame.
 */
#include "zvk_studio/screens/canvas/canvas.hpp"

#include <algorithm>

#include <imgui.h>

#include "gui/painter.hpp"
#include "gui/response.hpp"
#include "zvk_studio/screens/canvas/pointer.hpp"
#include "zvk_studio/screens/canvas/quads.hpp"
#include "zvk_studio/screens/canvas/view.hpp"

namespace zvk_studio::screens {

namespace {

gui::Rect intersect(const gui::Rect& a, const gui::Rect& b) {
    gui::Rect r{{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
                {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
    // Rectangles that don't meet would come out inverted: 0 to 10 against 20 to 30 gives min 20
    // and max 10. Raising max to min makes that an empty rectangle at 20.
    r.max = {std::max(r.max.x, r.min.x), std::max(r.max.y, r.min.y)};
    return r;
}

void paint_mesh(gui::Painter& painter, const std::vector<Quad>& quads) {
    // The corners run left to right, then down, so the two triangles share the diagonal from
    // corner 1 to corner 2.
    static constexpr std::array<std::uint32_t, 6> triangles{0, 1, 2, 2, 1, 3};
    std::array<gui::MeshVertex, 4> vertices;
    for (const Quad& q : quads) {
        for (std::size_t i = 0; i < 4; ++i) vertices[i] = {q.corners[i], q.uv[i], q.colours[i]};
        painter.mesh(vertices, triangles, q.texture);
    }
}

}  // namespace

zvk_vrell::draw::DrawList exact_frame(const Session& session, const AdjustTable& table, zvk_vrell::draw::F2 margin) {
    auto [adjusted, xfs] = session.adjusted(table, margin);
    // The copy still carries the drawn frame's transforms, which must go before the edits' own are
    // put in.
    adjusted.xfs.clear();
    for (const auto& [row, xf] : xfs) adjusted.xfs.emplace_back(row, xf);
    // A structured binding isn't moved implicitly on return, so without std::move the whole list
    // would be copied.
    return std::move(adjusted);
}

void canvas(Screens& screens, gui::Context& context, gui::Rect area) {
    const gui::Input& input = context.input();
    const gui::Response response = gui::interact(context, "screen canvas", area);
    const std::optional<gui::Vec2> pointer = response.hovered ? input.pointer : std::nullopt;
    // This may store a new zoom in screens, so the real scroll is passed once a frame. Without
    // hovering there is no pointer to zoom about.
    const CanvasView view = lay_out(screens, area, pointer, input.scroll.y);

    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 clip_min = list->GetClipRectMin(), clip_max = list->GetClipRectMax();
    const gui::Rect clip = intersect(area, {{clip_min.x, clip_min.y}, {clip_max.x, clip_max.y}});
    gui::Painter painter(list, clip, context.recorder());
    painter.rect_filled(area, 0, {14, 10, 7, 255});
    const gui::Rect preview = view.preview();
    painter.rect_filled(preview, 0, {42, 46, 58, 255});
    const gui::Rect square = view.square();
    const bool wide = differs(square, preview);
    if (wide) painter.rect_filled(square, 0, {50, 55, 69, 255});

    if (!screens.session) {
        const gui::Vec2 c{(area.min.x + area.max.x) / 2, (area.min.y + area.max.y) / 2};
        // The body family, "" in the shared style, is the proportional one.
        ImFont* font = context.fonts().has_family("") ? context.font("", 16) : nullptr;
        painter.text(c, gui::Align::Center, gui::Align::Center, screens.status, font, 16, {160, 160, 160, 255});
        return;
    }
    Session& session = *screens.session;
    // Runs before the quads are built, so a texture whose name the disc has dropped is made again
    // in this same frame.
    if (session.disc) screens.paint.upkeep(*session.disc, {view.area.first, view.area.second});
    const AdjustTable table = edit_table(session.current);
    Painted painted = build_quads(session, screens.paint, context, view, table);
    {
        // Clipped to the preview, so objects reaching past the window's edge are cut off there,
        // while the border and outlines use the outer painter.
        gui::Painter inner(list, intersect(clip, preview), context.recorder());
        if (screens.exact && screens.exact_on && session.disc) {
            const gui::TextureId picture =
                screens.exact->paint(exact_frame(session, table, view.margin), session.flow.host, session.flow.vm, *session.disc,
                                     screens.size[0], screens.size[1], static_cast<double>(session.frames) / 24.0);
            inner.rect_filled(preview, 0, {0, 0, 0, 255});
            inner.image(picture, preview, {{0, 0}, {1, 1}}, {255, 255, 255, 255});
            // The exact picture covers the lighter square, so dashes mark its left and right edges
            // instead.
            if (wide) {
                const gui::Stroke dashes{1, {70, 70, 70, 70}};
                const std::array<gui::Vec2, 2> left{square.min, gui::Vec2{square.min.x, square.max.y}};
                const std::array<gui::Vec2, 2> right{gui::Vec2{square.max.x, square.min.y}, square.max};
                inner.dashed_line(left, dashes, 6, 4);
                inner.dashed_line(right, dashes, 6, 4);
            }
        } else {
            paint_mesh(inner, painted.quads);
        }
    }
    Picks picks = picks_of(painted.quads);
    session.pictures = std::move(painted.pictures);
    painter.rect_stroke(preview, 0, {1, {110, 110, 110, 255}}, gui::StrokeSide::Outside);

    Pointer p;
    p.hovered = response.hovered;
    p.hover = pointer;
    // A click is reported once the button is up, with the pointer where it was let go.
    p.interact = response.interact_pointer ? response.interact_pointer : input.pointer;
    p.origin = response.press_origin;
    p.clicked = response.clicked;
    p.drag_started = response.drag_started;
    p.dragged = response.dragged;
    p.drag_stopped = response.drag_stopped;
    p.middle = input.buttons[static_cast<std::size_t>(gui::Button::Middle)];
    p.any_down = context.any_button_down();
    p.alt = input.modifiers.alt;
    p.shift = input.modifiers.shift;
    p.space = input.key_down(gui::Key::Space);
    outlines(painter, session, view, picks, p);
    gestures(screens, session, view, picks, p);
    session.picks = std::move(picks);
}

}  // namespace zvk_studio::screens
