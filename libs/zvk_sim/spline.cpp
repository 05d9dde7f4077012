/*
 * Looks up positions, orientation frames and a starting parameter on a looped chain of control
 * points. split cuts a parameter into an index and a fraction, point maps the index onto the
 * vector, and trail and frame blend the two neighbours. segment builds on trail, while level_start
 * scans the stored orientations without blending.
 */
#include "zvk_sim/spline.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "zvk_core/cast.hpp"
#include "zvk_sim/fmath.hpp"

namespace zvk_sim::spline {

Split split(double u) {
    // Truncation goes towards zero. An infinite u makes f NaN, which fails the f > 0 tests in
    // trail and frame, so nothing is blended.
    const double w = std::trunc(u);
    return {zvk_core::saturating_cast<std::int64_t>(w), u - w};
}

const Point& Spline::point(std::int64_t i) const {
    const auto n = static_cast<std::int64_t>(points.size());
    if (i >= n) return points[static_cast<std::size_t>(i % n)];
    if (i < 0) return points[static_cast<std::size_t>(i + n > 0 ? i + n : 0)];
    return points[static_cast<std::size_t>(i)];
}

Vec3 Spline::trail(double u) const {
    const auto [i, f] = split(u);
    Vec3 p = point(i).pos;
    if (f > 0) {
        const auto& q = point(i == std::numeric_limits<std::int64_t>::max() ? i : i + 1).pos;
        for (std::size_t k = 0; k < 3; ++k) p[k] = p[k] + f * (q[k] - p[k]);
    }
    for (double& c : p) c *= scale;
    return p;
}

Quat slerp(const Quat& a, const Quat& b, double t) {
    const double d = ((a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) + a[3] * b[3];
    double k0 = 1 - t, k1 = t;
    // The spherical weights apply for |d| up to 0.7999999, where omega is at least about 0.6435
    // and s about 0.6, so the divisions stay away from zero.
    if (!(std::fabs(d) > 0.7999999) && d == d) {
        const double omega = fmath::acos(std::fabs(d));
        const double s = fmath::sin(omega);
        k0 = fmath::sin((1 - t) * omega) / s;
        k1 = fmath::sin(t * omega) / s;
    }
    // q and -q are the same rotation, so flipping b's weight takes the shorter way round.
    if (d < 0) k1 = -k1;
    Quat r;
    for (std::size_t j = 0; j < 4; ++j) r[j] = a[j] * k0 + b[j] * k1;
    return r;
}

Frame frame_of(const Quat& q) {
    const auto [x, y, z, w] = q;
    const double xx = x * (2 * x), yy = y * (2 * y), zz = z * (2 * z);
    const double xy = x * (2 * y), xz = x * (2 * z), yz = y * (2 * z);
    const double wx = w * (2 * x), wy = w * (2 * y), wz = w * (2 * z);
    return {Vec3{1 - (yy + zz), xy - wz, xz + wy}, Vec3{xy + wz, 1 - (zz + xx), yz - wx},
            Vec3{xz - wy, yz + wx, 1 - (yy + xx)}};
}

Frame Spline::frame(double u) const {
    const auto [i, f] = split(u);
    Quat q = point(i).rot;
    if (f > 0) q = slerp(q, point(i == std::numeric_limits<std::int64_t>::max() ? i : i + 1).rot, f);
    return frame_of(q);
}

std::pair<Vec3, Vec3> Spline::segment(double u) const {
    const Vec3 a = trail(u);
    Vec3 b = trail(u + 1);
    const double n = static_cast<double>(points.size());
    double v = 1.0;
    // A NaN coordinate compares unequal and ends the loop at once; with one point n > v fails at
    // the start.
    while (b[0] == a[0] && b[1] == a[1] && b[2] == a[2] && n > v) {
        v = v + 0.1;
        b = trail(u + v);
    }
    return {a, b};
}

double Spline::level_start(double min, double tol) const {
    struct Run {
        std::size_t start = 0, length = 0;
    };
    bool in_run = false, have_best = false;
    Run run, best;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const Vec3 up = frame_of(points[k].rot)[1];
        const bool level = std::fabs(up[0]) <= tol && std::fabs(up[2]) <= tol;
        if (!in_run) {
            if (level) {
                in_run = true;
                run = {k, 1};
            }
            continue;
        }
        // With min 3, LLTLLLLT closes the run {0, 2} as best, then returns 3 + 3 = 6 at the last
        // point.
        if (static_cast<double>(run.length) >= min) {
            if (level) ++run.length;
            else return min + static_cast<double>(run.start);
            continue;
        }
        if (level) {
            ++run.length;
            continue;
        }
        if (!have_best || run.length > best.length) best = run;
        have_best = true;
        in_run = false;
    }
    return have_best ? min + static_cast<double>(best.start) : min;
}

}  // namespace zvk_sim::spline
