#pragma once
// The live game's keys: the physical key codes (SDL's scancodes, which are
// the USB usages that the W3C UI Events `code` names stand for), the
// front end's menu words they press, and the scripted presses of --keys.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SDL2/SDL_scancode.h>

#include "zvk_core/result.hpp"

namespace zvk_game::live {

using KeyCode = SDL_Scancode;

// Menu words of controller 0.
inline constexpr std::size_t kWordUp = 0, kWordDown = 1, kWordLeft = 2, kWordRight = 3, kWordAccept = 4,
                             kWordBack = 7;

struct ScheduledKey {
    double seconds = 0;
    KeyCode key = SDL_SCANCODE_UNKNOWN;
    bool operator==(const ScheduledKey&) const = default;
};

// "SECS:KEY" pieces split at commas, blank pieces skipped, sorted by time
// in the IEEE total order with equal times kept in their order. Errors:
// "--keys: {piece} is not SECS:KEY", "--keys: bad time {time}",
// "--keys: unknown key {name}".
zvk_core::Result<std::vector<ScheduledKey>, std::string> parse_keys(std::string_view text);

// The names --keys takes, ASCII case ignored.
std::optional<KeyCode> key_by_name(std::string_view name);

// The menu word a key presses: arrows 0-3, Enter 4, Tab 5, Space 6,
// Escape and Backspace 7, P 8.
std::optional<std::size_t> word(KeyCode key);

// The key's W3C `code` name ("ArrowUp", "KeyA", "Numpad5"), or
// "Unidentified({scancode})" for a key that has none here.
std::string code_name(KeyCode key);

}  // namespace zvk_game::live
