#pragma once
// Vector arithmetic on the effects' three-float arrays.

#include <cmath>

#include "zvk_game/fx/blocks.hpp"

namespace zvk_game::fx {

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 operator*(const Vec3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
inline float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline float length(const Vec3& a) { return std::sqrt(dot(a, a)); }

// a / |a|, or `fallback` when |a| is zero or not finite.
inline Vec3 normalize_or(const Vec3& a, const Vec3& fallback) {
    const float l = length(a);
    if (!(l > 0) || !std::isfinite(l)) return fallback;
    return {a[0] / l, a[1] / l, a[2] / l};
}

// Rx(angles x) * Ry(angles y) * Rz(angles z) * v, radians: Rz acts first.
inline Vec3 rotate_xyz(const Vec3& angles, const Vec3& v) {
    const float cz = std::cos(angles[2]), sz = std::sin(angles[2]);
    const Vec3 a{cz * v[0] - sz * v[1], sz * v[0] + cz * v[1], v[2]};
    const float cy = std::cos(angles[1]), sy = std::sin(angles[1]);
    const Vec3 b{cy * a[0] + sy * a[2], a[1], -sy * a[0] + cy * a[2]};
    const float cx = std::cos(angles[0]), sx = std::sin(angles[0]);
    return {b[0], cx * b[1] - sx * b[2], sx * b[1] + cx * b[2]};
}

}  // namespace zvk_game::fx
