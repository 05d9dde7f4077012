/*
 * Hands out seats to gamepads and turns a seated pad into menu flags or a match input. `poll`
 * drains the layer's events into the known pads, the seats and the button bits waiting per pad.
 * `menu_words` and `state` then find the seat's pad and read its sticks and held buttons straight
 * from the layer, so `poll` belongs before them. A seat is an index into a list, so it can name
 * another pad after a disconnect. Without a layer `poll` does nothing and the seat queries give
 * empty results.
 */
#include "zvk_game/gamepad/gamepads.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

namespace zvk_game::gamepad {

namespace {

constexpr Button all_buttons[] = {
    Button::South,        Button::East,          Button::North,       Button::West,       Button::C,
    Button::Z,            Button::LeftShoulder,  Button::RightShoulder, Button::LeftTrigger, Button::RightTrigger,
    Button::Select,       Button::Start,         Button::Mode,        Button::LeftStick,  Button::RightStick,
    Button::DpadUp,       Button::DpadDown,      Button::DpadLeft,    Button::DpadRight,
};

// A direction turns on past 0.6 and, once on, stays on until back within 0.4.
bool latch(bool on, float past) { return on ? past > 0.4f : past > 0.6f; }

}  // namespace

// West and RightTrigger share 0x8000, so the word cannot tell them apart, and East sets two bits,
// 0x10000 and 0x20000. A button that maps to 0 leaves the word alone, yet pressing it still takes
// a seat.
std::uint32_t pad_bits(Button button) {
    switch (button) {
        case Button::South: return 0x1000;
        case Button::East: return 0x30000;
        case Button::North: return 0x4000;
        case Button::West: return 0x8000;
        case Button::RightTrigger: return 0x8000;
        case Button::LeftShoulder: return 0x40000;
        case Button::RightShoulder: return 0x80000;
        case Button::LeftTrigger: return 0x400000;
        case Button::DpadUp: return 0x2;
        case Button::DpadDown: return 0x4;
        case Button::DpadLeft: return 0x10;
        case Button::DpadRight: return 0x20;
        default: return 0;
    }
}

Gamepads Gamepads::create() { return with_layer(open_sdl()); }

Gamepads Gamepads::with_layer(zvk_core::Result<std::unique_ptr<Layer>, std::string> layer) {
    Gamepads pads;
    if (!layer) {
        fmt::print(stderr, "gamepads: {}\n", layer.error());
        return pads;
    }
    pads.layer_ = std::move(*layer);
    std::size_t n = 0;
    for (const PadInfo& pad : pads.layer_->pads()) {
        fmt::print(stderr, "gamepad {}: {}\n", ++n, pad.name);
        pads.known_.push_back(pad.id);
    }
    return pads;
}

// Needs a layer. It also works for a pad that has just gone, because the layer keeps its info; a
// pad the layer does not know is shown by its id.
std::string Gamepads::pad_name(PadId pad) {
    const std::optional<PadInfo> info = layer_->info(pad);
    return info ? info->name : fmt::format("{}", pad);
}

void Gamepads::poll() {
    if (!layer_) return;
    while (std::optional<Event> event = layer_->next_event()) {
        const PadId pad = event->pad;
        const bool known = std::find(known_.begin(), known_.end(), pad) != known_.end();
        switch (event->kind) {
            case EventKind::Connected:
                if (!known) {
                    known_.push_back(pad);
                    fmt::print(stderr, "gamepad {} connected: {}\n", known_.size(), pad_name(pad));
                }
                break;
            case EventKind::Disconnected:
                fmt::print(stderr, "gamepad disconnected: {}\n", pad_name(pad));
                std::erase(known_, pad);
                // Erasing closes the gap: with seats {2, 1}, losing pad 2 makes pad 1 seat 0.
                std::erase(seats_, pad);
                presses_.erase(pad);
                break;
            case EventKind::Pressed: {
                button_pressed = true;
                // Bits are or-ed in, so several presses between two reads of `state` are kept
                // together.
                presses_[pad] |= pad_bits(event->button);
                const bool seated = std::find(seats_.begin(), seats_.end(), pad) != seats_.end();
                if (!seated && known) {
                    seats_.push_back(pad);
                    fmt::print(stderr, "gamepad {} is player {}\n", pad_name(pad), seats_.size());
                }
                break;
            }
            default: break;
        }
    }
}

bool Gamepads::seated_and_connected(std::size_t seat) {
    if (!layer_ || seat >= seats_.size()) return false;
    const std::optional<PadInfo> info = layer_->info(seats_[seat]);
    return info && info->connected;
}

MenuWords Gamepads::menu_words(std::size_t seat) {
    if (!seated_and_connected(seat)) return {};
    const PadId pad = seats_[seat];
    const float x = layer_->axis(pad, Axis::LeftX), y = layer_->axis(pad, Axis::LeftY);
    Latch& l = seat == 0 ? first_latch_ : other_latch_;
    // Each direction tests the stick's travel its own way: at y = -0.61 `up` sees -0.61 and goes
    // off, while `down` sees 0.61 and comes on.
    l.up = latch(l.up, y);
    l.down = latch(l.down, -y);
    l.left = latch(l.left, -x);
    l.right = latch(l.right, x);
    const auto held = [&](Button b) { return layer_->held(pad, b); };
    return {
        held(Button::DpadUp) || l.up,   held(Button::DpadDown) || l.down, held(Button::DpadLeft) || l.left,
        held(Button::DpadRight) || l.right, held(Button::South), held(Button::North),
        held(Button::West), held(Button::East), held(Button::Start),
        held(Button::Select),
    };
}

std::optional<MatchInput> Gamepads::state(std::size_t seat) {
    if (!seated_and_connected(seat)) return std::nullopt;
    const PadId pad = seats_[seat];
    MatchInput input;
    // Waiting presses are merged with what is held now, so a tap that began and ended between two
    // reads still shows up once. Erasing them keeps the next read from repeating it.
    if (const auto it = presses_.find(pad); it != presses_.end()) {
        input.buttons = it->second;
        presses_.erase(it);
    }
    for (Button b : all_buttons)
        if (layer_->held(pad, b)) input.buttons |= pad_bits(b);
    input.axes = {layer_->axis(pad, Axis::LeftX), layer_->axis(pad, Axis::LeftY), layer_->axis(pad, Axis::RightX),
                  layer_->axis(pad, Axis::RightY)};
    return input;
}

}  // namespace zvk_game::gamepad
