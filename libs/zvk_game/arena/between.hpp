#pragma once
// The arena's interpolation between two ticks, shared by the frame and the
// effect actors.

#include "zvk_game/arena/arena.hpp"
#include "zvk_game/fx/vec.hpp"

namespace zvk_game::arena {

inline zvk_game::fx::Vec3 to_float(const Vec3d& v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

inline Vec3d lerp(const Vec3d& a, const Vec3d& b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

}  // namespace zvk_game::arena
