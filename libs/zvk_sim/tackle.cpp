/*
 * Decides one tackle attempt from positions and velocities. A stunned or lunging team gets
 * nothing, a victim nearer than 2.5 is tackled or dodges, and a farther one starts a lunge, the
 * one outcome that writes to the record.
 */
#include "zvk_sim/tackle.hpp"

#include <cmath>

#include "zvk_sim/fmath.hpp"

namespace zvk_sim::tackle {

Decision TeamTackle::tackle(const Input& in) {
    if (stun > 0 || lunge > 0) return NoTackle{};
    const double d = len(sub(in.victim_pos, in.pos));
    if (d < 2.5) {
        if (in.victim_dodging) return Dodged{10};
        return TackleAt{10, add(in.victim_pos, scale(in.victim_vel, 10.0 / 24))};
    }
    const Vec3 u = unit(sub(in.pos, in.victim_pos));
    const double closing = dot(u, in.victim_vel);
    // At d = 8 with the victim closing at 5, this is 6.5 / 15; a fleeing victim does not lengthen
    // it.
    double time = (d - 1.5) / (closing > 0 ? closing + 10 : 10.0);
    time = fmax(time, 0.3);
    const Vec3 aim = add(in.victim_pos, scale(in.victim_vel, time));
    const Vec3 L = sub(aim, in.pos);

    const Vec3& src = len2(in.dir) >= 0.25 ? in.dir : in.fwd;
    const Vec3 h = unit(Vec3{src[0], 0, src[2]});
    const double c = fmath::cos(in.cone * 3.141592653589793 / 360);
    const double a = dot(unit(L), h);
    Vec3 disp = L;
    if (c >= a) {
        // From the cone's edge outwards the length fades from full to 0.3.
        const double g = clamp((c - a) * 3, 0, 1);
        disp = scale(scale(h, len(L)), 0.3 * g + (1 - g));
    }
    lunge_disp = disp;
    acc = {disp[0] / time, disp[1] / time, disp[2] / time};
    lunge = time + 0.1;
    return Lunge{};
}

Press press_input(std::int32_t tick, const Vec3& from, const Vec3& to) {
    const Vec3 d = sub(to, from);
    return {unit(d), len2(d) < 6.25 || tick % 24 == 0};
}

}  // namespace zvk_sim::tackle
