#pragma once
// Single-precision vectors and quaternions of the match scene. The
// simulation keeps f64 (zvk_sim::Vec3); the scene converts once per read.
// Every normalisation names its own fallback at the call.

#include <cmath>

#include "zvk_sim/vec.hpp"

namespace zvk_game::scene_math {

struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline Vec3 operator*(float k, Vec3 a) { return a * k; }
inline Vec3 operator/(Vec3 a, float k) { return {a.x / k, a.y / k, a.z / k}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }

// a / |a|, or `fallback` when |a| is zero, infinite or NaN.
inline Vec3 normalize_or(Vec3 a, Vec3 fallback) {
    const float l = length(a);
    if (!(l > 0) || !std::isfinite(l)) return fallback;
    return a * (1.0f / l);
}

inline Vec3 of(const zvk_sim::Vec3& v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

// `axis` must be a unit vector.
Quat from_axis_angle(Vec3 axis, float angle);
// The shortest rotation carrying unit `from` onto unit `to`; opposite
// vectors give a half turn about a perpendicular axis.
Quat from_rotation_arc(Vec3 from, Vec3 to);
// From `a` toward `b` along the shorter way; normalised linear
// interpolation once the half-angle's cosine exceeds 1 - 2^-23.
Quat slerp(Quat a, Quat b, float t);
Vec3 rotate(Quat q, Vec3 v);

}  // namespace zvk_game::scene_math
