// The pass aim: who receives a pass thrown this way, where it lands and how
// long it flies.

#include <algorithm>
#include <climits>
#include <cmath>

#include "zvk_sim/fmath.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_sim::world {

namespace {

Vec3 shorten(const Vec3& v, double limit) {
    if (len(v) > limit) return scale(unit(v), limit);
    return v;
}

}  // namespace

// Sweeps the throw to a landing point L and looks for the chaser nearest to it, then aims at that
// player, at the locked one, or makes a free pass to L. Only the free pass draws random numbers.
void Match::aim(Index t, Index p, const Vec3& dir, double power) {
    Team& team = teams[t];
    const Team& other = teams[1 - t];
    const Player& passer = players[p];
    const Vec3 P = passer.pos;
    const double pw = fmax(power, 0.2);
    const double speed = 14 * pw + 6;
    Vec3 V = scale(dir, speed);
    const bool keeper = passer.role == Role::Keeper;
    const std::uint32_t cls = keeper ? 1 : 0;
    Vec3 L = walls.sweep(P, V, cls);

    const double s = pitch_scale;
    const double cx = t == 1 ? 150 * s : -150 * s;
    const double zx = P[0] - cx, zz = P[2];
    // A throw near x = 150 s (team 1) or -150 s (team 0) whose sweep ends well away from P + V is
    // turned round. If the flipped x leads away from the centre, only x is mirrored; otherwise the
    // whole throw reverses.
    if (std::sqrt(zx * zx + zz * zz) < 84 * s && challenge != 1 && len2(sub(add(P, V), L)) > 4) {
        V[0] = -V[0];
        if (!(P[0] * V[0] > 0)) {
            V[1] = -V[1];
            V[2] = -V[2];
        }
        L = walls.sweep(P, V, cls);
    }

    const std::optional<Index> candidate = nearest_chaser(t, L, p);
    double cone = team.pass_cone;
    if (holder && players[*holder].team != t) {
        const Vec3& h = players[*holder].pos;
        const double reach = attack_sign(t) * (h[0] - P[0]) > 0 ? 2.0 : 1.0;
        if (len(sub(h, P)) < reach) cone = cone / 2;
    }
    if (team.plan.combo_left > 0) {
        const double n = static_cast<double>(std::min(team.combo_chain, 7) + 1);
        // Each step of n takes an eighth of the way down to 10: a cone of 50 with combo_chain 3
        // gives 30.
        cone = fmax(n * (cone - 10) * -0.125 + cone, 10.0);
    }

    std::optional<Index> receiver;
    if (candidate) {
        const double angle = fmath::acos(clamp(dot(dir, unit(sub(players[*candidate].pos, P))), -1, 1));
        // The factor is pi / 360, so the cone is a full angle in degrees: 60 accepts 30 to either
        // side.
        if (keeper || angle <= cone * 0.00872665) {
            receiver = candidate;
            team.lock = {3, candidate};
        }
    }
    // A miss spends one use of the lock, so up to three missed aims after a hit still go to the
    // same player.
    if (!receiver && team.lock.first > 0 && team.lock.second) {
        team.lock.first -= 1;
        receiver = team.lock.second;
    }

    Vec3 T{};
    double y = 0;
    Index catcher = p;
    if (receiver) {
        const Player& R = players[*receiver];
        const Vec3 D = shorten(sub(R.pos, P), pass_help_max_distance);
        T = add(P, D);
        // A keeper's lead runs on along the pass, a chaser's along the receiver's velocity.
        const Vec3 W = shorten(keeper ? D : R.vel, pass_help_lead);
        T = walls.sweep(T, W, cls);
        y = T[1];
        catcher = *receiver;
    } else {
        const double u1 = rand.unit();
        const double u2 = rand.unit();
        const double own = team.this_team_catch_mod;
        double theirs = other.this_team_catch_mod * team.other_team_catch_mod;
        if (team.plan.combo_left > 0) {
            static constexpr double K[8] = {2, 3, 5, 7, 10, 15, 20, 25};
            // Pulls the opponents' weight towards 0.5: 1.5 with combo_chain 2 becomes 1 / 5 + 0.5
            // = 0.7.
            theirs = (theirs - 0.5) / K[std::clamp(team.combo_chain, 0, 7)] + 0.5;
        }
        std::optional<Index> best;
        double best_w = 0;
        for (const Index side : {t, 1 - t}) {
            const double weight = side == t ? own : theirs;
            for (Index c : teams[side].chasers) {
                if (c == p || !players[c].present) continue;
                const double d = len(sub(players[c].pos, L));
                const double w = d * d * weight;
                // The strict comparison gives a tie to the passer's own side, which is searched
                // first.
                if (!best || w < best_w) {
                    best = c;
                    best_w = w;
                }
            }
        }
        if (best) catcher = *best;
        T = L;
        y = (u1 * (3 * pw) + P[1]) + u2 * (-6 * pw);
    }

    const Vec3 ground{T[0], 0, T[2]};
    const double h0 = pitch.floor(ground);
    const double lo = pitch.end_ramp(h0, ground), hi = pitch.end_ramp(h0 + pitch.max_height, ground);
    y = pitch.end_ramp(clamp(y, lo, hi), ground);
    const Vec3 target{T[0], y, T[2]};

    const double d1 = len(sub(target, players[catcher].pos));
    const double d2 = len(sub(target, P));
    std::int32_t t1 = trunc_i32(d2 / (1.55 * pw + 0.2));
    if (t1 == INT32_MIN) t1 = 6;
    t1 = std::max(t1, 6);
    // A free catcher counts twice the distance, a receiver the distance itself from 1 up. The
    // longer of t1 and t2 wins, so d1 = 12 on a free pass gives at least 24.
    const std::int32_t t2 = trunc_i32(receiver ? 2 * (d1 < 1 ? d1 : 0.5 * d1) : 2 * d1);
    team.flight = t2 == INT32_MIN ? t1 : std::max(t2, t1);
    team.receiver = catcher;
    team.target = target;
    team.in_cone = receiver.has_value();
    team.pass_target = receiver;
}

}  // namespace zvk_sim::world
