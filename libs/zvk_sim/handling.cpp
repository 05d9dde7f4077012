/*
 * Works out a player's position, velocity and facing after one tick from the stick, the rope to a
 * target and the state of a tackle. The tackle is changed too: a knock-back is used up once
 * applied, and a lunge carries its acc into the next call.
 */
#include "zvk_sim/handling.hpp"

#include <cmath>

namespace zvk_sim::handling {

Body step(const Params& rules, const Body& body, const Call& call, tackle::TeamTackle& tackle) {
    const Vec3 p = body.pos;
    Vec3 v = body.vel;
    Vec3 f = body.fwd;
    if (len2(tackle.knock_back) > 0.1) {
        v = add(v, tackle.knock_back);
        tackle.knock_back = {0, 0, 0};
    }

    Vec3 g_point = p;
    if (call.target) {
        const Vec3& q = call.target->first;
        const Vec3 d = sub(q, p);
        const double dist = len(d);
        const Vec3 u = unit(d);
        if (dist < 1.5 && tackle.stun == 0) {
            g_point = sub(q, scale(u, 1.5));
        } else if (dist > call.rope) {
            // Pulls in a fifth of the excess, at most 2 and never inside the rope: with rope 10, a
            // distance of 13 becomes 12.4 and 30 becomes 28.
            const double w = fmax(dist - fmin((dist - call.rope) * 0.2, 2.0), call.rope);
            g_point = sub(q, scale(u, w));
            const Vec3 turned = add(f, unit(sub(g_point, p)));
            if (len2(turned) > 0) f = unit(turned);
        }
    }

    Vec3 s = call.stick;
    if (len(s) > 1) s = unit(s);
    const double stick_len = len(s);
    const Vec3 su = stick_len > 0.1 ? unit(s) : Vec3{0, 0, 0};

    double g = rules.acceleration;
    if (call.target && !call.holds_ball) {
        const double k = dot(su, unit(sub(call.target->first, p)));
        // Steering straight at the target gives 1.6 times the acceleration and straight away 0.4;
        // an ai player is spared the reduction.
        if (!(k <= 0 && call.ai)) g = rules.acceleration * (1 + 0.6 * k);
    }
    if (tackle.stun != 0) g = fmax(g * (1 - 0.2 * tackle.stun), 0.0);

    const double damp = 1 - rules.acceleration / rules.max_speed;
    const Vec3 pushed = scale(add(v, scale(s, g)), damp);
    Vec3 w = pushed;
    if (tackle.lunge > 0) {
        const Vec3 disp = tackle.lunge_disp;
        const double l = len(disp);
        const Vec3 e = unit(disp);
        const Vec3 m = scale(add(tackle.acc, s), damp);
        const double j = dot(m, e);
        // Keeps the sideways part and raises the part along the lunge to at least l.
        tackle.acc = add(scale(e, fmax(j, l)), sub(m, scale(e, j)));
        w = tackle.acc;
    }
    const double w_len2 = len2(w);
    if (w_len2 > 2500) {
        const double k = 50 / std::sqrt(w_len2);
        w[0] *= k;
        w[2] *= k;
    }
    const Vec3 n = add(g_point, Vec3{w[0] / 24, pushed[1] / 24, w[2] / 24});

    Vec3 h = add(f, scale(scale(s, fmin(g, 1.0)), rules.blend_joy));
    if (pushed[0] * pushed[0] + pushed[2] * pushed[2] > 1) h = add(h, scale(unit(pushed), rules.blend_vel));
    if (stick_len > 0.66) h[1] += 0.66 * unit(sub(n, g_point))[1];
    h[1] = (h[1] * 0.9 - f[1]) * 0.33 + f[1];
    h = unit(h);

    double vy = w[1];
    // This changes the returned velocity but not n, so the height correction shows from the next
    // tick.
    if (call.gain > 0) {
        const double hs = std::sqrt(w[0] * w[0] + w[2] * w[2]);
        vy = fmin(-24 * call.gain * (n[1] - call.y_target), hs);
    }
    if (tackle.lunge > 0 && call.target) {
        const Vec3& q = call.target->first;
        const double r = len(sub(scale(sub(n, p), 24), call.target->second));
        // The floor of one tick keeps the division below finite when the players are already
        // within 1.5.
        const double t = r <= 0.1 ? 1.0 : fmax(fmax(len(sub(p, q)) - 1.5, 0.0) / r, 1.0 / 24);
        vy = -(n[1] - q[1]) / t;
    }
    return {n, Vec3{w[0], vy, w[2]}, len2(h) > 0.1 ? h : f};
}

}  // namespace zvk_sim::handling
