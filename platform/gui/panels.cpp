/*
 * Lays out panels by letting each one cut a strip from the context's free area and write back the
 * rest, so the order of calls decides the layout. The four side functions share one routine, which
 * fits the kept size to the room, opens a bare ImGui window for the content and then handles the
 * dragged edge inside that window. A drag changes the rectangle before the free area is written
 * back, so panels called later in the same frame already meet the moved edge.
 */
#include "gui/panels.hpp"

#include <algorithm>

#include <imgui.h>

#include "gui/context.hpp"
#include "gui/response.hpp"

namespace gui {
namespace {

enum class Side { Left, Right, Top, Bottom };

// How far inside a resizable panel its edge can be taken.
constexpr float edge_band = 6;

// The panel's ImGui window over `rect`, its frame painted, `content` inside.
void panel_window(Context& context, const std::string& id, Rect rect, const Frame& frame, const PanelContent& content,
                  const std::function<void()>& edge) {
    ImGui::SetNextWindowPos(ImVec2(rect.min.x, rect.min.y));
    // ImGui takes a size of 0 as a request to fit the content, so an empty panel is given one
    // point instead.
    ImGui::SetNextWindowSize(ImVec2(std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(frame.margin.x, frame.margin.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    // ImGui's default minimum window size would push a narrow panel past its rectangle.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    // The name is the window's identity: two panels with one id would share a window, and
    // "central" belongs to the central panel.
    const std::string name = "##panel " + id;
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    // Begin has already taken these values. Popping them before the content runs keeps them from
    // windows opened inside it.
    ImGui::PopStyleVar(4);
    {
        // The block ends the painter before the content runs, because ImGui's own widgets need the
        // list's blending switched back.
        Painter painter(ImGui::GetWindowDrawList(), rect, context.recorder());
        if (frame.fill) painter.rect_filled(rect, 0, *frame.fill);
        if (frame.stroke.width > 0) painter.rect_stroke(rect, 0, frame.stroke, StrokeSide::Inside);
    }
    const Rect inner{{rect.min.x + frame.margin.x, rect.min.y + frame.margin.y},
                     {rect.max.x - frame.margin.x, rect.max.y - frame.margin.y}};
    if (content) content(inner);
    // Runs before End, so that the edge belongs to this panel's window.
    if (edge) edge();
    ImGui::End();
}

// A panel against one side of the free area, `size` across, resized by
// dragging its inner edge.
Rect side_panel(Context& context, Side side, const std::string& id, float default_size, float min_size,
                bool resizable, const Frame& frame, const PanelContent& content) {
    const Rect area = context.free_area();
    const bool across = side == Side::Left || side == Side::Right;
    const float room = std::max(across ? area.width() : area.height(), 0.0f);
    // A reference into the context: the size fitted or dragged here is the one later frames start
    // from.
    float& size = context.panel_size(id, default_size);
    // std::clamp needs its bounds in order, even when the room is below the minimum. A minimum of
    // 96 in a room of 680 gives 96 to 680; in a room of 50 it gives 50 to 96.
    size = std::clamp(size, std::min(min_size, room), std::max(min_size, room));
    const auto rect_of = [&](float s) {
        switch (side) {
            case Side::Left: return Rect{area.min, {area.min.x + s, area.max.y}};
            case Side::Right: return Rect{{area.max.x - s, area.min.y}, area.max};
            case Side::Top: return Rect{area.min, {area.max.x, area.min.y + s}};
            case Side::Bottom: return Rect{{area.min.x, area.max.y - s}, area.max};
        }
        return area;
    };
    Rect rect = rect_of(size);
    const auto edge = [&] {
        if (!resizable) return;
        // For a left panel from x = 0 to 320 the band is x = 314 to 320.
        Rect band = rect;
        switch (side) {
            case Side::Left: band.min.x = rect.max.x - edge_band; break;
            case Side::Right: band.max.x = rect.min.x + edge_band; break;
            case Side::Top: band.min.y = rect.max.y - edge_band; break;
            case Side::Bottom: band.max.y = rect.min.y + edge_band; break;
        }
        // ImGui clips a window's items inside half its padding: the edge
        // lies in the other half.
        ImGui::PushClipRect(ImVec2(rect.min.x, rect.min.y), ImVec2(rect.max.x, rect.max.y), false);
        const Response r = interact(context, "##edge", band);
        ImGui::PopClipRect();
        if (r.hovered || r.dragged) ImGui::SetMouseCursor(across ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
        // The size at the press is kept under its own key because the move is measured from the
        // press, not from the last frame. From 320, moves of 10 and then 20 give 330 and 340;
        // added to the current size they would give 350.
        float& start = context.panel_size(id + "##start", size);
        if (r.drag_started) start = size;
        if (r.dragged && r.press_origin && r.interact_pointer) {
            const float moved = across ? r.interact_pointer->x - r.press_origin->x
                                       : r.interact_pointer->y - r.press_origin->y;
            // Right and bottom panels grow against the axis: a right panel of 340 dragged by -20
            // becomes 360.
            const bool grows = side == Side::Left || side == Side::Top;
            size = std::clamp(start + (grows ? moved : -moved), std::min(min_size, room), std::max(min_size, room));
            rect = rect_of(size);
        }
    };
    panel_window(context, id, rect, frame, content, edge);
    // Reads `rect` only after the window is done, since the edge may have changed it.
    Rect rest = area;
    switch (side) {
        case Side::Left: rest.min.x = rect.max.x; break;
        case Side::Right: rest.max.x = rect.min.x; break;
        case Side::Top: rest.min.y = rect.max.y; break;
        case Side::Bottom: rest.max.y = rect.min.y; break;
    }
    context.set_free_area(rest);
    return rect;
}

}  // namespace

Rect left_panel(Context& context, const SidePanel& panel, const PanelContent& content) {
    return side_panel(context, Side::Left, panel.id, panel.default_width, panel.min_width, panel.resizable,
                      panel.frame, content);
}

Rect right_panel(Context& context, const SidePanel& panel, const PanelContent& content) {
    return side_panel(context, Side::Right, panel.id, panel.default_width, panel.min_width, panel.resizable,
                      panel.frame, content);
}

Rect top_panel(Context& context, const BandPanel& panel, const PanelContent& content) {
    return side_panel(context, Side::Top, panel.id, panel.height, panel.min_height, panel.resizable, panel.frame,
                      content);
}

Rect bottom_panel(Context& context, const BandPanel& panel, const PanelContent& content) {
    return side_panel(context, Side::Bottom, panel.id, panel.height, panel.min_height, panel.resizable,
                      panel.frame, content);
}

Rect central_panel(Context& context, const Frame& frame, const PanelContent& content) {
    const Rect rect = context.free_area();
    panel_window(context, "central", rect, frame, content, nullptr);
    // Leaves an empty area at the far corner, so a side panel called after this one finds no room.
    context.set_free_area({rect.max, rect.max});
    return rect;
}

}  // namespace gui
