#pragma once
// The gamepad input layer as the game uses it: pads in the standard layout
// (face buttons, shoulders, triggers as buttons, select, start, mode, stick
// clicks, d-pad) and four stick axes from -1 to 1, y positive up. `open_sdl`
// is the real one; tests drive `Gamepads` through their own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_game::gamepad {

enum class Button : std::uint8_t {
    South, East, North, West, C, Z,
    LeftShoulder, RightShoulder, LeftTrigger, RightTrigger,
    Select, Start, Mode, LeftStick, RightStick,
    DpadUp, DpadDown, DpadLeft, DpadRight,
};

enum class Axis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

const char* name(Button button);
const char* name(Axis axis);

using PadId = std::int32_t;

struct PadInfo {
    PadId id = 0;
    std::string name;  // the mapping's name when there is one, else the system's
    std::string os_name;
    std::optional<std::uint16_t> vendor;
    std::optional<std::uint16_t> product;
    std::string layout;  // where the layout comes from
    std::optional<std::string> mapping;
    bool connected = false;
};

enum class EventKind : std::uint8_t { Pressed, Released, AxisMoved, Connected, Disconnected, Other };

struct Event {
    PadId pad = 0;
    EventKind kind = EventKind::Other;
    Button button = Button::South;  // Pressed, Released
    Axis axis = Axis::LeftX;        // AxisMoved
    float value = 0;                // AxisMoved
    std::string other;              // Other: what the layer saw
};

// One line's worth of an event for the pads tool.
std::string describe(const Event& event);

// Used from one thread. Pads keep their info after they disconnect, so that
// their names can still be printed.
class Layer {
public:
    virtual ~Layer() = default;
    virtual std::vector<PadInfo> pads() = 0;  // connected now, in the layer's order
    virtual std::optional<PadInfo> info(PadId pad) = 0;
    // Draining events keeps `held` and `axis` current.
    virtual std::optional<Event> next_event() = 0;
    virtual bool held(PadId pad, Button button) = 0;
    virtual float axis(PadId pad, Axis axis) = 0;
};

// SDL's game-controller API without video. It takes only joystick and
// game-controller events off SDL's one queue and leaves every other event
// for the window loop. Triggers count as pressed from half travel.
zvk_core::Result<std::unique_ptr<Layer>, std::string> open_sdl();

}  // namespace zvk_game::gamepad
