/*
 * Flies the Whisket along a spline trail, one tick at a time, under rules read from the console.
 * The start places it on the trail with a velocity and a facing; each update then steers these
 * two, moves the position and measures the new position against the current segment to advance the
 * parameter. Position, velocity and facing are kept in the plane of the segment's frame, and the
 * parameter picks the next segment.
 */
#include "zvk_sim/seeker.hpp"

#include <cmath>
#include <limits>

namespace zvk_sim::seeker {

float to_f32(double v) {
    // Half an f32 ulp above its largest finite value rounds up to infinity.
    constexpr double overflow = 3.4028235677973366e38;
    if (v >= overflow) return std::numeric_limits<float>::infinity();
    if (v <= -overflow) return -std::numeric_limits<float>::infinity();
    // NaN fails both comparisons above and stays NaN here.
    return static_cast<float>(v);
}

SeekerRules SeekerRules::from_console(const console::Console& c) {
    auto num = [&](const char* name) { return to_f32(c.first_number(name, 0).value_or(0.0)); };
    auto flag = [&](const char* name) {
        const auto v = c.first_number(name, 0);
        // Tested as a double: 1e-50 counts as set, though to_f32 would round it to 0.
        return v && *v != 0;
    };
    SeekerRules r;
    r.maximum_grab_whisket_distance = num("SeekerGame.MaximumGrabWhisketDistance");
    r.maximum_grab_whisket_lateral_offset = num("SeekerGame.MaximumGrabWhisketLateralOffset");
    r.whisket_speed_modifier = num("SeekerGame.WhisketSpeedModifier");
    r.spline_base_speed = num("SeekerGame.Spline.SplineBaseSpeed");
    r.spline_base_scale = num("SeekerGame.Spline.SplineBaseScale");
    r.can_catch_whisket = flag("SeekerGame.CanCatchWhisket");
    r.ai_can_catch_whisket = flag("SeekerGame.AI.CanCatchWhisket");
    return r;
}

Along along(const Vec3& pos, const Vec3& a, const Vec3& d, double base) {
    const Vec3 dn = unit(d);
    const Vec3 r = sub(pos, a);
    const Vec3 lateral = sub(r, scale(dn, dot(r, dn)));
    const Vec3 on = sub(r, lateral);
    const double ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    // The axis with the largest part of d, so the division is by zero only when d is zero. For a =
    // (0, 0, 0), d = (0, 0, 10), pos = (1, 0, 4) and base 3 this gives z, the parameter 3 + 4 / 10
    // = 3.4 and the lateral part (1, 0, 0).
    const std::size_t k = (ax > ay && ax > az) ? 0 : (az > ay ? 2 : 1);
    return {base + on[k] / d[k], lateral};
}

Whisket Whisket::start(const spline::Spline& s, const SeekerRules& rules) {
    Whisket w;
    if (s.points.empty()) return w;
    const double n = static_cast<double>(s.points.size());
    double t = s.level_start(10.0, 0.15);
    while (t >= n) t -= n;
    while (t < -n) t += n;
    w.param = t;
    w.pos = s.trail(t);
    // The step between two trail samples, times 24 ticks per second. With a base speed of 0 the
    // samples still lie 0.005 apart.
    w.vel = scale(sub(s.trail(t + static_cast<double>(rules.spline_base_speed) + 0.005), w.pos), 24);
    w.facing = unit(w.vel);
    return w;
}

void Whisket::update(const spline::Spline& s, const SeekerRules& rules) {
    // The pace is used before it decays: 1 gives a push of 2 in this tick and 1.9 in the next.
    const double k = pace + 1;
    pace *= 0.9;
    // With a unit facing along vel and no pace, 24 becomes (1 + 24) x 0.97 = 24.25; the speed
    // settles near 0.97 / 0.03, about 32.3.
    const Vec3 v = scale(add(scale(facing, k), vel), 0.97);
    vel = scale(unit(add(facing, v)), len(v));

    const double i = std::trunc(param);
    const auto [a, b] = s.segment(i);
    const Vec3 up = s.frame(i)[1];
    const double m = rules.whisket_speed_modifier;
    for (std::size_t c = 0; c < 3; ++c) pos[c] += vel[c] * m / 24;
    // Removes the height over the plane through the segment's start.
    pos = sub(pos, scale(up, dot(sub(pos, a), up)));

    const Vec3 d = sub(b, a);
    // A segment without length would make along return NaN, which would pass the comparison below
    // and spoil param for good.
    const double p = is_zero(d) ? param + min_advance : along(pos, a, d, i).param;
    if (p - param < min_advance) param += min_advance;
    else param = p;

    // Steers for a point 2.5 parameters ahead, measured from the parameter just advanced.
    const Vec3 u = unit(sub(s.trail(param + 2.5), pos));
    const double sp = len(vel);
    vel = flatten(scale(unit(add(vel, scale(scale(u, sp), 0.5))), sp), up);
    facing = flatten(unit(add(facing, scale(u, 0.5))), up);
}

}  // namespace zvk_sim::seeker
