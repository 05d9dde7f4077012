// The gamepad layer over SDL's game-controller API.
#include <algorithm>
#include <cmath>
#include <deque>

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include "zvk_game/gamepad/layer.hpp"

namespace zvk_game::gamepad {

namespace {

// Every joystick and game-controller event; the window loops leave this
// range queued, and this layer takes nothing else.
constexpr Uint32 first_pad_event = SDL_JOYAXISMOTION;
// SDL numbers its touch events from SDL_FINGERDOWN, right after the joystick and controller block,
// so one less is the end of that block.
constexpr Uint32 last_pad_event = SDL_FINGERDOWN - 1;

// SDL reports triggers as axes; a trigger counts as a button from half travel.
constexpr float trigger_press = 0.5f;

// SDL names the face buttons by Xbox letters, ours by position: A is South, B East, X West and Y
// North. Buttons without a counterpart, such as paddles, give nothing and are reported as `Other`
// by `translate`.
std::optional<Button> button_from_sdl(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return Button::South;
        case SDL_CONTROLLER_BUTTON_B: return Button::East;
        case SDL_CONTROLLER_BUTTON_X: return Button::West;
        case SDL_CONTROLLER_BUTTON_Y: return Button::North;
        case SDL_CONTROLLER_BUTTON_BACK: return Button::Select;
        case SDL_CONTROLLER_BUTTON_GUIDE: return Button::Mode;
        case SDL_CONTROLLER_BUTTON_START: return Button::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return Button::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return Button::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return Button::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Button::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return Button::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Button::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Button::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Button::DpadRight;
        default: return std::nullopt;
    }
}

// The inverse of `button_from_sdl`; the two must be changed together, or events and `held` would
// disagree. Triggers, C and Z have no SDL button and give nothing.
std::optional<SDL_GameControllerButton> button_to_sdl(Button b) {
    switch (b) {
        case Button::South: return SDL_CONTROLLER_BUTTON_A;
        case Button::East: return SDL_CONTROLLER_BUTTON_B;
        case Button::West: return SDL_CONTROLLER_BUTTON_X;
        case Button::North: return SDL_CONTROLLER_BUTTON_Y;
        case Button::Select: return SDL_CONTROLLER_BUTTON_BACK;
        case Button::Mode: return SDL_CONTROLLER_BUTTON_GUIDE;
        case Button::Start: return SDL_CONTROLLER_BUTTON_START;
        case Button::LeftStick: return SDL_CONTROLLER_BUTTON_LEFTSTICK;
        case Button::RightStick: return SDL_CONTROLLER_BUTTON_RIGHTSTICK;
        case Button::LeftShoulder: return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
        case Button::RightShoulder: return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
        case Button::DpadUp: return SDL_CONTROLLER_BUTTON_DPAD_UP;
        case Button::DpadDown: return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
        case Button::DpadLeft: return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
        case Button::DpadRight: return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
        default: return std::nullopt;
    }
}

std::optional<Axis> axis_from_sdl(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: return Axis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY: return Axis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX: return Axis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY: return Axis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return Axis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return Axis::RightTrigger;
        default: return std::nullopt;
    }
}

SDL_GameControllerAxis axis_to_sdl(Axis a) {
    switch (a) {
        case Axis::LeftX: return SDL_CONTROLLER_AXIS_LEFTX;
        case Axis::LeftY: return SDL_CONTROLLER_AXIS_LEFTY;
        case Axis::RightX: return SDL_CONTROLLER_AXIS_RIGHTX;
        case Axis::RightY: return SDL_CONTROLLER_AXIS_RIGHTY;
        case Axis::LeftTrigger: return SDL_CONTROLLER_AXIS_TRIGGERLEFT;
        case Axis::RightTrigger: return SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    }
    // Reached just for a value outside the enum; the switch has no default, so compilers can warn
    // when an axis is added without a case.
    return SDL_CONTROLLER_AXIS_INVALID;
}

// SDL's stick y grows downwards, ours upwards.
float axis_value(Axis axis, Sint16 raw) {
    // The raw range is lopsided: -32768 / 32767 falls slightly below -1, and the clamp brings it
    // back.
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    return axis == Axis::LeftY || axis == Axis::RightY ? -v : v;
}

const char* type_text(SDL_GameControllerType type) {
    switch (type) {
        case SDL_CONTROLLER_TYPE_XBOX360: return "xbox360";
        case SDL_CONTROLLER_TYPE_XBOXONE: return "xboxone";
        case SDL_CONTROLLER_TYPE_PS3: return "ps3";
        case SDL_CONTROLLER_TYPE_PS4: return "ps4";
        case SDL_CONTROLLER_TYPE_PS5: return "ps5";
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO: return "switch pro";
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return "joycon";
        case SDL_CONTROLLER_TYPE_VIRTUAL: return "virtual";
        case SDL_CONTROLLER_TYPE_AMAZON_LUNA: return "luna";
        case SDL_CONTROLLER_TYPE_GOOGLE_STADIA: return "stadia";
        case SDL_CONTROLLER_TYPE_NVIDIA_SHIELD: return "shield";
        default: return "generic mapping";
    }
}

