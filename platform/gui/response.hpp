#pragma once
// What the pointer did to an area this frame. A press becomes a drag once
// the pointer has gone `drag_distance` points from where it went down, or
// has been held `drag_hold` seconds; a release before that is a click.

#include <cstdint>
#include <optional>
#include <string_view>

#include "gui/widget_log.hpp"

namespace gui {

class Context;

inline constexpr float drag_distance = 6.0f;
inline constexpr double drag_hold = 0.8;

struct Response {
    Rect rect{};
    bool enabled = true;
    bool hovered = false;
    bool clicked = false;
    bool secondary_clicked = false;
    bool changed = false;
    bool drag_started = false;
    bool dragged = false;  // this frame, while the drag lasts
    bool drag_stopped = false;
    // Where the press that is under way (or just ended) went down.
    std::optional<Vec2> press_origin{};
    // The pointer while the area is pressed.
    std::optional<Vec2> interact_pointer{};
    // The pointer's movement this frame while dragged.
    Vec2 drag_delta{};
};

// The area `rect` (screen points) of the current ImGui window, under `id`
// in the window's id stack; it takes no room in the layout.
Response interact(Context& context, std::string_view id, Rect rect, bool enabled = true);

// The kit's press rule for an ImGui item `id` that ImGui holds pressed
// while `held`: fills the press origin, the pointer, the drag fields and,
// for a release before the press became a drag, `clicked`.
void track_press(Context& context, unsigned id, bool held, Response& out);

}  // namespace gui
