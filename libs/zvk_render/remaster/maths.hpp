#pragma once
// Small f32 vector and column-major matrix helpers of the remastered look.

#include <array>
#include <cmath>
#include <optional>

#include "zvk_render/gpu.hpp"

namespace zvk_render::remaster {

using V3 = std::array<float, 3>;

inline V3 add(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline V3 scale(const V3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float length(const V3& a) { return std::sqrt(dot(a, a)); }
inline V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Absent when the length is zero or its reciprocal is not a finite positive number.
inline std::optional<V3> normalized(const V3& v) {
    const float inverse = 1.0f / length(v);
    if (!(std::isfinite(inverse) && inverse > 0)) return std::nullopt;
    return scale(v, inverse);
}

// a x b, both column-major.
Mat4 multiply(const Mat4& a, const Mat4& b);
// m x (x, y, z, w).
std::array<float, 4> transform(const Mat4& m, const std::array<float, 4>& v);
// The inverse, computed in f64; a singular matrix gives the identity.
Mat4 inverse(const Mat4& m);

}  // namespace zvk_render::remaster
