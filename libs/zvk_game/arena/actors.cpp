/*
 * Describes the running match to the effects as a flat list of actors with tags: players, hoops,
 * rammets, Lobbet, Whisket and, last, the world. Places are interpolated between the arena's two
 * snapshots, while tags, velocities and facings come from the live match. Some tags mark a change
 * since the previous call: fx_actors keeps per-player highlights for this and clears kick_off once
 * told, so a second call for the same moment would not repeat them.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/arena/arena.hpp"
#include "zvk_game/arena/between.hpp"
#include "zvk_game/fx/vec.hpp"

namespace zvk_game::arena {
namespace {

using zvk_game::fx::Actor;
using zvk_game::fx::ActorState;
using FVec = zvk_game::fx::Vec3;
using zvk_game::fx::operator+;
using zvk_game::fx::operator-;
using zvk_game::fx::operator*;

const FVec kZero{0, 0, 0};

std::string trigger_list(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += zvk_core::debug_str(names[i]);
    }
    return out + "]";
}

// Picks the other team's hoop that lies closest to the player's line of sight, by the largest
// cosine. With forward (0, 0, 1) from the origin, a hoop at (3, 0, 4) scores 4 / 5 = 0.8 and one
// at (0, 0, 10) scores 1 and wins. Hoops behind the player count too, so a lone candidate is taken
// even with a negative score; on a tie the later hoop wins.
std::optional<std::size_t> aimed_hoop(const zvk_sim::world::Match& match, std::size_t player) {
    const auto& p = match.players[player];
    std::optional<std::size_t> best;
    double best_dot = 0;
    for (std::size_t h = 0; h < match.hoops.size(); ++h) {
        if (match.hoops[h].team == p.team) continue;
        const Vec3d d{match.hoops[h].pos[0] - p.pos[0], match.hoops[h].pos[1] - p.pos[1],
                      match.hoops[h].pos[2] - p.pos[2]};
        const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Guards the division below; written as a negation so that a NaN distance is skipped as
        // well.
        if (!(l > 0) || !std::isfinite(l)) continue;
        const double dot = (d[0] * p.fwd[0] + d[1] * p.fwd[1] + d[2] * p.fwd[2]) / l;
        if (!best || dot >= best_dot) best = h, best_dot = dot;
    }
    return best;
}

}  // namespace

FVec Arena::player_position(const zvk_sim::world::Match& match, std::size_t player, float alpha) const {
    const Vec3d now = match.players[player].pos;
    // The two snapshots are checked apart: a player found in only one of them is blended between
    // that place and the live one.
    const Vec3d a = player < previous.positions.size() ? previous.positions[player] : now;
    const Vec3d b = player < snapshot.positions.size() ? snapshot.positions[player] : now;
    return to_float(lerp(a, b, alpha));
}

std::optional<FVec> Arena::whisket_position(const zvk_sim::race::Race* race, std::int32_t race_ticks,
                                            float alpha) const {
    if (!snapshot.whisket) return std::nullopt;
    // On the first tick with a Whisket there is no earlier place, so both ends are the same and it
    // does not slide in from elsewhere.
    const Vec3d from = previous.whisket ? *previous.whisket : *snapshot.whisket;
    const FVec p = to_float(lerp(from, *snapshot.whisket, alpha));
    // Seconds into the race, at 24 ticks a second. Without a race the huge value fails the test
    // below, so the simulated place is returned at once. That limit, 3.1666667, is 2.2 plus the
    // 0.9666667 the glide lasts.
    const float s =
        race ? (static_cast<float>(race_ticks) + alpha) / 24.0f : std::numeric_limits<float>::max();
    if (!views || !(s < 3.1666667f)) return p;
    const auto v = zvk_game::matchcam::View::blend(views->current, views->previous, alpha);
    const FVec d = zvk_game::fx::normalize_or({v.dir.x, v.dir.y, v.dir.z}, kZero);
    FVec w = zvk_game::fx::normalize_or({v.up.x, v.up.y, v.up.z}, kZero);
    // Takes out the part of up that runs along the view direction, leaving w square to d. If
    // nothing is left, because both were parallel, the world's up serves.
    w = zvk_game::fx::normalize_or(w - d * zvk_game::fx::dot(w, d), {0, 1, 0});
    const float k = v.fov * 0.75f * static_cast<float>(std::numbers::pi) / 180.0f;
    // At distance 2 an angle k reaches 2 * tan(k / 2) from its middle, and the anchor sits at 0.74
    // of that along w. With fov 60, k is 45 degrees and m is about 0.61.
    const float m = 2.0f * std::tan(k / 2.0f) * 0.74f;
    const FVec anchor = FVec{v.eye.x, v.eye.y, v.eye.z} + d * 2.0f + w * m;
    const float r = std::clamp((s - 2.2f) / 0.9666667f, 0.0f, 1.0f);
    // Smoothstep, so the glide starts and ends without a jerk. At tick 64 with alpha 0.4, s is
    // 2.683, r is 0.5 and q is 0.5: halfway between anchor and place. Up to 2.2 s, r is 0 and only
    // the anchor counts.
    const float q = r * r * (3.0f - 2.0f * r);
    const FVec out = p * q + anchor * (1.0f - q);
    // A view of outside numbers may be broken; the simulated place still holds.
    for (float c : out)
        if (!std::isfinite(c)) return p;
    return out;
}

std::vector<ActorState> Arena::fx_actors(const zvk_sim::world::Match& match, const FVec& lobbet, float alpha) {
    // The finite test comes first because clamp would let a NaN through to the positions; such an
    // alpha shows the previous tick.
    alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
    std::vector<ActorState> out;
    if (highlights.size() < match.players.size()) highlights.resize(match.players.size());
    const bool race = match.race.has_value();
    const bool debug = std::getenv("ZVK_FX_TRIGGERS") != nullptr;
    // The side the effects treat as their own: the set view team, else the first human team, else
    // team 0.
    const std::size_t own = view_team ? *view_team : match.teams[0].human ? 0 : match.teams[1].human ? 1 : 0;
    const double w = match.pitch_scale;
    std::optional<std::size_t> holder_aim;

    for (std::size_t t = 0; t < 2; ++t) {
        const auto& team = match.teams[t];
        // One active player per side: the one the match names, else the ball's holder if he is on
        // this side, else the chaser nearest to the ball.
        std::optional<std::size_t> side_active;
        if (team.active)
            side_active = *team.active;
        else if (match.holder && *match.holder < match.players.size() && match.players[*match.holder].team == t)
            side_active = *match.holder;
        else
            side_active = match.chaser_nearest(t, match.ball_pos);
        const std::array<std::pair<std::size_t, const char*>, 7> slots = {{{team.keeper, "KEEPER"},
                                                                           {team.chasers[0], "CHASER1"},
                                                                           {team.chasers[1], "CHASER2"},
                                                                           {team.chasers[2], "CHASER3"},
                                                                           {team.beaters[0], "BEATER1"},
                                                                           {team.beaters[1], "BEATER2"},
                                                                           {team.seeker, "SEEKER"}}};
        for (const auto& [i, role] : slots) {
            if (i >= match.players.size() || !match.players[i].present) continue;
            const auto& p = match.players[i];
            const bool holds = match.holder == i;
            const bool active = !race && side_active == i;
            // The goal area is a circle on the ground plane, height ignored, round x = -150 for
            // team 0 and +150 for team 1, all scaled by the pitch. At scale 1 a team 0 player at x
            // -100, z 60 is sqrt(50² + 60²) = 78.1 away, under 84 and so inside.
            const double gx = t == 1 ? 150 * w : -150 * w;
            const double dx = p.pos[0] - gx, dz = p.pos[2];
            const bool g = std::sqrt(dx * dx + dz * dz) < 84 * w;
            std::vector<std::string> tags;
            if (active) {
                tags.emplace_back("ACTIVE");
                if (g) tags.emplace_back("IN_GOAL_AREA");
            }
            if (holds) tags.emplace_back("POSSESSION");
            if (team.pass_target == i) tags.emplace_back("PASS_TARGET");
            bool boosting = false;
            if (race)
                boosting = team.seeker == i && match.race->seekers[t].boosting;
            else if (active && team.human)
                boosting = team.boost_hold > 0;
            if (boosting) tags.emplace_back("BOOST");
            if (race)
                tags.emplace_back("SEEKING");
            else if (!boosting && !active)
                tags.emplace_back("NORMAL");
            // Still holds the result of the previous call; the transition tests must read it
            // before it is overwritten further down.
            auto& h = highlights[i];
            if (active) {
                // Fires when the holder crosses the goal area's edge, or when possession changes
                // outside it. The last test matters because possession is stored as false for a
                // holder inside the area; without it the tag would repeat on every call there.
                if ((holds && g != h.in_goal_area) || (holds != h.possession && !h.in_goal_area))
                    tags.emplace_back("STATE_TRANSITION");
                const bool other_holds =
                    match.holder && *match.holder < match.players.size() && match.players[*match.holder].team != t;
                // For a human side's player who becomes active without the ball, while an opponent
                // or nobody holds it. A teammate holding it gives no tag.
                if (team.human && ((other_holds && !h.active && !h.possession && !holds) ||
                                   (!match.holder && !h.active && !h.possession && !holds)))
                    tags.emplace_back("STATE_TRANSITION_DEFENSE");
                // Exactly one of the three flags is set for an active player, so one highlight tag
                // follows.
                h = {!holds, holds && !g, holds && g};
                if (h.active) tags.emplace_back("HIGHLIGHT_ACTIVE");
                if (h.possession) tags.emplace_back("HIGHLIGHT_POSSESSION");
                if (h.in_goal_area) tags.emplace_back("HIGHLIGHT_IN_GOAL_AREA");
            } else {
                // Forgetting the state here lets the transitions fire afresh when the player
                // becomes active again.
                h = {};
            }
            if (debug) std::cerr << fmt::format("effects: tick {} player {} {}\n", match.tick, i, trigger_list(tags));
            ActorState state;
            state.actor = Actor::player(static_cast<std::uint32_t>(i));
            state.tags = std::move(tags);
            state.name = role;
            // Relative to the viewer: 0 is the own side, whichever team index that is.
            state.team = p.team == own ? 0 : 1;
            state.position = player_position(match, i, alpha);
            state.velocity = to_float(p.vel);
            state.facing = to_float(p.fwd);
            out.push_back(std::move(state));
            if (holds) holder_aim = aimed_hoop(match, i);
        }
    }

    // The match's own aim goes before the hoop guessed from where the holder faces.
    std::optional<std::size_t> target = match.aim_hoop ? std::optional<std::size_t>(*match.aim_hoop) : holder_aim;
    for (std::size_t h = 0; h < match.hoops.size(); ++h) {
        ActorState state;
        state.actor = Actor::hoop(static_cast<std::uint32_t>(h));
        // One tag per hoop: a goal hides the target mark. An unset optional equals no index, so
        // without either the hoop just glows.
        state.tags = {goal_hoop == h ? "GOAL" : target == h ? "TARGET" : "GLOW"};
        state.position = to_float(match.hoops[h].pos);
        out.push_back(std::move(state));
    }

    for (std::size_t r = 0; r < 2; ++r) {
        const auto& rammet = match.rammets[r];
        if (!rammet.present) continue;
        ActorState state;
        state.actor = Actor::rammet(static_cast<std::uint32_t>(r));
        state.tags = {rammet.state == zvk_sim::rammet::State::Flying ? "ATTACKING" : "NORMAL"};
        state.team = static_cast<std::uint32_t>(r);
        state.position = to_float(lerp(previous.rammets[r], snapshot.rammets[r], alpha));
        state.velocity = to_float(rammet.vel);
        state.facing = zvk_game::fx::normalize_or(state.velocity, kZero);
        out.push_back(std::move(state));
    }

    // Carries no tags, and its place is the caller's, used without interpolation.
    ActorState ball;
    ball.actor = Actor::of(Actor::Kind::Lobbet);
    ball.position = lobbet;
    ball.velocity = to_float(match.ball_vel);
    ball.facing = zvk_game::fx::normalize_or(ball.velocity, kZero);
    out.push_back(std::move(ball));

    if (auto at = whisket_position(race ? &*match.race : nullptr, race ? match.race->ticks : 0, alpha)) {
        ActorState state;
        state.actor = Actor::of(Actor::Kind::Whisket);
        state.position = *at;
        out.push_back(std::move(state));
    }

    ActorState world;
    world.actor = Actor::of(Actor::Kind::World);
    world.tags.emplace_back("ALWAYS_ON");
    world.tags.emplace_back(!match.holder && match.flight && match.flight->flat ? "LOBBET_SUPERTRAIL"
                                                                                : "LOBBET_NORMALTRAIL");
    if (goal_hoop) world.tags.emplace_back("GOAL_SCORED");
    if (kick_off) world.tags.emplace_back("LOBBET_KICKED_OFF");
    // Cleared after reading, so each kick-off is told in one call only.
    kick_off = false;
    if (race) world.tags.emplace_back("WHISKET_TRAIL");
    out.push_back(std::move(world));
    return out;
}

}  // namespace zvk_game::arena
