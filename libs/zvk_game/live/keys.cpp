/*
 * Translates between key names, SDL scancodes and the front end's menu words, and turns the text
 * of --keys into a time-sorted schedule. Scheduled names go through key_by_name, which knows a
 * short list of its own; code_name goes the other way, from a scancode to a W3C name, with a
 * separate table. The functions share no state beyond these constant tables.
 */
#include "zvk_game/live/keys.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "zvk_core/parse_float.hpp"
#include "zvk_core/text.hpp"

namespace zvk_game::live {

namespace {

struct Named {
    std::string_view name;
    KeyCode key;
};

// The spellings that --keys accepts, in lower case for reading only, since the lookup ignores
// case. There is no entry for P, so a schedule cannot press menu word 8.
constexpr Named kKeyNames[] = {
    {"up", SDL_SCANCODE_UP},         {"down", SDL_SCANCODE_DOWN},     {"left", SDL_SCANCODE_LEFT},
    {"right", SDL_SCANCODE_RIGHT},   {"enter", SDL_SCANCODE_RETURN},  {"space", SDL_SCANCODE_SPACE},
    {"tab", SDL_SCANCODE_TAB},       {"esc", SDL_SCANCODE_ESCAPE},    {"escape", SDL_SCANCODE_ESCAPE},
    {"backspace", SDL_SCANCODE_BACKSPACE}, {"f12", SDL_SCANCODE_F12}, {"a", SDL_SCANCODE_A},
    {"d", SDL_SCANCODE_D},           {"h", SDL_SCANCODE_H},           {"j", SDL_SCANCODE_J},
    {"k", SDL_SCANCODE_K},           {"s", SDL_SCANCODE_S},           {"u", SDL_SCANCODE_U},
    {"w", SDL_SCANCODE_W},
};

// Only the keys that code_name cannot compute from a run of scancodes; letters, digits, F1 to F12
// and the numpad digits are handled there.
constexpr Named kCodeNames[] = {
    {"Enter", SDL_SCANCODE_RETURN},      {"Escape", SDL_SCANCODE_ESCAPE},
    {"Backspace", SDL_SCANCODE_BACKSPACE}, {"Tab", SDL_SCANCODE_TAB},
    {"Space", SDL_SCANCODE_SPACE},       {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},      {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET}, {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"Semicolon", SDL_SCANCODE_SEMICOLON}, {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},   {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},     {"Slash", SDL_SCANCODE_SLASH},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK}, {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK}, {"Pause", SDL_SCANCODE_PAUSE},
    {"Insert", SDL_SCANCODE_INSERT},     {"Home", SDL_SCANCODE_HOME},
    {"PageUp", SDL_SCANCODE_PAGEUP},     {"Delete", SDL_SCANCODE_DELETE},
    {"End", SDL_SCANCODE_END},           {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"ArrowRight", SDL_SCANCODE_RIGHT},  {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowDown", SDL_SCANCODE_DOWN},    {"ArrowUp", SDL_SCANCODE_UP},
    {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR}, {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY}, {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS}, {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD}, {"ContextMenu", SDL_SCANCODE_APPLICATION},
    {"ControlLeft", SDL_SCANCODE_LCTRL}, {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    {"AltLeft", SDL_SCANCODE_LALT},      {"MetaLeft", SDL_SCANCODE_LGUI},
    {"ControlRight", SDL_SCANCODE_RCTRL}, {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"AltRight", SDL_SCANCODE_RALT},     {"MetaRight", SDL_SCANCODE_RGUI},
};

// The IEEE total order of doubles as signed integers.
std::int64_t total_order_key(double value) {
    const auto bits = std::bit_cast<std::int64_t>(value);
    // Negative doubles grow in magnitude as their bits grow, so the 63 bits below the sign are
    // flipped to reverse them. For example, -0.0 has only the sign bit set and becomes -1, just
    // below the 0 of +0.0. A positive NaN stays above infinity.
    return bits < 0 ? bits ^ INT64_MAX : bits;
}

}  // namespace

// The first bad piece ends the parse with its error, and the keys gathered before it are dropped.
// Within a piece the time is checked before the name.
zvk_core::Result<std::vector<ScheduledKey>, std::string> parse_keys(std::string_view text) {
    std::vector<ScheduledKey> keys;
    while (true) {
        const std::size_t comma = text.find(',');
        // With no comma left, npos makes substr take the whole rest. A trailing comma leaves an
        // empty rest, which is skipped as a blank piece before the loop ends.
        const std::string_view piece = zvk_core::trim_white_space(text.substr(0, comma));
        if (!piece.empty()) {
            // Only the first colon splits, so 1:2:up has the time 1 and the unknown key 2:up.
            const std::size_t colon = piece.find(':');
            if (colon == std::string_view::npos) return tl::unexpected(fmt::format("--keys: {} is not SECS:KEY", piece));
            const std::string_view time = zvk_core::trim_white_space(piece.substr(0, colon));
            const std::string_view name = zvk_core::trim_white_space(piece.substr(colon + 1));
            const std::optional<double> seconds = zvk_core::parse_f64(time);
            if (!seconds) return tl::unexpected(fmt::format("--keys: bad time {}", time));
            const std::optional<KeyCode> key = key_by_name(name);
            if (!key) return tl::unexpected(fmt::format("--keys: unknown key {}", name));
            keys.push_back({*seconds, *key});
        }
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // Comparing the doubles directly would break the strict weak ordering that the sort requires
    // once a NaN is present. The sort is stable so that 1:a,1:d presses A before D.
    std::stable_sort(keys.begin(), keys.end(), [](const ScheduledKey& a, const ScheduledKey& b) {
        return total_order_key(a.seconds) < total_order_key(b.seconds);
    });
    return keys;
}

std::optional<KeyCode> key_by_name(std::string_view name) {
    for (const Named& n : kKeyNames)
        if (zvk_core::eq_ignore_ascii_case(n.name, name)) return n.key;
    return std::nullopt;
}

// Several keys may share a word, as both Enter keys do; a key without one gives none, not a
// default word.
std::optional<std::size_t> word(KeyCode key) {
    switch (key) {
        case SDL_SCANCODE_UP: return kWordUp;
        case SDL_SCANCODE_DOWN: return kWordDown;
        case SDL_SCANCODE_LEFT: return kWordLeft;
        case SDL_SCANCODE_RIGHT: return kWordRight;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return kWordAccept;
        case SDL_SCANCODE_TAB: return 5;
        case SDL_SCANCODE_SPACE: return 6;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_BACKSPACE: return kWordBack;
        case SDL_SCANCODE_P: return 8;
        default: return std::nullopt;
    }
}

std::string code_name(KeyCode key) {
    // SDL numbers the letters in alphabetical order without gaps, so P lies 15 after A and gives
    // KeyP.
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z)
        return fmt::format("Key{}", static_cast<char>('A' + (key - SDL_SCANCODE_A)));
    // Zero follows 9 in the scancodes, as on the keyboard's top row, so it needs its own line; the
    // numpad digits are laid out the same way.
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_9) return fmt::format("Digit{}", 1 + (key - SDL_SCANCODE_1));
    if (key == SDL_SCANCODE_0) return "Digit0";
    // F13 and up are not contiguous with F12 and fall through to the Unidentified form.
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F12) return fmt::format("F{}", 1 + (key - SDL_SCANCODE_F1));
    if (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_9) return fmt::format("Numpad{}", 1 + (key - SDL_SCANCODE_KP_1));
    if (key == SDL_SCANCODE_KP_0) return "Numpad0";
    for (const Named& n : kCodeNames)
        if (n.key == key) return std::string(n.name);
    return fmt::format("Unidentified({})", static_cast<int>(key));
}

}  // namespace zvk_game::live
