/*
 * Tests the path from SDL codes through key ids and bindings to the pad. Most tests feed Controls
 * some input, call tick and then read the pad's held buttons and axes. Tables cover taps, holds,
 * group marks and bad slots; separate tests cover timed presses, gamepad rounding and bindings
 * loaded from a file. Many cases use the built-in list, so a change to
 * zvk_vrell::keys::default_table can alter what they should expect.
 */
#include "zvk_game/play/controls.hpp"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "testing/key_bindings_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_vrell/keys.hpp"

namespace zvk_game::controls {
namespace {

// value() throws for a key without an id, so a wrong key in a test fails there instead of passing
// as some number.
std::uint32_t id(SDL_Scancode code) { return key_id(code).value(); }

TEST(KeyId, OldGameNumbersForThe84KeysAndNoneForTheRest) {
    const std::vector<std::pair<SDL_Scancode, std::uint32_t>> rows = {
        {SDL_SCANCODE_ESCAPE, 43}, {SDL_SCANCODE_1, 44},   {SDL_SCANCODE_Q, 58},        {SDL_SCANCODE_A, 72},
        {SDL_SCANCODE_SPACE, 99},  {SDL_SCANCODE_KP_5, 118}, {SDL_SCANCODE_KP_ENTER, 198}, {SDL_SCANCODE_UP, 242},
        {SDL_SCANCODE_DELETE, 253}, {SDL_SCANCODE_RETURN, 70}, {SDL_SCANCODE_DOWN, 250}, {SDL_SCANCODE_KP_7, 113},
    };
    for (const auto& [code, expected] : rows) EXPECT_EQ(key_id(code), expected) << SDL_GetScancodeName(code);

    // Walks every SDL scancode and collects the ids in a set. A failed insert means that two keys
    // share an id, and the final size catches a row lost from or added to the table.
    std::set<std::uint32_t> ids;
    for (int c = 0; c < SDL_NUM_SCANCODES; ++c) {
        // The ISO key beside Enter is the same W3C "Backslash" as the US one.
        if (c == SDL_SCANCODE_NONUSHASH) continue;
        if (const auto i = key_id(static_cast<SDL_Scancode>(c))) {
            EXPECT_TRUE(ids.insert(*i).second) << c;
        }
    }
    EXPECT_EQ(ids.size(), 84u);
    EXPECT_EQ(key_id(SDL_SCANCODE_NONUSHASH), key_id(SDL_SCANCODE_BACKSLASH));
    for (SDL_Scancode c : {SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_F1, SDL_SCANCODE_F12,
                           SDL_SCANCODE_AUDIOPLAY, SDL_SCANCODE_VOLUMEUP, SDL_SCANCODE_LGUI, SDL_SCANCODE_APPLICATION,
                           SDL_SCANCODE_NONUSBACKSLASH, SDL_SCANCODE_KP_EQUALS, SDL_SCANCODE_AC_BACK})
        EXPECT_EQ(key_id(c), std::nullopt) << SDL_GetScancodeName(c);
    EXPECT_EQ(mouse_id(SDL_BUTTON_LEFT), 11u);
    EXPECT_EQ(mouse_id(SDL_BUTTON_RIGHT), 12u);
    EXPECT_EQ(mouse_id(SDL_BUTTON_MIDDLE), 13u);
    EXPECT_EQ(mouse_id(SDL_BUTTON_X1), std::nullopt);
}

// One call of Controls::set, with an id that is already translated.
struct KeyEvent {
    std::uint32_t id;
    bool down;
};
// The events in before are applied in order ahead of the tick, so a press and its release in one
// list make a tap. The expectations describe the pad just after that tick.
struct Tick {
    std::vector<KeyEvent> before;
    std::set<int> held;  // button slots 12..22 held after the tick
    double axis0 = 0;
};
// Without bindings a case runs on the built-in list. The ticks share one Controls, so a later tick
// sees the keys that earlier ones left held.
struct TickCase {
    std::string name;
    std::optional<std::vector<std::uint32_t>> bindings;
    std::vector<Tick> ticks;
};

// The pad's held array starts at slot 12, so index 0 is reported as 12 and index 10 as 22.
std::set<int> held_slots(const zvk_sim::human::Pad& pad) {
    std::set<int> out;
    for (int j = 0; j < 11; ++j)
        if (pad.held[j]) out.insert(12 + j);
    return out;
}

TEST(Controls, TicksTable) {
    const std::uint32_t e = id(SDL_SCANCODE_E), j = id(SDL_SCANCODE_J), k = id(SDL_SCANCODE_K);
    const std::uint32_t kp5 = id(SDL_SCANCODE_KP_5), kp6 = id(SDL_SCANCODE_KP_6);
    const std::uint32_t up = id(SDL_SCANCODE_UP), down = id(SDL_SCANCODE_DOWN);
    const std::uint32_t mark = 0xF0F0F0F0, end = 0xFFFFFFFF;
    // The tap row expects slot 12 in the first tick only, though the key is already up by then;
    // the held row keeps it until the release. Rows with their own bindings use E, which the row
    // "unbound key" shows to press no button by default, so a press can come only from the words
    // given. Slot 23 is the first one out of range.
    const std::vector<TickCase> cases = {
        {"tap between ticks", {}, {{{{kp5, true}, {kp5, false}}, {12}}, {{}, {}}, {{}, {}}}},
        {"held then released", {}, {{{{j, true}}, {12}}, {{}, {12}}, {{}, {12}}, {{{j, false}}, {}}}},
        {"arrow up", {}, {{{{up, true}}, {}, -1.0}, {{{up, false}}, {}, 0.0}}},
        {"arrow down", {}, {{{{down, true}}, {}, 1.0}}},
        {"K shoots", {}, {{{{k, true}}, {16, 17}}}},
        {"Numpad6 shoots", {}, {{{{kp6, true}}, {16, 17}}}},
        {"right mouse button shoots", {}, {{{{kMouseRight, true}}, {16, 17}}}},
        {"left mouse button is Action", {}, {{{{kMouseLeft, true}}, {12}}}},
        {"unbound key", {}, {{{{e, true}}, {}}}},
        {"third group ignored", std::vector<std::uint32_t>{mark, mark, e << 16 | 12}, {{{{e, true}}, {}}}},
        {"second group counts", std::vector<std::uint32_t>{mark, e << 16 | 12, mark}, {{{{e, true}}, {12}}}},
        {"slot 23 skipped", std::vector<std::uint32_t>{e << 16 | 23, e << 16 | 0xFFFF}, {{{{e, true}}, {}}}},
        {"end mark ends the list", std::vector<std::uint32_t>{end, e << 16 | 12}, {{{{e, true}}, {}}}},
    };
    for (const TickCase& c : cases) {
        Controls controls = c.bindings ? Controls::bound(*c.bindings) : Controls{};
        for (std::size_t t = 0; t < c.ticks.size(); ++t) {
            for (const KeyEvent& ev : c.ticks[t].before) controls.set(ev.id, ev.down);
            controls.tick();
            EXPECT_EQ(held_slots(controls.pad), c.ticks[t].held) << c.name << ", tick " << t;
            // The arrows move axis 0 to -1 or 1, and letting go brings it back to 0. The tolerance
            // leaves room for the step from 16-bit slots to a fraction.
            EXPECT_NEAR(controls.pad.axes[0], c.ticks[t].axis0, 1e-4) << c.name << ", tick " << t;
        }
    }
}

TEST(Controls, TimedPressesCountTicksAndAZeroCountIsDropped) {
    const std::uint32_t kp5 = id(SDL_SCANCODE_KP_5);
    Controls c;
    // The numpad 5 entry goes from 2 to 1 to 0 and is seen in two ticks. The entry that starts at
    // 0 must go in the first tick; counting it down would wrap to 4294967295.
    c.timed = {{kp5, 2}, {id(SDL_SCANCODE_KP_4), 0}};
    std::vector<std::set<int>> seen;
    for (int t = 0; t < 3; ++t) {
        c.tick();
        seen.push_back(held_slots(c.pad));
    }
    EXPECT_EQ(seen, (std::vector<std::set<int>>{{12}, {12}, {}}));
    EXPECT_TRUE(c.timed.empty());
}

// Builds the expected pad with the same update that Controls uses, so the comparison tests the
// slot values and the mask, not the pad's own arithmetic.
zvk_sim::human::Pad pad_from(std::array<std::uint16_t, 23> slots, std::uint32_t mask) {
    zvk_sim::human::Pad p;
    p.update(slots, mask);
    return p;
}

TEST(Controls, GamepadAxesRoundAndClampAndButtonsSetTheirSlots) {
    struct Case {
        std::array<float, 4> axes;
        std::uint32_t buttons;
        std::array<std::uint16_t, 23> slots;
    };
    const float nan = std::nanf("");
    std::array<std::uint16_t, 23> half{}, full{}, wild{};
    // In half, 32767 + 16383.5 = 49150.5 rounds up to 49151. In full, bits 12 and 15 fill their
    // slots while bits 23 and 31 lie past the last slot and vanish. In wild, 7 clamps to 1 and
    // -1e30 to -1, giving 65534 in slots 3 and 6, and the two NaN axes read as the centre, 32767.
    half[0] = 32767, half[3] = 49151, half[6] = 32767, half[9] = 32767;
    full[0] = 65534, full[3] = 32767, full[6] = 0, full[9] = 32767, full[12] = 65535, full[15] = 65535;
    wild[0] = 32767, wild[3] = 65534, wild[6] = 65534, wild[9] = 32767;
    const std::vector<Case> cases = {
        {{0.5f, 0, 0, 0}, 0, half},
        {{0, -1, 0, 1}, 1u << 12 | 1u << 15 | 1u << 23 | 1u << 31, full},
        {{7.0f, nan, nan, -1e30f}, 0, wild},
    };
    for (const Case& c : cases) {
        Controls controls;
        controls.gamepad = gamepad::MatchInput{c.axes, c.buttons};
        controls.tick();
        const zvk_sim::human::Pad expected = pad_from(c.slots, kAllSlots);
        // Exact equality is right here: both pads come from the same integer slots through the
        // same function.
        EXPECT_EQ(controls.pad.axes, expected.axes) << c.axes[0];
        EXPECT_EQ(controls.pad.held, expected.held) << c.axes[0];
    }
    // The gamepad's axes overwrite what keys put in the analog slots.
    Controls c;
    c.gamepad = gamepad::MatchInput{};
    c.set(id(SDL_SCANCODE_UP), true);
    c.tick();
    EXPECT_NEAR(c.pad.axes[0], -1.0, 1e-4);  // the up slot 1 still counts
}

TEST(Controls, KeyBindingsFileRebindsAction) {
    zvk_testing::TempDir dir;
    std::vector<std::uint32_t> words(zvk_vrell::keys::default_table.begin(), zvk_vrell::keys::default_table.end());
    const std::uint32_t e = id(SDL_SCANCODE_E), kp5 = id(SDL_SCANCODE_KP_5);
    // Replaces one word of the built-in list, so slot 12 moves from numpad 5 to E; the checks
    // below expect the old key to stop working as well as the new one to start.
    words[8] = e << 16 | 12;
    std::vector<std::uint8_t> foreign = zvk_testing::key_bindings_file(words);
    // The content is that of the good file but for the first byte, so only the header can cause
    // the rejection.
    foreign[0] = 2;
    struct Case {
        std::string name;
        std::filesystem::path path;
        bool rebound;
    };
    const std::vector<Case> cases = {
        {"rebound", dir.write("good", zvk_testing::key_bindings_file(words)), true},
        {"missing", dir.path() / "missing", false},
        {"four bytes", dir.write("short", zvk_testing::key_bindings_file({})), false},
        {"foreign header", dir.write("foreign", foreign), false},
    };
    // A file that can't be used must leave the built-in list in force, so for those rows numpad 5
    // still presses slot 12 and E does not.
    for (const Case& c : cases) {
        const zvk_vrell::keys::Keys keys = zvk_vrell::keys::Keys::with_file(c.path);
        for (const auto& [key, action] : {std::pair{e, c.rebound}, std::pair{kp5, !c.rebound}}) {
            // A new Controls for each key keeps the first key's press from showing up in the
            // second check.
            Controls controls = Controls::bound(keys.entries);
            controls.set(key, true);
            controls.tick();
            EXPECT_EQ(controls.pad.held[0], action) << c.name << ", key " << key;
        }
    }
}

}  // namespace
}  // namespace zvk_game::controls
