// The small player calls that the team update and the behaviours share.

#include "zvk_sim/world.hpp"

namespace zvk_sim::world {

void Match::command(Index player, const Vec3& to, const Vec3& to_vel, std::int32_t duration) {
    Player& p = players[player];
    p.cmd = Command{tick, tick + static_cast<std::uint32_t>(duration), p.pos, p.vel, to, to_vel};
}

std::optional<Index> Match::nearest_chaser(Index team, const Vec3& point, std::optional<Index> exclude) const {
    std::optional<Index> best;
    double best_d2 = 0;
    for (Index c : teams[team].chasers) {
        if (exclude && c == *exclude) continue;
        const Player& p = players[c];
        if (p.knocked > tick || !p.present) continue;
        const double d = len(sub(p.pos, point));
        const double d2 = d * d;
        if (!best || d2 < best_d2) {
            best = c;
            best_d2 = d2;
        }
    }
    return best;
}

std::optional<Index> Match::chaser_nearest(Index team, const Vec3& point) const {
    return nearest_chaser(team, point, std::nullopt);
}

}  // namespace zvk_sim::world
