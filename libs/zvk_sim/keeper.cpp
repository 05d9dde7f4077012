/*
 * Picks the hoop a keeper should cover, places him 5 units in front of it on the line to the ball,
 * and evaluates the cubic that carries a body between two positions and velocities. Both functions
 * work from their arguments alone and keep nothing between calls.
 */
#include "zvk_sim/keeper.hpp"

#include <cmath>

namespace zvk_sim::keeper {

Guard guard_point(std::span<const std::pair<Index, Vec3>> hoops, const GuardInput& in) {
    const Vec3& v = in.held ? in.aim : in.ball_vel;
    // A ground speed under 0.01 gives no usable direction, so the heading falls back to the x
    // axis.
    Vec3 d = v[0] * v[0] + v[2] * v[2] < 0.0001 ? Vec3{in.sign_other, 0, 0} : Vec3{v[0], 0, v[2]};
    d = unit(d);

    const bool distance_only = (in.held && (in.keeper_mode == 1 || in.keeper_mode == 2)) || (!in.held && in.keeper_mode == 1);
    Guard g;
    Vec3 h{};
    double best = 0;
    for (std::size_t k = 0; k < hoops.size(); ++k) {
        const Vec3& p = hoops[k].second;
        const double qx = p[0] - in.ball_pos[0];
        const double qz = p[2] - in.ball_pos[2];
        const double q2 = qx * qx + qz * qz;
        double score = q2;
        if (!distance_only && !(q2 < 1)) {
            double ux = qx, uz = qz;
            if (q2 > 0) {
                const double l = std::sqrt(q2);
                ux = qx / l;
                uz = qz / l;
            }
            // The lowest score wins, so a hoop dead ahead gets -1 and one dead behind gets 1. On a
            // tie the earlier hoop in the list stays.
            score = -(ux * d[0] + uz * d[2]);
        }
        if (k == 0 || score < best) {
            best = score;
            g.hoop = hoops[k].first;
            h = p;
        }
    }

    const Vec3 to_hoop = sub(h, in.ball_pos);
    const Vec3 e = len2(to_hoop) >= 1 ? unit(to_hoop) : Vec3{in.sign_own, 0, 0};
    double y = h[1] - 5.0 * e[1];
    if (!in.held && std::fabs(in.ball_vel[0]) > 0.1) {
        // Time until the loose ball reaches the plane 5 units in front of the hoop; the speed test
        // above keeps the divisor away from 0. For a hoop at x = 90 and height 30, a ball at x =
        // 65 and height 27 with velocity (20, 10, 0) gives k = 1 and b = 27 + 10 - 6 = 31, within
        // 3 of the hoop, so y becomes 31.
        const double k = (h[0] - (h[0] > 0 ? 5.0 : -5.0) - in.ball_pos[0]) / in.ball_vel[0];
        if (k > 0 && k < 5) {
            const double b = (in.ball_pos[1] + in.ball_vel[1] * k) - 6.0 * k * k;
            if (std::fabs(b - h[1]) < 3) y = b;
        }
    }
    const double l = std::fabs(in.line) - 1.0;
    // Only x is clamped, to stay 1 unit inside the line.
    g.point = {clamp(h[0] - 5.0 * e[0], -l, l), y, h[2] - 5.0 * e[2]};
    return g;
}

Motion bezier(const Vec3& start_pos, const Vec3& start_vel, const Vec3& end_pos, const Vec3& end_vel, double duration,
              double t) {
    // A third of the duration times each end velocity places the inner control points, which makes
    // the curve leave and arrive at those velocities. `t` is a fraction, not seconds, and the
    // duration must not be 0. Over 3 seconds from 0 to 6 with both speeds 1, the points are 0, 1,
    // 5, 6 and t = 0.5 gives position 3 and speed 2.5.
    const double u = duration / 3.0;
    const double s = 1.0 - t;
    const double t3 = t * t * t;
    const double st2 = 3.0 * s * t * t;
    const double s2t = 3.0 * s * s * t;
    const double s3 = s * s * s;
    const double v3 = 3.0 * t * t;
    const double v6 = 6.0 * s * t;
    const double v1 = 3.0 * s * s;
    const double inv = 1.0 / duration;
    Motion m;
    for (int i = 0; i < 3; ++i) {
        const double c0 = start_pos[i];
        const double c1 = start_pos[i] + start_vel[i] * u;
        const double c2 = end_pos[i] - end_vel[i] * u;
        const double c3 = end_pos[i];
        m.pos[i] = (t3 * c3 + st2 * c2) + (s2t * c1 + s3 * c0);
        m.vel[i] = ((c3 - c2) * v3 + ((c2 - c1) * v6 + (c1 - c0) * v1)) * inv;
    }
    return m;
}

}  // namespace zvk_sim::keeper
