#pragma once
// The front end's two pads: the live game writes each pad's 16 input words
// before a front-end frame, and `Pads::step` turns their new presses into
// posted button changes. Main thread only.

#include <array>
#include <cstdint>
#include <vector>

namespace zvk_vrell::pad {

using Input = std::array<std::uint16_t, 16>;

// The mask bit each of input words 0 to 9 feeds: up, down, left, right,
// accept, two unnamed, back, then two more.
inline constexpr std::array<std::uint32_t, 10> kWordBits = {0x10, 0x20, 0x40, 0x80, 0x01,
                                                            0x04, 0x08, 0x02, 0x200, 0x100};
inline constexpr std::uint32_t kAccept = 0x01, kBack = 0x02;

struct Buttons {
    std::array<std::uint8_t, 16> held{};
    std::array<std::uint8_t, 16> pressed{};  // in the update the word went non-zero
    // Words 10 and 11 are not read.
    void update(const Input& input);
};

struct Posted {
    enum : std::uint8_t { Mask = 0, Accept = 1, Back = 2 };
    std::uint8_t kind = Mask;
    std::uint8_t port = 0;
    std::uint32_t value = 0;  // 1 released, 2 pressed
    std::uint32_t mask = 0;   // `Mask` only
    bool operator==(const Posted&) const = default;
};

struct Port {
    std::uint8_t port = 0;
    std::uint32_t last_mask = 0;
};

struct Pads {
    std::array<Buttons, 2> buttons{};
    std::array<Port, 2> ports{Port{0, 0}, Port{1, 0}};
    std::array<Input, 2> input{};
    std::uint32_t gate_count = 0;  // pad reads made while the gate was closed

    // Pad 0's changes, then pad 1's. A closed gate (anything but 1) hides
    // one whole step's presses and is open again after it.
    std::vector<Posted> step(std::uint8_t& gate);
};

}  // namespace zvk_vrell::pad
