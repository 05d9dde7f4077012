#pragma once
// Player seats taken by gamepads in the order their players first press a
// button, with menu words and match input per seat. Main thread only; all
// state changes happen in `poll`, `menu_words` and `state`.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_game/gamepad/layer.hpp"

namespace zvk_game::gamepad {

// The sticks (a0 left x, a1 left y, a2 right x, a3 right y; y up) and the
// pad-bit word of one seat, for the human player's pad.
struct MatchInput {
    std::array<float, 4> axes{};
    std::uint32_t buttons = 0;
    bool operator==(const MatchInput&) const = default;
};

// The pad bits of a button (0 for buttons the match does not read).
std::uint32_t pad_bits(Button button);

// up, down, left, right, south, north, west, east, start, select
using MenuWords = std::array<bool, 10>;

class Gamepads {
public:
    // Opens SDL's layer; see `with_layer`.
    static Gamepads create();
    // Prints "gamepads: {}" for an error and then works without pads,
    // otherwise "gamepad {n}: {name}" for each pad connected now.
    static Gamepads with_layer(zvk_core::Result<std::unique_ptr<Layer>, std::string> layer);

    void poll();
    MenuWords menu_words(std::size_t seat);
    // Consumes the seat's presses.
    std::optional<MatchInput> state(std::size_t seat);

    // Raised by every button press a poll drains; the owner lowers it.
    bool button_pressed = false;

    const std::vector<PadId>& seats() const { return seats_; }

private:
    struct Latch {
        bool up = false, down = false, left = false, right = false;
    };

    std::string pad_name(PadId pad);
    bool seated_and_connected(std::size_t seat);

    std::unique_ptr<Layer> layer_;
    std::vector<PadId> known_;
    std::vector<PadId> seats_;
    std::map<PadId, std::uint32_t> presses_;
    Latch first_latch_;   // seat 0
    Latch other_latch_;   // every other seat
};

// The pads tool: lists the pads, then prints their events for `seconds`
// (at most what the clock can hold). `diagnose_with` runs it on a given layer.
void diagnose(double seconds);
void diagnose_with(zvk_core::Result<std::unique_ptr<Layer>, std::string> layer, double seconds);

// When a wait of `seconds` from now ends; the clock's end for a wait too
// long for it (or infinite).
std::chrono::steady_clock::time_point diagnose_deadline(double seconds);

// The pads command's wait: the command line's time when above 0, else 10 s.
double diagnose_seconds(double time);

// "{name} (os name \"…\", vendor Some(045e), product …, layout …, mapped …)"
std::string description(const PadInfo& pad);

}  // namespace zvk_game::gamepad
