#pragma once
// The side and up axes of a look direction, shared by the eye placement
// and the framing.

#include "zvk_game/arena/scene_math.hpp"

namespace zvk_game::matchcam {

struct Axes {
    scene_math::Vec3 side;
    scene_math::Vec3 up;
};

// side = world up x d, up = d x side, each normalised with its fallback.
inline Axes axes(scene_math::Vec3 d) {
    const scene_math::Vec3 side = scene_math::normalize_or({d.z, 0, -d.x}, {1, 0, 0});
    return {side, scene_math::normalize_or(scene_math::cross(d, side), {0, 1, 0})};
}

}  // namespace zvk_game::matchcam
