/*
 * Builds, blends and applies unit quaternions in single precision, relying on unit inputs and
 * renormalising only where the formula itself does not keep length one.
 */
#include "zvk_game/arena/scene_math.hpp"

namespace zvk_game::scene_math {

Quat from_axis_angle(Vec3 axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

Quat from_rotation_arc(Vec3 from, Vec3 to) {
    const float d = dot(from, to);
    // Near -1 both the cross product and 1 + d vanish, so the general formula below would have no
    // usable axis.
    if (d < -1.0f + 2.0f * 1.1920929e-7f) {
        // Any perpendicular serves; take the one away from the axis `from`
        // lies closest to, so the cross product stays well sized.
        const Vec3 other = std::fabs(from.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 axis = normalize_or(cross(from, other), Vec3{0, 0, 1});
        return {axis.x, axis.y, axis.z, 0};
    }
    const Vec3 c = cross(from, to);
    // The cross product and 1 + d share the factor 2cos(half angle), which the division removes: x
    // onto y gives (0, 0, 1, 1) / 1.414, a quarter turn.
    const float w = 1.0f + d;
    const float l = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z + w * w);
    if (!(l > 0) || !std::isfinite(l)) return {};
    return {c.x / l, c.y / l, c.z / l, w / l};
}

Quat slerp(Quat a, Quat b, float t) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // sin(theta) nears zero here and would be divided by below.
    if (d > 1.0f - 1.1920929e-7f) {
        const Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        if (!(l > 0) || !std::isfinite(l)) return a;
        return {q.x / l, q.y / l, q.z / l, q.w / l};
    }
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    const float ka = std::sin((1.0f - t) * theta) / s;
    const float kb = std::sin(t * theta) / s;
    return {a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb};
}

Vec3 rotate(Quat q, Vec3 v) {
    const Vec3 u{q.x, q.y, q.z};
    // This short form equals the full quaternion product only for a unit q.
    const Vec3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}

}  // namespace zvk_game::scene_math
