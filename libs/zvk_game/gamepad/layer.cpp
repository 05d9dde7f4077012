/*
 * Puts buttons, axes and events into words for printing. `describe` picks the wording by event
 * kind and reads just the fields that kind fills, taking button and axis names from the two `name`
 * tables.
 */
#include "zvk_game/gamepad/layer.hpp"

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"

namespace zvk_game::gamepad {

const char* name(Button button) {
    // Indexed by the enum's value, so the order must match `Button`; a new button needs its name
    // at the same place.
    static constexpr const char* names[] = {
        "South",  "East",   "North", "West",      "C",          "Z",      "LeftShoulder", "RightShoulder",
        "LeftTrigger", "RightTrigger", "Select", "Start", "Mode", "LeftStick", "RightStick", "DpadUp",
        "DpadDown", "DpadLeft", "DpadRight",
    };
    return names[static_cast<std::size_t>(button)];
}

const char* name(Axis axis) {
    static constexpr const char* names[] = {"LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"};
    return names[static_cast<std::size_t>(axis)];
}

std::string describe(const Event& event) {
    switch (event.kind) {
        case EventKind::Pressed: return fmt::format("pressed {}", name(event.button));
        case EventKind::Released: return fmt::format("released {}", name(event.button));
        case EventKind::AxisMoved: return fmt::format("axis {} {}", name(event.axis), zvk_core::fixed(event.value, 2));
        case EventKind::Connected: return "connected";
        case EventKind::Disconnected: return "disconnected";
        case EventKind::Other: break;
    }
    // Reached for `Other`, whose text the layer wrote itself.
    return event.other;
}

}  // namespace zvk_game::gamepad
