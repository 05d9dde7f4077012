#pragma once
// Which bones the playing clips animate, by kind, and which bones need a base
// value from the pose because the lowest layer animating them does not
// replace. Bit b is bit b % 32 of word b / 32.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zvk_anim::pose {

using Bits = std::vector<std::uint32_t>;

struct Masks {
    Bits rotated;
    Bits translated;
    Bits scaled;
    Bits animated;
    Bits seed_rotations;
    Bits seed_translations;
    Bits seed_scales;
    std::optional<std::array<float, 6>> bounds;  // absent when nothing plays
};

inline bool has_bit(const Bits& bits, std::size_t b) {
    return b / 32 < bits.size() && ((bits[b / 32] >> (b % 32)) & 1) != 0;
}

}  // namespace zvk_anim::pose
