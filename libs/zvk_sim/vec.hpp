#pragma once
// Positions and velocities of the simulation: three f64 (x along the pitch,
// y up, z across), with the few operations every module uses. Squared
// lengths sum x, then y, then z.

#include <array>
#include <cmath>
#include <cstdint>

namespace zvk_sim {

using Vec3 = std::array<double, 3>;
using Index = std::uint64_t;  // numbers players, teams and hoops

inline Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 scale(const Vec3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
inline double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double len2(const Vec3& a) { return dot(a, a); }
inline double len(const Vec3& a) { return std::sqrt(len2(a)); }
// v / |v| when |v|^2 > 0, else v unchanged.
inline Vec3 unit(const Vec3& a) {
    const double l2 = len2(a);
    if (!(l2 > 0)) return a;
    const double l = std::sqrt(l2);
    return {a[0] / l, a[1] / l, a[2] / l};
}

// Bounds may cross or be NaN when they come from tuning values: then the
// upper bound wins and a NaN bound is ignored, never an abort. A NaN value
// stays NaN; -0.0 inside the range stays -0.0.
inline double clamp(double v, double lo, double hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

// f64 to i32 towards zero; NaN and values outside i32 give i32's minimum.
inline std::int32_t trunc_i32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return -2147483647 - 1;
    return static_cast<std::int32_t>(x);
}

// max and min that return the other argument when one is NaN.
inline double fmax(double a, double b) {
    if (a != a) return b;
    if (b != b) return a;
    return a < b ? b : a;
}
inline double fmin(double a, double b) {
    if (a != a) return b;
    if (b != b) return a;
    return b < a ? b : a;
}

}  // namespace zvk_sim
