/*
 * Turns two pads' input words into posted presses and releases. Each step first updates both pads'
 * buttons, then builds a mask of the new presses and compares it with the mask of the step before.
 */
#include "zvk_vrell/pad.hpp"

namespace zvk_vrell::pad {

void Buttons::update(const Input& input) {
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (i == 10 || i == 11) continue;
        const bool down = input[i] != 0;
        // Must read held before the next line overwrites it, or no press would be seen.
        pressed[i] = down && held[i] == 0 ? 1 : 0;
        held[i] = down ? 1 : 0;
    }
}

std::vector<Posted> Pads::step(std::uint8_t& gate) {
    buttons[0].update(input[0]);
    buttons[1].update(input[1]);
    std::vector<Posted> out;
    for (std::size_t p = 0; p < 2; ++p) {
        std::uint32_t mask = 0;
        if (gate == 1) {
            for (std::size_t i = 0; i < kWordBits.size(); ++i)
                if (buttons[p].pressed[i] != 0) mask |= kWordBits[i];
        } else if (++gate_count >= 2) {
            // Both pads count, so the second one reopens the gate after each has kept an empty
            // mask.
            gate_count = 0;
            gate = 1;
        }
        Port& port = ports[p];
        // A press is in the mask for one step only, so a button still held shows up as released in
        // the next.
        const std::uint32_t changed = mask ^ port.last_mask;
        port.last_mask = mask;
        // Releases up to the first press; what changed above it waits.
        std::uint32_t press = 0, released = 0;
        for (std::uint32_t bit = 1; bit <= 0x8000 && press == 0; bit <<= 1) {
            if ((changed & bit) == 0) continue;
            if ((mask & bit) != 0) {
                press = bit;
            } else {
                released |= bit;
            }
        }
        if (released == 0 && press == 0) continue;
        if (released != 0) out.push_back({Posted::Mask, port.port, 1, released});
        if (press != 0) out.push_back({Posted::Mask, port.port, 2, press});
        const std::uint32_t both = released | press;
        if ((both & kAccept) != 0) {
            out.push_back({Posted::Accept, port.port, (press & kAccept) != 0 ? 2u : 1u, 0});
        } else if ((both & kBack) != 0) {
            out.push_back({Posted::Back, port.port, (press & kBack) != 0 ? 2u : 1u, 0});
        }
    }
    return out;
}

}  // namespace zvk_vrell::pad
