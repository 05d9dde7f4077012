/*
 * Puts an object into the state its action ends in, switching on the action's kind. Alpha, colour,
 * position and size copy the target `to` into the object and are over. A timer and a sprite
 * animation keep their progress in the action itself, so a repeat must get the same action back.
 */
#include "zvk_vrell/frontend/finish.hpp"

#include "zvk_core/cast.hpp"

namespace zvk_vrell::frontend {

namespace {

enum : std::uint8_t { Alpha = 0, Colour = 1, Position = 2, Size = 3, Timer = 4, Spline = 5, Animation = 6 };
constexpr std::uint8_t kRelativePuppetPath = 5;

}  // namespace

bool finish(layer::Object& o, layer::Action& a) {
    switch (a.kind) {
        case Alpha: o.colour[3] = a.to[0]; return false;
        case Colour:
            for (int k = 0; k < 3; ++k) o.colour[k] = a.to[k];
            return false;
        case Position:
            for (int k = 0; k < 3; ++k) o.position[k] = a.to[k];
            o.position[3] = 0.0f;
            return false;
        case Size:
            o.width = zvk_core::saturating_cast<std::uint16_t>(a.to[0]);
            o.height = zvk_core::saturating_cast<std::uint16_t>(a.to[1]);
            return false;
        case Timer:
            // Counts runs: 3 becomes 2 and repeats, 1 becomes 0 and ends. A start of 0 becomes -1
            // and never meets 0, so it goes on repeating.
            a.from[0] -= 1.0f;
            return a.from[0] != 0.0f;
        case Spline:
            if (a.options[0] == kRelativePuppetPath) o.set_slot(0x130, 0);
            return false;
        case Animation: {
            // The step is a script's word: negated as a 32-bit value.
            if (a.options[0] != 0) {
                a.params[1] = 0u - a.params[1];
                return true;
            }
            const std::uint32_t frame = static_cast<std::int32_t>(a.params[1]) > 0 ? a.params[0] : 0;
            if (a.options[1] == 0) {
                const std::uint32_t binding = o.slot(0xFF00);
                if (binding == 0) return false;
                a.options[2] = static_cast<std::uint8_t>(binding >> 23);
                // Later ends reuse the stored base; without a binding this stays 0 and the next
                // end looks again.
                a.options[1] = 1;
            }
            if (frame == a.params[2]) return false;
            // Wraps within a byte: base 250 and frame 10 give 4.
            o.set_slot(0xFF0C, (a.options[2] + frame) & 0xFF);
            a.params[2] = frame;
            return false;
        }
        default: return false;
    }
}

}  // namespace zvk_vrell::frontend
