#pragma once
// The front end's one pool of particles, shared by every emitter of every
// layer, and the host's random numbers they are spawned with.

#include <array>
#include <cstdint>

namespace zvk_vrell::particles {

struct Particle {
    bool live = false;
    std::uint64_t emitter = 0;  // object index
    std::array<float, 2> pos{};
    std::array<float, 2> vel{};  // units per second
    std::int32_t life = 0;       // frames left
    std::int32_t fade = 0;       // frames before death at which fading starts
    float angle = 0.0f;
    float spin = 0.0f;  // radians per second
    float size = 0.0f;
};

inline constexpr std::size_t kPoolSize = 128;
using Pool = std::array<Particle, kPoolSize>;

// One step of the host's random state (the scripts' `rand` too): 0..32767.
inline std::uint32_t next_random(std::uint32_t& state) {
    state = ((state * 214013u + 2531011u) >> 16) & 0x7FFF;
    return state;
}

}  // namespace zvk_vrell::particles
