/*
 * Computes a Rammet's flight one tick at a time, at 24 ticks per second, with positions in units
 * and velocities in units per second. launch sets up the Move record for the flight; on each later
 * tick ai_input may turn the target into a stick direction, and steer combines stick, pull, drag
 * and the guided curve into the next position. These steps share Move, whose counters and homing
 * flag carry over between ticks, so the caller has to keep the changed record. The remaining
 * functions are stateless geometry for pursuit, batting and facing, plus the reader for the tuning
 * values.
 */
#include "zvk_sim/rammet.hpp"

#include <cmath>

#include "zvk_core/cast.hpp"
#include "zvk_sim/fmath.hpp"
#include "zvk_sim/keeper.hpp"

namespace zvk_sim::rammet {

Rammet Rammet::new_on_side(double side) {
    Rammet r;
    r.pos = {0, 10, 10 * side};
    return r;
}

Rules Rules::from_console(const console::Console& console) {
    // A value of 0, a missing entry and a text all take the fallback.
    auto read = [&](const char* name, double fallback) {
        const auto v = console.first_number(name, 0);
        return v && *v != 0 ? *v : fallback;
    };
    Rules r;
    r.acc_control = read("Rammet.acc_control", 2.5);
    r.drag = read("Rammet.drag", 0.06);
    r.max_dist = read("Rammet.max_dist", 10.0);
    const auto period = console.first_number("Rammet.SummonPeriod", 0);
    r.summon_period = period && *period != 0 ? zvk_core::saturating_cast<std::int32_t>(*period) : 24;
    r.block_dist = read("Beater.block_dist", 1.5);
    r.chase_weight = read("TeamOPs.ChaseWeight", 0.0);
    r.special_move_weight = read("TeamOPs.SpecialMoveWeight", 0.0);
    r.rammet_weight = read("TeamOPs.RammetWeight", 0.0);
    // No fallback here: an explicit 0 and a missing entry both give a penalty of 0.
    r.penalty = {console.first_number("SeekerPowerBar.RammetPenalty", 0).value_or(0.0),
                 console.first_number("SeekerPowerBar.RammetPenalty", 1).value_or(0.0)};
    return r;
}

}  // namespace zvk_sim::rammet

