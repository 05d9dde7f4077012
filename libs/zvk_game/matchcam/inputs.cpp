/*
 * Condenses the match state into the plain values one team's camera works from. The helpers turn
 * optional player indices into checked ones, choose whom the camera follows on each side and
 * average the hoop positions; Inputs::of calls them and fills in the rest. The match is only read,
 * and where a player or hoop is lacking, the ball or a fixed point stands in.
 */
#include "zvk_game/matchcam/inputs.hpp"

#include <fmt/format.h>

namespace zvk_game::matchcam {

using zvk_sim::Index;
using zvk_sim::world::Match;
using zvk_sim::world::Role;

std::string TeamError::text() const { return fmt::format("no camera team {}", team); }

namespace {

// Covers both a missing index and one past the end. The pointer leads into m.players, so it holds
// only while that list is unchanged.
const zvk_sim::world::Player* player_at(const Match& m, std::optional<Index> i) {
    if (!i || *i >= m.players.size()) return nullptr;
    return &m.players[*i];
}

// The holder when it plays for `team`, else the active player, else the
// chaser nearest the ball.
std::optional<Index> subject_of(const Match& m, Index team) {
    // Each candidate passes through player_at before its index is returned, so callers may index
    // m.players with the result directly.
    if (const auto* h = player_at(m, m.holder); h && h->team == team) return m.holder;
    if (player_at(m, m.teams[team].active)) return m.teams[team].active;
    const auto near = m.chaser_nearest(team, m.ball_pos);
    if (player_at(m, near)) return near;
    return std::nullopt;
}

// Mean of x and y over the hoops that `mine` selects, z = 0; `fallback`
// when hoops are out of play or none qualifies.
Vec3 hoop_centre(const Match& m, Index team, bool mine, Vec3 fallback) {
    if (!m.hoops_on) return fallback;
    float x = 0, y = 0;
    int n = 0;
    for (const auto& h : m.hoops) {
        // With `mine` true this keeps the team's own hoops, with false all others: for team 0 and
        // false, a hoop of team 1 gives false != false and is counted.
        if ((h.team == team) != mine) continue;
        x += static_cast<float>(h.pos[0]);
        y += static_cast<float>(h.pos[1]);
        ++n;
    }
    if (n == 0) return fallback;
    return {x / static_cast<float>(n), y / static_cast<float>(n), 0};
}

}  // namespace

zvk_core::Result<Inputs, TeamError> Inputs::of(const Match& m, Index team) {
    // Must come first: 1 - team and the indexing by team below hold only for 0 and 1.
    if (team > 1) return tl::make_unexpected(TeamError{team});
    const Index other = 1 - team;
    Inputs in;
    in.team = team;
    const auto* holder = player_at(m, m.holder);
    in.held = holder != nullptr;
    if (holder) {
        in.holder_team = holder->team;
        in.keeper_holds = holder->role == Role::Keeper;
    }
    in.ball = scene_math::of(m.ball_pos);
    in.ball_vel = scene_math::of(m.ball_vel);

    const auto mine = subject_of(m, team);
    // Position and velocity fall back to the ball together, so they describe the same object.
    in.subject = mine ? scene_math::of(m.players[*mine].pos) : in.ball;
    in.subject_vel = mine ? scene_math::of(m.players[*mine].vel) : in.ball_vel;
    const auto theirs = subject_of(m, other);
    in.rival = theirs ? scene_math::of(m.players[*theirs].pos) : in.ball;

    // For team 0 the fallbacks are x = -97.5 for the hoops under attack and 97.5 for its own; team
    // 1 gets the mirror image.
    const float side = team == 0 ? -97.5f : 97.5f;
    in.attack_hoops = hoop_centre(m, team, false, {side, 15, 0});
    in.own_hoops = hoop_centre(m, team, true, {-side, 15, 0});

    if (holder && holder->team == other && m.teams[team].special_tackle) in.tackle_target = scene_math::of(holder->pos);
    if (const auto& mv = m.teams[team].rammet) {
        const auto& r = m.rammets[team];
        in.rammet = RammetMove{mv->flying, scene_math::of(r.pos), scene_math::of(r.vel)};
    }
    in.rival_rammet = m.teams[other].rammet.has_value();
    in.floor = static_cast<float>(m.pitch.floor(m.ball_pos));
    in.boosting = m.teams[team].boost_hold > 0;

    if (m.challenge == 1) {
        std::size_t k = 0;
        for (const Index c : m.teams[team].chasers) {
            if (k == in.keep.size()) break;
            const auto* p = player_at(m, c);
            // The followed player is left out, being the subject already. k moves on only when a
            // position is stored, so keep fills from the front without gaps.
            if (!p || !p->present || (mine && *mine == c)) continue;
            in.keep[k++] = scene_math::of(p->pos);
        }
    }
    return in;
}

}  // namespace zvk_game::matchcam
