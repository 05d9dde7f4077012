/*
 * Turns ImGui's state for a rectangle into a Response for this frame. sense_area registers the
 * rectangle with ImGui, asks ButtonBehavior for hover and hold, and passes the hold to
 * track_press; interact does the same and also logs the area. track_press keeps a record for a
 * press under its ImGui id in the context, so origin, start time and drag state carry over from
 * frame to frame until the button is released.
 */
#include "gui/response.hpp"

#include <cmath>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/context.hpp"
#include "gui/item_log.hpp"

namespace gui {

Response interact(Context& context, std::string_view id, Rect rect, bool enabled) {
    Response out = sense_area(context, id, rect, enabled);
    log_item(context, {ItemKind::Area, std::string(id), {}, rect, enabled});
    return out;
}

Response sense_area(Context& context, std::string_view id_text, Rect rect, bool enabled) {
    Response out;
    out.rect = rect;
    out.enabled = enabled;
    const ImGuiID id = ImGui::GetID(id_text.data(), id_text.data() + id_text.size());
    const ImRect box(ImVec2(rect.min.x, rect.min.y), ImVec2(rect.max.x, rect.max.y));
    if (!ImGui::ItemAdd(box, id)) return out;
    const ImGuiIO& io = ImGui::GetIO();
    if (!enabled) {
        // Hover texts show on disabled areas too.
        out.hovered = ImGui::IsMouseHoveringRect(box.Min, box.Max) && ImGui::IsWindowHovered();
        // An area disabled in the middle of a press loses its record, so that press ends with
        // neither `clicked` nor `drag_stopped`.
        context.presses().erase(id);
        return out;
    }
    bool hovered = false, held = false;
    ImGui::ButtonBehavior(box, id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
    out.hovered = hovered;
    track_press(context, id, held, out);
    // Both the right button's press and its release must fall inside the box. No record is kept
    // for it, so distance and time play no part.
    if (hovered && io.MouseReleased[1] && box.Contains(io.MouseClickedPos[1])) out.secondary_clicked = true;
    return out;
}

void track_press(Context& context, unsigned id, bool held, Response& out) {
    const ImGuiIO& io = ImGui::GetIO();
    auto& presses = context.presses();
    const double now = context.input().time;
    const int frame = ImGui::GetFrameCount();
    const Vec2 pointer{io.MousePos.x, io.MousePos.y};
    auto press = presses.find(id);
    // A press whose item was not drawn last frame ended unseen (the item
    // was hidden meanwhile): it is no click when the item comes back.
    if (press != presses.end() && press->second.frame != frame - 1 && press->second.frame != frame) {
        presses.erase(press);
        press = presses.end();
    }
    if (press == presses.end() && held && io.MouseDown[0]) {
        const Vec2 origin{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
        press = presses.emplace(id, Context::Press{origin, now, false, frame}).first;
    }
    if (press == presses.end()) return;
    Context::Press& p = press->second;
    p.frame = frame;
    out.press_origin = p.origin;
    // From here the mouse button decides, not `held`, which matters just for starting the record.
    if (io.MouseDown[0]) {
        out.interact_pointer = pointer;
        const float moved = std::hypot(pointer.x - p.origin.x, pointer.y - p.origin.y);
        // With the origin at (100, 100), a pointer at (104, 100) has moved 4 and stays a press,
        // while (107, 100) has moved 7 and starts the drag. `dragging` is not reset, so moving
        // back does not turn the drag into a click.
        if (!p.dragging && (moved >= drag_distance || now - p.time >= drag_hold)) {
            p.dragging = true;
            out.drag_started = true;
        }
        if (p.dragging) {
            out.dragged = true;
            out.drag_delta = {io.MouseDelta.x, io.MouseDelta.y};
        }
        return;
    }
    if (p.dragging) {
        out.drag_stopped = true;
    } else {
        out.clicked = true;
    }
    presses.erase(press);
}

}  // namespace gui