Event event(PadId pad, EventKind kind) {
    Event e;
    e.pad = pad;
    e.kind = kind;
    return e;
}

// SDL reports 0 for a vendor or product id it does not know.
std::optional<std::uint16_t> nonzero(Uint16 id) { return id ? std::optional<std::uint16_t>(id) : std::nullopt; }

// Owns the open controllers and one reference to SDL's game-controller subsystem, which must be
// initialised before this is built. Events go from SDL's queue through `take` and `translate` into
// `pending_`, and `next_event` hands them out one by one. Buttons and sticks are read from SDL on
// request, while trigger presses are tracked here from axis events.
class SdlLayer final : public Layer {
public:
    // Opens what is attached already, so `pads` is complete before the first event is read. SDL
    // also queues an added event for such devices; `open` then refuses them, and no second
    // `Connected` appears.
    SdlLayer() {
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) open(i);
    }
    ~SdlLayer() override {
        // Controllers have to be closed before the subsystem goes down. A null pointer marks one
        // that was closed when its pad was removed.
        for (Pad& pad : pads_)
            if (pad.controller) SDL_GameControllerClose(pad.controller);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    SdlLayer(const SdlLayer&) = delete;
    SdlLayer& operator=(const SdlLayer&) = delete;

    std::vector<PadInfo> pads() override {
        std::vector<PadInfo> out;
        for (const Pad& pad : pads_)
            if (pad.controller) out.push_back(pad.info);
        return out;
    }

    // Searches from the newest entry, so that if an id occurs twice the latest opening answers.
    // Closed pads are found too.
    std::optional<PadInfo> info(PadId id) override {
        for (auto it = pads_.rbegin(); it != pads_.rend(); ++it)
            if (it->info.id == id) return it->info;
        return std::nullopt;
    }

    std::optional<Event> next_event() override {
        // One pump per drain, after what was queued already, so that a pad
        // that keeps sending cannot hold the caller in its loop.
        if (pending_.empty()) take();
        // Pumping lets SDL read the devices, which queues new events and refreshes the state
        // behind `held` and `axis`.
        if (pending_.empty() && !pumped_) {
            SDL_PumpEvents();
            pumped_ = true;
            take();
        }
        if (pending_.empty()) {
            // The empty answer ends the drain and allows the next one to pump again. A caller that
            // stops before it gets this answer would find no fresh input until the queue runs out.
            pumped_ = false;
            return std::nullopt;
        }
        Event e = std::move(pending_.front());
        pending_.pop_front();
        return e;
    }

    // False for a pad that is unknown or gone. Triggers are answered from the flags `translate`
    // keeps, since SDL has no button for them, so they change as events are taken.
    bool held(PadId id, Button button) override {
        Pad* pad = connected(id);
        if (!pad) return false;
        if (button == Button::LeftTrigger) return pad->left_trigger;
        if (button == Button::RightTrigger) return pad->right_trigger;
        const std::optional<SDL_GameControllerButton> b = button_to_sdl(button);
        return b && SDL_GameControllerGetButton(pad->controller, *b) != 0;
    }

    // A pad that is unknown or gone reads as 0, a stick at rest.
    float axis(PadId id, Axis a) override {
        Pad* pad = connected(id);
        if (!pad) return 0;
        return axis_value(a, SDL_GameControllerGetAxis(pad->controller, axis_to_sdl(a)));
    }

private:
    struct Pad {
        PadInfo info;
        // Null once the pad is removed. The struct does not close it on destruction, so entries
        // can move about when the vector grows.
        SDL_GameController* controller = nullptr;
        bool left_trigger = false, right_trigger = false;
    };

    // Finds open pads, passing over closed entries. The pointer goes into `pads_`, so it must not
    // be kept across `open`, which may reallocate the vector.
    Pad* connected(PadId id) {
        for (Pad& pad : pads_)
            if (pad.controller && pad.info.id == id) return &pad;
        return nullptr;
    }

    // Opens the device at `index` unless it is open already or not a game
    // controller; true when it was opened now.
    bool open(int index) {
        if (!SDL_IsGameController(index)) return false;
        // A device index shifts as devices come and go, while the instance id stays with one
        // connection, so the id is what is compared.
        if (connected(SDL_JoystickGetDeviceInstanceID(index))) return false;
        SDL_GameController* c = SDL_GameControllerOpen(index);
        if (!c) return false;
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(c);
        Pad pad;
        pad.controller = c;
        pad.info.id = SDL_JoystickInstanceID(joystick);
        const char* os_name = SDL_JoystickName(joystick);
        pad.info.os_name = os_name ? os_name : "";
        if (char* mapping = SDL_GameControllerMapping(c)) {
            // "GUID,name,bindings..."
            const std::string text = mapping;
            // SDL allocates the string and the caller frees it; the copy above has to come first.
            SDL_free(mapping);
            const std::size_t a = text.find(',');
            const std::size_t b = a == std::string::npos ? a : text.find(',', a + 1);
            // Takes what lies between the first two commas. In "03ab,My Pad,a:b0" they are at 4
            // and 11, so substr(5, 6) gives "My Pad". With fewer than two commas `mapping` stays
            // empty.
            if (b != std::string::npos) pad.info.mapping = text.substr(a + 1, b - a - 1);
        }
        const char* name = SDL_GameControllerName(c);
        pad.info.name = name ? name : pad.info.os_name;
        pad.info.vendor = nonzero(SDL_GameControllerGetVendor(c));
        pad.info.product = nonzero(SDL_GameControllerGetProduct(c));
        pad.info.layout = type_text(SDL_GameControllerGetType(c));
        pad.info.connected = true;
        pads_.push_back(std::move(pad));
        return true;
    }

    // Takes queued pad events until one yields an event of ours.
    void take() {
        SDL_Event e;
        // One SDL event may give none, one or two of ours, hence the loop: ignored events are
        // passed over until something is pending or the queue has no pad events left.
        while (pending_.empty() && SDL_PeepEvents(&e, 1, SDL_GETEVENT, first_pad_event, last_pad_event) == 1)
            translate(e);
    }

    // Appends to `pending_` what one SDL event means to the game, and updates `pads_` and the
    // trigger flags along the way.
    void translate(const SDL_Event& e) {
        switch (e.type) {
            case SDL_CONTROLLERDEVICEADDED:
                // For an added device `which` is a device index; in the other events here it is an
                // instance id. `back()` is the right pad because `open` returns true just after
                // appending it.
                if (open(e.cdevice.which)) pending_.push_back(event(pads_.back().info.id, EventKind::Connected));
                return;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (Pad* pad = connected(e.cdevice.which)) {
                    SDL_GameControllerClose(pad->controller);
                    // Clearing the pointer takes the pad out of `pads`, `held` and `axis` and
                    // keeps the destructor from closing it twice, while its info stays for `info`.
                    pad->controller = nullptr;
                    pad->info.connected = false;
                    pending_.push_back(event(pad->info.id, EventKind::Disconnected));
                }
                return;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                // Drops events of pads that are not open, such as any still queued behind a
                // removal.
                if (!connected(e.cbutton.which)) return;
                const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
                Event out = event(e.cbutton.which, EventKind::Other);
                if (const std::optional<Button> b = button_from_sdl(e.cbutton.button)) {
                    out.kind = down ? EventKind::Pressed : EventKind::Released;
                    out.button = *b;
                } else {
                    out.other = fmt::format("button {} {}", e.cbutton.button, down ? "pressed" : "released");
                }
                pending_.push_back(std::move(out));
                return;
            }
            case SDL_CONTROLLERAXISMOTION: {
                Pad* pad = connected(e.caxis.which);
                const std::optional<Axis> a = axis_from_sdl(e.caxis.axis);
                if (!pad || !a) return;
                Event out = event(e.caxis.which, EventKind::AxisMoved);
                out.axis = *a;
                out.value = axis_value(*a, e.caxis.value);
                // The motion goes out before the press or release it causes, so a trigger pull can
                // yield two events in that order.
                pending_.push_back(out);
                if (*a == Axis::LeftTrigger || *a == Axis::RightTrigger) {
                    bool& state = *a == Axis::LeftTrigger ? pad->left_trigger : pad->right_trigger;
                    // 0.5 lies between raw values 16383 (0.49998) and 16384 (0.50002), so 16384 is
                    // the first that counts as pressed.
                    const bool now = out.value >= trigger_press;
                    // Just a crossing makes an event: readings of 0.6 and then 0.7 give one press,
                    // and the release comes with the first value below 0.5.
                    if (now != state) {
                        state = now;
                        Event press = event(out.pad, now ? EventKind::Pressed : EventKind::Released);
                        press.button = *a == Axis::LeftTrigger ? Button::LeftTrigger : Button::RightTrigger;
                        pending_.push_back(press);
                    }
                }
                return;
            }
            case SDL_CONTROLLERDEVICEREMAPPED:
                if (connected(e.cdevice.which)) {
                    Event out = event(e.cdevice.which, EventKind::Other);
                    out.other = "remapped";
                    pending_.push_back(std::move(out));
                }
                return;
            default:
                // Joystick-level events repeat what the controller events
                // say; touchpad and sensor events are not read.
                return;
        }
    }

    std::vector<Pad> pads_;  // in the order they were opened; closed ones stay for their names
    // Translated events not yet handed out, oldest first.
    std::deque<Event> pending_;
    // True from the pump until the drain it belongs to has ended.
    bool pumped_ = false;
};

}  // namespace

zvk_core::Result<std::unique_ptr<Layer>, std::string> open_sdl() {
    // Pads are read whichever window has the focus, or with none at all.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // On failure no layer is built, so nothing is left to shut down; on success the layer's
    // destructor gives back the reference taken here.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return tl::make_unexpected(std::string(SDL_GetError()));
    return std::unique_ptr<Layer>(std::make_unique<SdlLayer>());
}

}  // namespace zvk_game::gamepad
