#pragma once
// One camera view, the unit in which every match camera hands its picture
// to the arena.

#include <string>

#include "zvk_game/arena/scene_math.hpp"

namespace zvk_game::matchcam {

using scene_math::Vec3;

struct View {
    Vec3 eye;
    Vec3 dir{0, 0, 1};
    Vec3 up{0, 1, 0};
    float fov = 70;

    // t = 0 gives b, t = 1 gives a; up is not renormalised.
    static View blend(const View& a, const View& b, float t);
};

// Turns unit `from` toward unit `to` by the fraction t of the arc; `to`
// when the result cannot be normalised.
Vec3 slerp(Vec3 from, Vec3 to, float t);

// "Vec3(x, y, z)", each number in its shortest single-precision form.
std::string debug(Vec3 v);

}  // namespace zvk_game::matchcam
