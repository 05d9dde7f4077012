/*
 * Decides when a set piece replaces the live camera and computes its picture. Shots::tick reads
 * the events added since its last call and then moves `kind` along; Shots::view only reads that
 * state, so tick has to run first in each tick. A kick-off goes from its shot through the blend
 * back to none, while a goal shot holds until a restart event.
 */
#include "zvk_game/matchcam/shots.hpp"

#include <algorithm>
#include <cmath>

namespace zvk_game::shots {

namespace sm = scene_math;
using zvk_sim::world::EventKind;
using zvk_sim::world::Match;
using matchcam::View;

namespace {

constexpr std::uint32_t blend_ticks = 36;

View kick_off_shot(const Match& m, zvk_sim::Index team) {
    const float f = static_cast<float>(m.pitch.floor({0, 0, 0}));
    // Only teams 0 and 1 exist; the caller passes no other.
    const float z = m.attack_sign(team == 0 ? 0 : 1) < 0 ? 20.0f : -20.0f;
    // The aim is a point 2 above the floor at the centre: the eye is 3 above it, and the direction
    // drops by 1 over the 20 to the middle.
    return {{0, f + 3, z}, sm::normalize_or({0, -1, -z}, {0, 0, 1}), {0, 1, 0}, 55};
}

}  // namespace

bool Shots::tick(const Match& m) {
    bool cut = false;
    const auto& ev = m.events;
    // If the event list has become shorter than the stored index, nothing is read and the index is
    // set to the new end below.
    const std::size_t from = std::min(event_index, ev.size());
    for (std::size_t i = from; i < ev.size(); ++i) {
        if (ev[i].kind == EventKind::Goal) {
            // The search covers the whole unread batch, so a move logged after the goal on the
            // same tick counts too.
            const bool scripted = std::any_of(ev.begin() + static_cast<std::ptrdiff_t>(from), ev.end(), [&](const auto& e) {
                return (e.kind == EventKind::SpecialMove || e.kind == EventKind::UberMove) && e.tick == ev[i].tick;
            });
            if (!scripted) {
                kind = 3;
                lobbet = sm::of(m.ball_pos);
            }
        } else if (ev[i].kind == EventKind::Restart) {
            // Events apply in order, so a restart after a goal in the same batch cancels the goal
            // shot. The switch below may then go on to kind 1 in this same call.
            kind = 0;
            cut = true;
        }
    }
    event_index = ev.size();

    switch (kind) {
    case 0:
        if (m.kick_off && !m.holder) kind = 1;
        break;
    case 1:
        if (!m.kick_off) {
            kind = 2;
            counter = 0;
            cut = true;
        }
        break;
    case 2:
        if (++counter >= blend_ticks) kind = 0;
        break;
    default:
        break;
    }
    return cut;
}

View Shots::view(const Match& m, zvk_sim::Index team, const View& live) const {
    switch (kind) {
    case 1:
        return kick_off_shot(m, team);
    case 2: {
        const View shot = kick_off_shot(m, team);
        const float u = std::min(static_cast<float>(counter) / static_cast<float>(blend_ticks), 1.0f);
        // Eases in and out: at counter 9, u is 0.25 and s is 0.15625, so a live field of view of
        // 70 gives about 57.3.
        const float s = u * u * (3 - 2 * u);
        View v;
        v.eye = shot.eye * (1 - s) + live.eye * s;
        v.dir = matchcam::slerp(shot.dir, live.dir, s);
        v.up = Vec3{0, 1, 0} * (1 - s) + live.up * s;
        v.fov = 55 + s * (live.fov - 55);
        return v;
    }
    case 3: {
        const Vec3 p = lobbet;
        // The eye takes the ball's side of the pitch; with z at 0 the end decides, x above 0
        // giving -13.2.
        const float z = p.z != 0 ? std::copysign(13.2f, p.z) : (p.x > 0 ? -13.2f : 13.2f);
        const Vec3 eye{p.x > 0 ? 86.0f : -86.0f, static_cast<float>(m.pitch.goal_height - 20) + 15.3f, z};
        return {eye, sm::normalize_or(p - eye, {1, 0, 0}), {0, 1, 0}, 55};
    }
    default:
        return live;
    }
}

}  // namespace zvk_game::shots
