/*
 * Turns SDL key and mouse events into pad slots, one tick at a time. Events are translated by
 * key_id or mouse_id and recorded through Controls::set; Controls::tick then looks up every active
 * id in the binding list, lays the gamepad over the result and passes the slots to the pad. The
 * held set lasts until release, while the pressed set lasts for one tick, so a tap shorter than a
 * tick still counts.
 */
#include "zvk_game/play/controls.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <SDL2/SDL_mouse.h>

#include "zvk_vrell/keys.hpp"

namespace zvk_game::controls {

namespace {

struct KeyRow {
    SDL_Scancode code;
    std::uint16_t scan;  // set 1, 0x80 added for E0 keys
};

// An E0 key is its plain twin plus 0x80: Enter is 0x1C and the numpad's Enter 0x9C. Apart from the
// shared 0x2B, scan values must stay distinct, or two keys would get one id.
constexpr KeyRow key_rows[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    // The W3C "Backslash" is both the US key and the ISO key beside Enter.
    {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
};

constexpr std::uint32_t kGroupMark = 0xF0F0F0F0;
constexpr std::uint32_t kEnd = 0xFFFFFFFF;
// Must agree with kAllSlots, whose 23 set bits stand for slots 0 to 22.
constexpr std::size_t kSlots = 23;

// Centre 32767; the axis clamped to -1..1 first (NaN reads as centred),
// the result rounded half away from zero and kept within 0..65535.
std::uint16_t analog(float centre_offset_sign, float axis) {
    // NaN is caught first because clamp would let it through, and converting NaN to an integer is
    // undefined.
    const float a = std::isnan(axis) ? 0.0f : std::clamp(axis, -1.0f, 1.0f);
    // With sign 1 an axis of 0.5 gives 49150.5, rounded to 49151. Full deflection gives 0 or
    // 65534, so 65535 comes only from keys and buttons.
    const float v = std::round(32767.0f + centre_offset_sign * 32767.0f * a);
    return static_cast<std::uint16_t>(std::clamp(v, 0.0f, 65535.0f));
}

}  // namespace

// Searches the table in order and adds 42 to the scan value: Escape is 1 + 42 = 43, the up arrow
// 200 + 42 = 242.
std::optional<std::uint32_t> key_id(SDL_Scancode code) {
    for (const KeyRow& row : key_rows)
        if (row.code == code) return row.scan + 42u;
    return std::nullopt;
}

std::optional<std::uint32_t> mouse_id(std::uint8_t sdl_button) {
    // SDL numbers the middle button 2 and the right one 3, the reverse of the ids' order, so a
    // fixed offset would swap them.
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return kMouseLeft;
        case SDL_BUTTON_RIGHT: return kMouseRight;
        case SDL_BUTTON_MIDDLE: return kMouseMiddle;
        default: return std::nullopt;
    }
}

// Copies the words, so the caller's span may go away afterwards. An empty span still sets bindings
// and so binds nothing; it does not bring back the built-in list.
Controls Controls::bound(std::span<const std::uint32_t> bindings) {
    Controls c;
    c.bindings.emplace(bindings.begin(), bindings.end());
    return c;
}

void Controls::set(std::uint32_t id, bool down) {
    if (down) {
        held.insert(id);
        pressed.insert(id);
    } else {
        // pressed is left alone, so a key that goes down and up between two ticks still acts in
        // the next one.
        held.erase(id);
    }
}

void Controls::tick() {
    // An entry already at 0 is dropped without counting, so a count can
    // never wrap round to hold a key for ages.
    std::vector<std::uint32_t> timed_ids;
    // The id is noted before the count drops, so a count of 2 presses in this tick and the next,
    // and is erased in the second.
    std::erase_if(timed, [&](TimedPress& t) {
        if (t.ticks == 0) return true;
        timed_ids.push_back(t.id);
        return --t.ticks == 0;
    });
    std::set<std::uint32_t> taken;
    // The swap empties pressed, so each press counts in one tick; after that only held keeps the
    // key acting.
    taken.swap(pressed);

    std::array<std::uint16_t, kSlots> slots{};
    const std::span<const std::uint32_t> list =
        bindings ? std::span<const std::uint32_t>(*bindings) : std::span<const std::uint32_t>(zvk_vrell::keys::default_table);
    // Walks the whole list for each id, since one key may fill several slots. Only the first two
    // groups count: a list that starts with a mark has an empty first group, and the second mark
    // ends the search.
    const auto press = [&](std::uint32_t id) {
        int group = 0;
        for (std::uint32_t word : list) {
            if (word == kEnd) break;
            if (word == kGroupMark) {
                if (++group == 2) break;
                continue;
            }
            // The low half is the slot, the high half the id: 60 << 16 | 12 makes key 60 (E) press
            // slot 12. Slots from 23 up are skipped, which keeps the write inside the array.
            const std::uint32_t slot = word & 0xFFFF;
            if (word >> 16 == id && slot < kSlots) slots[slot] = 65535;
        }
    };
    for (std::uint32_t id : held) press(id);
    for (std::uint32_t id : timed_ids) press(id);
    for (std::uint32_t id : taken) press(id);

    std::uint32_t mask = kKeyboardMask;
    if (gamepad) {
        const auto& a = gamepad->axes;
        // Runs after the keys so that the sticks win in these four slots. The sign -1 turns the
        // axis round: a[1] at -1 gives 65534 in slot 0.
        slots[0] = analog(-1.0f, a[1]);
        slots[3] = analog(1.0f, a[0]);
        slots[6] = analog(-1.0f, a[3]);
        slots[9] = analog(1.0f, a[2]);
        // Only bits 0 to 22 are read. Coming after the axes, a set bit 0, 3, 6 or 9 would replace
        // the stick's value with 65535.
        for (std::size_t i = 0; i < kSlots; ++i)
            if ((gamepad->buttons >> i) & 1u) slots[i] = 65535;
        mask = kAllSlots;
    }
    // The slots are rebuilt from zero in each tick, so a released key needs no clearing of its
    // own.
    pad.update(slots, mask);
}

}  // namespace zvk_game::controls
