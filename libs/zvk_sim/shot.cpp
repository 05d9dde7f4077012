// The computer shooter's decision, wind-up and hoop choice, and the release
// of a planned shot.

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "zvk_sim/world.hpp"

namespace zvk_sim::world {

// One call is one step of the shooter's plan: decide on a special move or a wind-up, then count it
// down, aiming again at each step. A running countdown goes on even if the shooter leaves the
// zone.
void Match::shot_options(Index t, Index p) {
    if (power_bar.seeker_game || challenge) return;
    Team& team = teams[t];
    const Vec3 P = players[p].pos;
    const double s = pitch_scale;
    const double cx = t == 1 ? 150 * s : -150 * s;
    const double zone = std::sqrt((P[0] - cx) * (P[0] - cx) + P[2] * P[2]);
    const bool in_zone = zone < 84 * s;
    auto full = [&](std::size_t k) {
        const double pot = power_bar.pots[t][k];
        // A pot of 0 never counts as full, though any sub value from 0 up would reach it.
        return power_bar.sub[t][k] >= pot && pot > 0;
    };

    bool countdown_only = false;
    if (in_zone && team.shot.left == 0) {
        if (full(2) && team.c1 >= 49) {
            // Drawn before the conditions are tested, so the number of draws does not depend on
            // special_tackle.
            const double u = rand.unit();
            if (!team.special_tackle && u < team.special_shoot_weight) {
                if (special_move(t, p)) return;
                team.c1 = 0;
                // If special_move returns false but has set a countdown, no second wind-up is
                // planned over it.
                if (team.shot.left != 0) countdown_only = true;
            } else {
                team.c1 = 0;
            }
        }
        if (!countdown_only) {
            // In the outer part of the zone, from 50.4 to 84 at scale 1, a shot needs |z| below 20
            // and a one in ten draw. The draw is made whatever z is, and again on each call until
            // a plan starts.
            if (!(zone < 0.6 * 84 * s)) {
                const double u = rand.unit();
                if (!(std::fabs(P[2]) < 20 && u < 0.1)) return;
            }
            const float q = team.shooting_skill * 24.0f;
            const double qd = q;
            const double u = rand.unit();
            // A random length between skill and the full 24 ticks: skill 0.5 gives 12 x u + 13, so
            // 13 at u = 0 and 24 after the clamp at u = 1.
            std::int32_t n = trunc_i32((24 - qd) * u + qd + 1);
            n = n == INT32_MIN ? 2 : std::clamp(n, 2, 24);
            team.receiver.reset();
            team.target = P;
            team.shot.hoop.reset();
            team.shot.power = 0;
            team.shot.left = team.shot.total = n;
            events.push_back({EventKind::ShotPlanned, tick, 0, 0, static_cast<std::uint64_t>(n), p});
        }
    } else if (!in_zone && holder == p) {
        if (full(3) && team.c1 >= 49) {
            const double u = rand.unit();
            team.c1 = 0;
            if (!team.special_tackle && team.uber_weight > u && uber_move(t)) return;
        }
    }

    if (team.shot.left <= 0) return;
    team.shot.left -= 1;
    if (team.shot.left == 0) {
        // Released before the hoop pick, so this step draws nothing and uses the hoop and power of
        // the step before. A wind-up of n therefore ends at power (n - 1) / n.
        shoot(t, p);
        return;
    }

    std::vector<shooting::Candidate> list;
    for (Index i = 0; i < hoops.size(); ++i)
        if (hoops[i].team == 1 - t) list.emplace_back(i, hoops[i].pos);
    const Player& keeper = players[teams[1 - t].keeper];
    const std::optional<Vec3> keeper_pos = keeper.present ? std::optional<Vec3>(keeper.pos) : std::nullopt;
    const auto h = shooting::pick_hoop(rand, P, keeper_pos, list, team.shooting_skill);
    // The direction when no hoop is picked, as with an absent keeper: straight at the attacked
    // end. The bearing search below still finds a hoop.
    Vec3 d{attack_sign(t), 0, 0};
    if (h) {
        const Vec3 to = sub(hoops[*h].pos, P);
        const double l = len(to);
        // l includes the height, so the flattened vector is shorter than 1 until unit restores it.
        d = l > 0 ? Vec3{to[0] / l, 0, to[2] / l} : Vec3{0, 0, 0};
    }
    team.shot.power = static_cast<double>(team.shot.total - team.shot.left) / team.shot.total;
    d = unit(Vec3{d[0], 0, d[2]});
    team.shot.hoop = shooting::nearest_bearing(P, d, list);
    aim_hoop = team.shot.hoop;
    aim_power = team.shot.power;
}

void Match::shoot(Index t, Index p) {
    Team& team = teams[t];
    // Cleared before the check for a hoop, so they go even when no shot follows.
    team.lock = {0, std::nullopt};
    team.receiver.reset();
    const std::optional<Index> h = team.shot.hoop;
    team.shot.hoop.reset();
    if (!h) return;
    const Vec3& P = players[p].pos;
    const Vec3& to = hoops[*h].pos;
    // From 20 to 30 units per second. At power 0.5 a hoop 50 away takes 50 / 25 x 24 = 48 ticks.
    const double speed = 10 * team.shot.power + 20;
    std::int32_t ticks = trunc_i32(len(sub(to, P)) / speed * 24);
    ticks = ticks == INT32_MIN ? 5 : std::max(ticks, 5);
    const std::uint32_t end = tick + static_cast<std::uint32_t>(ticks);
    flight = Flight{false, flight::Shot{*h, t}, tick, end, P, to};
    holder.reset();
    // The event names the last tick before the flight's end, hence end - 1.
    events.push_back({EventKind::Shoot, tick, 0, 0, end - 1, p, *h, team.shot.power});
}

}  // namespace zvk_sim::world
