/*
 * Mixes camera views, turns one direction toward another along the arc between them, and prints
 * vectors.
 */
#include "zvk_game/matchcam/view.hpp"

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"

namespace zvk_game::matchcam {

namespace sm = scene_math;

View View::blend(const View& a, const View& b, float t) {
    const float u = 1.0f - t;
    View v;
    v.eye = b.eye * u + a.eye * t;
    v.up = b.up * u + a.up * t;
    v.fov = b.fov + (a.fov - b.fov) * t;
    // Opposite directions cancel at t = 0.5; a's direction then stands in.
    v.dir = sm::normalize_or(b.dir * u + a.dir * t, a.dir);
    return v;
}

Vec3 slerp(Vec3 from, Vec3 to, float t) {
    // Finds the full rotation once, then applies the fraction t of it, counted from no rotation.
    const sm::Quat arc = sm::from_rotation_arc(from, to);
    const sm::Quat q = sm::slerp(sm::Quat{}, arc, t);
    return sm::normalize_or(sm::rotate(q, from), to);
}

std::string debug(Vec3 v) {
    return fmt::format("Vec3({}, {}, {})", zvk_core::debug(v.x), zvk_core::debug(v.y), zvk_core::debug(v.z));
}

}  // namespace zvk_game::matchcam
