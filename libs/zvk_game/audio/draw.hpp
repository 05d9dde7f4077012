#pragma once
// The sound draw: a number in 0..1 for a sound id and a counter, the same
// for the director's frames, the match sounds' ticks and the cutscene cues.

#include <cstdint>

namespace zvk_game::audio {

inline float sound_draw(std::uint64_t n, std::uint64_t counter) {
    const std::uint64_t x = ((n << 32) ^ counter) * 0x9E3779B97F4A7C15ull;
    return static_cast<float>(x >> 40) * 0x1p-24f;
}

}  // namespace zvk_game::audio
