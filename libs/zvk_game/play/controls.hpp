#pragma once
// The keyboard, the mouse buttons and one gamepad as the human player's
// pad, once per simulation tick. Keys are known by the old game's key ids:
// a key's set-1 scan code (plus 128 for E0-prefixed keys) plus 42; 11, 12
// and 13 are the left, right and middle mouse buttons. Main thread only.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include <SDL2/SDL_scancode.h>

#include "zvk_game/gamepad/gamepads.hpp"
#include "zvk_sim/human.hpp"

namespace zvk_game::controls {

inline constexpr std::uint32_t kMouseLeft = 11;
inline constexpr std::uint32_t kMouseRight = 12;
inline constexpr std::uint32_t kMouseMiddle = 13;

// The id of a physical key (SDL's scancodes are the USB usages that the
// W3C key codes name); none for keys the old game had no id for.
std::optional<std::uint32_t> key_id(SDL_Scancode code);
// SDL_BUTTON_LEFT, _MIDDLE, _RIGHT to 11, 13, 12.
std::optional<std::uint32_t> mouse_id(std::uint8_t sdl_button);

// The slot mask without a gamepad: every slot but the analog 0, 3, 6 and 9,
// which stay 0 and must not read as full deflection.
inline constexpr std::uint32_t kKeyboardMask = 0x7FFDB6;
inline constexpr std::uint32_t kAllSlots = 0x7FFFFF;

struct TimedPress {
    std::uint32_t id = 0;
    std::uint32_t ticks = 0;
};

struct Controls {
    std::vector<TimedPress> timed;
    // Binding words (key id << 16 | slot) in groups split by 0xF0F0F0F0,
    // ended by 0xFFFFFFFF or the list's end; none: the built-in list.
    std::optional<std::vector<std::uint32_t>> bindings;
    // Seat 0's match input, stored by the caller before each tick.
    std::optional<gamepad::MatchInput> gamepad;
    zvk_sim::human::Pad pad;
    std::set<std::uint32_t> held;
    std::set<std::uint32_t> pressed;

    static Controls bound(std::span<const std::uint32_t> bindings);

    void set(std::uint32_t id, bool down);
    // Maps held, timed and newly pressed keys and the gamepad onto the 23
    // slots and updates the pad from them.
    void tick();
};

}  // namespace zvk_game::controls
