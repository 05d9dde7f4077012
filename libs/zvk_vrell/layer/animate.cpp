// Animated-sprite programs: one instruction word per step, all state in the
// object's slots so that the scripts can read and move it.
#include <bit>

#include "zvk_vrell/layer/layer.hpp"

namespace zvk_vrell::layer {

namespace {

// Bounds one call, since a label and a jump with no wait between them would otherwise never
// return.
constexpr std::uint32_t kInstructionsPerCall = 65536;
constexpr std::int32_t kFrameMs = 41;

// h * pi / 180 with single-precision constants, multiplied in double.
double degrees(std::uint32_t h) {
    // The low 16 bits count as signed: 0xFFA6 is -90 and gives about -1.5708.
    return static_cast<double>(static_cast<std::int16_t>(h)) * static_cast<double>(3.1415927f) *
           static_cast<double>(0.0055555557f);
}

void add_f32(Object& o, std::uint16_t slot, std::int8_t b) {
    o.set_slot_f32(slot, o.slot_f32(slot) + static_cast<float>(b) * 0.01f);
}

}  // namespace

void animate(Object& o) {
    const std::int16_t delay = static_cast<std::int16_t>(o.slot(0xD4));
    // A delay of 100 goes to 59, then 18, and the third call runs on. Values from 0x8000 up are
    // negative here and do not wait.
    if (delay >= 1) {
        o.set_slot(0xD4, static_cast<std::uint16_t>(delay - kFrameMs));
        if (delay > kFrameMs) return;
        o.set_slot(0xD4, 0);
    }
    // The program counter lives in slot 0xD0; only the loop and the jumps
    // move it, so it is written back once when the call ends.
    std::uint32_t next = o.slot(0xD0);
    const auto finish = [&] { o.set_slot(0xD0, next); };
    for (std::uint32_t run = 0; run < kInstructionsPerCall; ++run) {
        const std::uint32_t pc = next;
        // Past the end the counter is stored unchanged, so later calls stop here too until
        // something moves it.
        if (pc >= o.program.size()) return finish();
        const std::uint32_t w = o.program[pc];
        next = pc + 1;
        const std::uint32_t op = w >> 24;
        const std::uint32_t b = (w >> 16) & 0xFF;
        const std::int8_t sb = static_cast<std::int8_t>(b);
        // The operand's low byte is `b` and its high byte lies below it in the word: 0x14A6FF00
        // has h = 0xFFA6.
        const std::uint32_t h = ((w >> 8) & 0xFF) * 256 + b;
        const auto label = [&] { return static_cast<std::uint16_t>(0xD8 + 4 * b); };
        switch (op) {
            case 0:
                // Stays on the stop word, so each later call stops again.
                next = pc;
                return finish();
            case 1: o.set_slot(0xC8, b); break;
            case 2:
                // The counter is already past this word, so the program resumes behind the wait.
                o.set_slot(0xD4, h);
                return finish();
            case 3: o.set_slot(label(), pc + 1); break;
            case 4: next = o.slot(label()); break;
            // The count is tested at the loop's end, so the body runs n + 1 times. There is one
            // count and one return slot, so an inner loop overwrites the outer one's.
            case 5: {
                const std::uint32_t n = b == 255 ? (o.slot(0xC4) - o.slot(0xC8)) & 0xFF : b;
                o.set_slot(0xEC, n);
                o.set_slot(0xE8, pc + 1);
                break;
            }
            case 6: {
                const std::uint32_t c = o.slot(0xEC) & 0xFF;
                if (c != 0) {
                    o.set_slot(0xEC, c - 1);
                    next = o.slot(0xE8);
                }
                break;
            }
            // 32-bit words wrap rather than overflow.
            case 7: o.set_slot(0x100, o.slot(0x100) + static_cast<std::uint32_t>(static_cast<std::int32_t>(sb))); break;
            case 8: o.set_slot(0x104, o.slot(0x104) + static_cast<std::uint32_t>(static_cast<std::int32_t>(sb))); break;
            case 9: {
                // With 10 frames, 3 - 5 wraps to 254 and becomes 0, while 3 + 20 stops at 9. Sums
                // from 128 up count as negative, so 100 + 30 gives 0 even with 200 frames.
                std::uint32_t f = ((o.slot(0xC8) & 0xFF) + b) & 0xFF;
                const std::uint32_t frames = o.slot(0xC4);
                if (f >= 128) {
                    f = 0;
                } else if (static_cast<std::int32_t>(f) >= static_cast<std::int32_t>(frames)) {
                    f = o.slots.has(0xC4) ? ((frames & 0xFF) - 1) & 0xFF : 255;
                }
                o.set_slot(0xC8, f);
                break;
            }
            case 10: o.set_slot(0xF2, (o.slot(0xF2) + h) & 0xFFFF); break;
            case 11: o.set_slot(0xF4, (o.slot(0xF4) + h) & 0xFFFF); break;
            case 12: o.set_slot(0x100, h); break;
            case 13: o.set_slot(0x104, h); break;
            case 14: o.set_slot(0xF6, h); break;
            case 15: o.set_slot(0xF8, h); break;
            case 16: o.set_slot_f32(0x108, static_cast<float>(sb) * 0.01f); break;
            case 17: o.set_slot_f32(0x10C, static_cast<float>(sb) * 0.01f); break;
            case 18: add_f32(o, 0x108, sb); break;
            case 19: add_f32(o, 0x10C, sb); break;
            case 20: o.set_slot_f32(0x110, static_cast<float>(degrees(h))); break;
            case 21: {
                // At most one turn is taken off or added: 6.2 plus 10 degrees is 6.3745 and ends
                // near 0.0913.
                const double sum = static_cast<double>(o.slot_f32(0x110)) + degrees(h);
                float angle = static_cast<float>(sum);
                if (sum > 6.283185720443725) angle -= 6.2831855f;
                if (angle < 0.0f) angle += 6.2831855f;
                o.set_slot_f32(0x110, angle);
                break;
            }
            default: break;
        }
    }
    // The cap was reached; the next call goes on from the saved counter.
    finish();
}

}  // namespace zvk_vrell::layer