namespace zvk_sim::rammet {

namespace {

constexpr double max_step = 2.0833333333333335;  // 50 units per second

// Keeps the direction and shortens the length, so a move of 5 units ends about 2.083 units from
// the start.
Vec3 cap_step(const Vec3& from, const Vec3& to) {
    const Vec3 d = sub(to, from);
    if (len(d) > max_step) return add(from, scale(unit(d), max_step));
    return to;
}

}  // namespace

Motion steer(Move& move, const Rules& rules, const Vec3& pos, const Vec3& vel, const Target& target, const Vec3& stick,
             bool homing) {
    const Vec3& P = pos;
    const Vec3& T = target.pos;
    // The aim point starts beside the target in z, on the Rammet's own side of it. With max_dist
    // 10 the offset is 7.5, negated when the Rammet has the smaller z.
    double k = 0.75 * rules.max_dist;
    if (P[2] < T[2] && k > 0) k = -k;
    const double r = fmin(move.ramp, 1.0);
    // The offset holds until the Rammet is within 4 units in x, then shrinks by a tenth per tick
    // to 0, even if the distance grows again.
    if (move.ramp < 1 || std::fabs(P[0] - T[0]) < 4) move.ramp = fmax(move.ramp - 0.1, 0.0);

    const Vec3 d{T[0] - P[0], 0, T[2] + r * k - P[2]};
    const double dl = len(d);
    // The pull grows with the square of the distance: 10 units give 4, and beyond about 11.2 units
    // the cap of 5 applies. A zero distance is handled apart because it has no direction.
    Vec3 F = dl > 0 ? scale(unit(d), 0.04 * (dl * dl)) : Vec3{0, 0, 0};
    if (len(F) > 5) F = scale(unit(F), 5.0);

    // Without homing the pull is dropped and the stick counts double.
    const Vec3 A = homing ? add(F, scale(stick, rules.acc_control)) : scale(scale(stick, 2.0), rules.acc_control);

    double g = rules.drag;
    if (move.since <= 23) {
        // Drag starts at three times its value and eases off over 24 ticks: 0.06 acts as 0.18 on
        // the first tick and 0.065 on the last.
        g = g * (static_cast<double>(24 - move.since) / 24 * 2 + 1);
        move.since += 1;
    }
    const Vec3 va = add(vel, A);
    Vec3 N{P[0] + va[0] * (1 - g) / 24, P[1] + va[1] * (1 - g) / 24, P[2] + va[2] * (1 - g) / 24};

    const double e = target.aim_y - 0.9 - N[1];
    const double dist = len(Vec3{T[0] - N[0], e, T[2] - N[2]});
    // Height bypasses velocity and drag. It closes by at most one unit per tick, and by the whole
    // gap once the target is within one unit.
    N[1] += e / fmax(dist, 1.0);
    N = cap_step(P, N);

    if (move.guided > 0) {
        // The first guided tick fixes the start of the curve; later ticks must reuse it, or the
        // curve would restart from the current position.
        if (move.guided == move.guided_total) move.launch = {P, vel};
        move.guided -= 1;
        const std::int32_t steps = move.guided_total - move.guided;
        const double f = static_cast<double>(steps) / move.guided_total;
        const Vec3 above = add(T, Vec3{0, 5, 0});
        keeper::Motion B;
        // The first 30 steps lead to a point 5 units above the target, the rest down to a point 5
        // units to its side. A total of 48 leaves 18 steps for the descent, 96 leaves 66.
        if (steps < 30) {
            B = keeper::bezier(move.launch.first, move.launch.second, above, target.vel, 1.25, steps / 30.0);
        } else {
            const double m = move.guided_total - 30 < 2 ? 1.0 : static_cast<double>(move.guided_total - 30);
            B = keeper::bezier(above, target.vel, add(T, Vec3{5 * target.sign, 0, 0}), target.vel, m / 24,
                               (steps - 30) / m);
        }
        // Weight of the steered position, rising from about 0.14 at the start to 1 on the last
        // step, so control passes to steering without a jump.
        const double w = fmath::exp(-2 * std::fabs(1 - f));
        N = add(scale(N, w), scale(B.pos, 1 - w));
        N = cap_step(P, N);
    }
    // Velocity comes from the distance really covered, so both step caps also hold it to 50 units
    // per second.
    return {N, scale(sub(N, P), 24)};
}

Stick ai_input(Move& move, const Vec3& pos, const Vec3& vel, const Target& target) {
    Stick out;
    Vec3 s{0, 0, 0};
    if (move.ai_homing) {
        const double speed = len(vel) / 24;
        // Ticks needed to cover the distance at the present speed; a Rammet at rest gets no lead.
        const double k = speed > 1e-9 ? len(sub(target.pos, pos)) / speed : 0.0;
        const Vec3 lead = scale(target.vel, k);
        const Vec3 aim{target.pos[0] + lead[0] / 24, target.pos[1] + lead[1] / 24, target.pos[2] + lead[2] / 24};
        s = {aim[0] - pos[0] - vel[0] / 24, 0, aim[2] - pos[2] - vel[2] / 24};
        // The two modes switch 5 units past the target on opposite sides, which leaves a 10 unit
        // band where the current mode holds and cannot flicker.
        if ((pos[0] - target.pos[0]) * target.sign < -5) {
            move.ai_homing = false;
            out.homing = false;
        } else {
            out.homing = true;
        }
    } else {
        const double d = target.pos[2] - pos[2];
        double z = 0;
        // Keeps a sideways gap of 5 to 8 units while flying past: closer than 5 steers away,
        // farther than 8 steers back, in between goes straight.
        if (0 < d && d < 5) z = -1;
        else if (-5 < d && d <= 0) z = 1;
        else if (d > 8) z = 1;
        else if (d < -8) z = -1;
        s = {target.sign, 0, z};
        if ((pos[0] - target.pos[0]) * target.sign > 5) {
            move.ai_homing = true;
            out.homing = true;
        } else {
            out.homing = false;
        }
    }
    out.stick = len(s) > 0 ? unit(s) : s;
    return out;
}

Motion launch(Move& move, const Vec3& pos, const Vec3& summoner_vel, const Vec3& summoner_fwd,
              const std::optional<std::pair<Vec3, Vec3>>& target, bool challenge) {
    move.flying = true;
    move.tick = 0;
    move.since = 0;
    if (target) {
        const Vec3 u = unit(sub(target->first, pos));
        const Vec3& U = target->second;
        move.guided = move.guided_total = challenge ? 96 : 48;
        return {{pos[0] + u[0] / 3, pos[1] + u[1] / 3, pos[2] + u[2] / 3}, {2 * U[0], 0, 2 * U[2]}};
    }
    // A sixth of a second of travel is applied at once, and guided stays 0 so that steer skips the
    // curve.
    const Vec3 v = add(summoner_vel, scale(summoner_fwd, 8));
    move.guided = 0;
    return {{pos[0] + v[0] / 6, pos[1] + v[1] / 6, pos[2] + v[2] / 6}, v};
}

Vec3 pursue(const Vec3& from, const Vec3& to) {
    const Vec3 D = sub(from, to);
    const double d = len(D);
    // Closes a fifth of the distance beyond 5 units, at most 2: from 10 the result is 9 away, from
    // 20 it is 18. Closer than 5, the point lies back at 5.
    const double w = fmax(d - fmin((d - 5) * 0.2, 2.0), 5.0);
    return add(to, scale(unit(D), w));
}

Bat bat(const Vec3& ball_pos, const Vec3& ball_vel, const Vec3& hitter_pos) {
    const Vec3 D = sub(ball_pos, hitter_pos);
    // A ball almost on top of the hitter has no usable direction and goes straight up.
    const Vec3 u = len2(D) > 0.05 ? unit(D) : Vec3{0, 1, 0};
    const Vec3 Q{ball_pos[0] + ball_vel[0] * 5 / 24, ball_pos[1] + ball_vel[1] * 5 / 24,
                 ball_pos[2] + ball_vel[2] * 5 / 24};
    const Vec3 v = scale(u, 5);
    return {{Q[0] + v[0] / 24, Q[1] + v[1] / 24, Q[2] + v[2] / 24}, v, add(sub(Q, scale(u, 0.5)), Vec3{0, -0.3, 0})};
}

bool from_front(const Vec3& a, const Vec3& b) {
    const Vec3 ha = unit(Vec3{a[0], 0, a[2]}), hb = unit(Vec3{b[0], 0, b[2]});
    // The cosine limit of -0.6 means the headings differ by more than about 127 degrees.
    return ha[0] * hb[0] + ha[2] * hb[2] < -0.6;
}

}  // namespace zvk_sim::rammet
