/*
 * Builds splines from world-space paths, working out an orientation for each point. The oval is
 * laid out in full first, because a heading comes from both neighbours. Heading and world up then
 * give side and up vectors, which banking rolls before quat_of turns the frame into a quaternion.
 * The straight trail gets by with one fixed rotation.
 */
#include "testing/trail_builder.hpp"

#include <cmath>

#include "zvk_sim/fmath.hpp"

namespace zvk_testing {

namespace {

using zvk_sim::cross;
using zvk_sim::Vec3;

// The quaternion whose frame has these rows (side, up, forward).
zvk_sim::spline::Quat quat_of(const Vec3& s, const Vec3& u, const Vec3& f) {
    // The branches keep k well above zero, since it is the divisor. The result is x, y, z, w:
    // heading +x has rows (0, 0, -1), (0, 1, 0), (1, 0, 0), so the trace is 1, k is 2.83 and the
    // quaternion (0, -0.707, 0, 0.707).
    const double m00 = s[0], m01 = s[1], m02 = s[2];
    const double m10 = u[0], m11 = u[1], m12 = u[2];
    const double m20 = f[0], m21 = f[1], m22 = f[2];
    const double trace = m00 + m11 + m22;
    if (trace > 0) {
        const double k = std::sqrt(trace + 1) * 2;
        return {(m21 - m12) / k, (m02 - m20) / k, (m10 - m01) / k, k / 4};
    }
    if (m00 > m11 && m00 > m22) {
        const double k = std::sqrt(1 + m00 - m11 - m22) * 2;
        return {k / 4, (m01 + m10) / k, (m02 + m20) / k, (m21 - m12) / k};
    }
    if (m11 > m22) {
        const double k = std::sqrt(1 + m11 - m00 - m22) * 2;
        return {(m01 + m10) / k, k / 4, (m12 + m21) / k, (m02 - m20) / k};
    }
    const double k = std::sqrt(1 + m22 - m00 - m11) * 2;
    return {(m02 + m20) / k, (m12 + m21) / k, k / 4, (m10 - m01) / k};
}

constexpr double pi = 3.141592653589793;

}  // namespace

zvk_sim::spline::Spline trail_course(double scale) {
    namespace fm = zvk_sim::fmath;
    const std::size_t n = trail_points;
    std::vector<Vec3> world(n);
    for (std::size_t j = 0; j < n; ++j) {
        const double a = 2 * pi * static_cast<double>(j) / static_cast<double>(n);
        double y = 20;
        if (j >= 40 && j < 56) {
            // Squaring the sine flattens the slope at both feet of the hill: y is 20 at j = 40, 26
            // at 44, 32 at 48 and 20 again by 56.
            const double h = fm::sin(pi * static_cast<double>(j - 40) / 16);
            y += 12 * h * h;
        }
        world[j] = {90 * fm::cos(a), y, 60 * fm::sin(a)};
    }
    zvk_sim::spline::Spline s;
    s.scale = scale;
    for (std::size_t j = 0; j < n; ++j) {
        // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero: point 0
        // looks back to 95.
        const Vec3 f = zvk_sim::unit(zvk_sim::sub(world[(j + 1) % n], world[(j + n - 1) % n]));
        const Vec3 side = zvk_sim::unit(cross({0, 1, 0}, f));
        const Vec3 up = cross(f, side);
        double bank = 0;
        if (j >= 3 && j < 6) bank = 25;
        if (j >= 68 && j < 80) bank = 35;
        const double c = fm::cos(bank * pi / 180), sn = fm::sin(bank * pi / 180);
        // Rolls side and up together about f, so the frame stays orthonormal and the heading
        // unchanged.
        const Vec3 side_b = zvk_sim::add(zvk_sim::scale(side, c), zvk_sim::scale(up, sn));
        const Vec3 up_b = zvk_sim::sub(zvk_sim::scale(up, c), zvk_sim::scale(side, sn));
        zvk_sim::spline::Point p;
        p.rot = quat_of(side_b, up_b, f);
        p.pos = {world[j][0] / scale, world[j][1] / scale, world[j][2] / scale};
        s.points.push_back(p);
    }
    return s;
}

zvk_sim::spline::Spline straight_trail(std::size_t n, double step, double scale) {
    zvk_sim::spline::Spline s;
    s.scale = scale;
    // Heading +x: a quarter turn about y (forward is (-sin a, 0, cos a)).
    const zvk_sim::spline::Quat q{0, -0.7071067811865476, 0, 0.7071067811865476};
    for (std::size_t j = 0; j < n; ++j) s.points.push_back({q, {static_cast<double>(j) * step / scale, 0, 0}});
    return s;
}

}  // namespace zvk_testing
