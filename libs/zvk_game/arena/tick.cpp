/*
 * Turns each simulation tick into what the scene shows: animation clips for the flyers, goal
 * effects and camera cuts. ticked sets the last snapshot aside, feeds motion to the flights, then
 * walks the events added since its last call, sending them through requests::of_event and handing
 * the resulting clips to the flights. advance runs those flights forward in time, and ticked calls
 * it only when the clock has fallen behind. Both share last_advance, and ticked relies on the
 * event list growing at its end.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <utility>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/arena/arena.hpp"

namespace zvk_game::arena {
namespace {

using zvk_sim::world::EventKind;
using zvk_sim::world::Role;

// Seconds in one simulation tick, and also the longest step the animation takes.
constexpr double kTick = 1.0 / 24.0;

std::string clip_list(const std::vector<zvk_game::flyer::Clip>& clips) {
    std::string out = "[";
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (i) out += ", ";
        out += zvk_core::debug_str(clips[i].name);
    }
    return out + "]";
}

Request clip(std::size_t player, std::string name, float speed, float start) {
    return {player, {{std::move(name), speed, start}}};
}

}  // namespace

namespace requests {

// Names the quarter around a player in which (x, z) lies, from the signed horizontal angle between
// `forward` and the target; height is ignored. With forward (0, 0, 1), a target along +x gives
// atan2(1, 0) = pi/2, so "r"; one along -x gives -pi/2, lifted to 3pi/2, so "l".
const char* quadrant(const Vec3d& position, const Vec3d& forward, double x, double z) {
    const double dx = x - position[0], dz = z - position[2];
    double a = std::atan2(dx * forward[2] - dz * forward[0], dz * forward[2] + dx * forward[0]);
    if (a < 0) a += 2 * std::numbers::pi;
    constexpr double q = std::numbers::pi / 4;
    // The front quarter straddles zero, so it is tested from both ends: below pi/4, or from 7pi/4
    // up.
    if (a < q || a >= 7 * q) return "f";
    if (a < 3 * q) return "r";
    if (a < 5 * q) return "b";
    return "l";
}

// Maps one event to clip requests. The meaning of a, b and c changes with the event kind, so each
// case picks out its own indices and checks them before use; one out of range yields no request.
std::vector<Request> of_event(const zvk_sim::world::Match& match, const zvk_sim::world::Event& event,
                              const Snapshot& previous) {
    std::vector<Request> out;
    const auto& players = match.players;
    const auto valid = [&](std::uint64_t i) { return i < players.size(); };
    const auto seeker = [&](std::uint64_t i) { return players[i].role == Role::Seeker; };
    const auto toward = [&](std::size_t p, const Vec3d& at) { return quadrant(players[p].pos, players[p].fwd, at[0], at[2]); };
    const auto side = [&](std::size_t p, const Vec3d& at, const char* first, const char* second) {
        return left_or_right(p, players[p].pos, players[p].fwd, first, second, at[0], at[2]);
    };
    const auto catch_clip = [&](std::size_t p) {
        const Vec3d& ball = previous.lobbet;
        const Vec3d& at = players[p].pos;
        const Vec3d& f = players[p].fwd;
        const double dx = ball[0] - at[0], dz = ball[2] - at[2];
        // The sign of the angle that quadrant uses: positive is right, and a ball exactly ahead
        // counts as left. The tick's parity then picks the h or s variant, so the same event gives
        // the same clip again.
        const bool right = std::atan2(dx * f[2] - dz * f[0], dx * f[0] + dz * f[2]) > 0;
        return one(p, fmt::format("med_na_kpch_catch_{}{}_lb", right ? "r" : "l", event.tick % 2 == 1 ? "h" : "s"));
    };
    switch (event.kind) {
    case EventKind::WindUp:
    case EventKind::ShotPlanned: {
        // The acting player sits in a for WindUp but in b for ShotPlanned.
        const std::uint64_t p = event.kind == EventKind::WindUp ? event.a : event.b;
        if (valid(p) && !seeker(p))
            out.push_back({p, {{"med_na_kpch_throw_ph_lb", 1.0f, 0.0f}, {"med_na_kpch_throw_ch_lb", 1.0f, 0.0f}}});
        break;
    }
    case EventKind::Release:
        if (!valid(event.b) || seeker(event.b)) break;
        // A volley needs no target; the throw does, since its clip name carries the direction
        // toward player c.
        if (event.sub2 != 0)
            out.push_back(one(event.b, "med_na_ch_volley_hit7fr"));
        else if (valid(event.c))
            out.push_back(clip(event.b, fmt::format("med_na_kpch_throw_{}s_lb", toward(event.b, players[event.c].pos)),
                               1.3f, 5.0f));
        break;
    case EventKind::Catch:
        if (valid(event.a) && !seeker(event.a)) out.push_back(catch_clip(event.a));
        break;
    case EventKind::Shoot:
        if (valid(event.b) && !seeker(event.b) && event.c < match.hoops.size())
            out.push_back(clip(event.b, fmt::format("med_na_kpch_throw_{}h_lb", toward(event.b, match.hoops[event.c].pos)),
                               1.3f, 5.0f));
        break;
    case EventKind::Pickup:
        if (!valid(event.a)) break;
        // Tested before the role, so a seeker can get this clip but not the ordinary catch.
        if (event.sub == 9)
            out.push_back(side(event.a, previous.lobbet, "med_na_kpch_catch_ls_lb", "med_na_kpch_catch_rs_lb"));
        else if (!seeker(event.a))
            out.push_back(catch_clip(event.a));
        break;
    case EventKind::LungeStart:
        if (valid(event.a)) out.push_back(one(event.a, "med_na_ch_bsttackle"));
        break;
    case EventKind::LungeFailed:
        if (valid(event.a)) out.push_back(one(event.a, "med_na_ch_bsttackle_miss"));
        break;
    case EventKind::TackleStart:
        if (!valid(event.b) || !valid(event.c)) break;
        if (event.sub != 0)
            out.push_back(one(event.b, "med_na_ch_bsttackle_end"));
        else
            out.push_back(side(event.b, players[event.c].pos, "med_na_ch_tackle_l_lb", "med_na_ch_tackle_r_lb"));
        // The tackled player reacts whichever clip the tackler got, in the direction measured from
        // their own facing toward the tackler.
        out.push_back(one(event.c, fmt::format("med_na_kpch_gethit_{}", toward(event.c, players[event.b].pos))));
        break;
    case EventKind::DodgedPast:
        if (valid(event.a) && match.holder && valid(*match.holder))
            out.push_back(side(event.a, players[*match.holder].pos, "med_na_ch_pushmiss_l_lb", "med_na_ch_pushmiss_r_lb"));
        break;
    case EventKind::DodgeStart:
        if (valid(event.a)) out.push_back(one(event.a, "med_na_na_flyroll_c"));
        break;
    case EventKind::SeekerRace: {
        // With a team above 1, the index 1 - team below would wrap round to a huge number.
        if (!match.race || event.b > 1) break;
        const std::size_t team = event.b;
        const std::size_t p = match.teams[team].seeker;
        if (!valid(p)) break;
        // event.a packs the code in its low byte and a flag in the next: 0x0106 is code 6 with the
        // flag set.
        const auto code = event.a & 0xffu;
        const bool flag = ((event.a >> 8) & 0xffu) != 0;
        // Equal offsets count as not wider, which selects the right-hand clips.
        const bool wider = match.race->seekers[team].offset > match.race->seekers[1 - team].offset;
        if (code == 0)
            out.push_back(one(p, match.teams[team].human ? "sml_na_sk_catchwhisket_na" : "sml_na_sk_flycatch"));
        else if (code == 2)
            out.push_back(one(p, "sml_na_sk_catchwhisket_na"));
        else if (code == 3)
            out.push_back(one(p, wider ? "sml_na_sk_bargeLeft_c" : "sml_na_sk_bargeright_c"));
        else if (code == 4)
            out.push_back(one(p, wider ? "sml_na_sk_gethit_l" : "sml_na_sk_gethit_r"));
        else if (code == 6 && flag)
            out.push_back(one(p, "sml_na_sk_flycatch"));
        break;
    }
    case EventKind::RammetWarning:
        // The warning looks at the rammet with the player's own team index; BatAway below takes
        // the other one.
        if (valid(event.a) && players[event.a].team < 2)
            out.push_back(side(event.a, match.rammets[players[event.a].team].pos, "med_na_bt_hitbg_l1", "med_na_bt_hitbg_r1"));
        break;
    case EventKind::RammetHit: {
        if (!valid(event.b) || event.a > 1) break;
        const std::size_t v = event.b;
        // Beaters and the remaining roles use all four directions. Seekers get just left or right,
        // so hits from the front or back play the right clip.
        const std::string q = toward(v, match.rammets[event.a].pos);
        if (players[v].role == Role::Beater)
            out.push_back(one(v, "med_na_bt_gethit_" + q));
        else if (players[v].role == Role::Seeker)
            out.push_back(one(v, q == "l" ? "sml_na_sk_gethit_l" : "sml_na_sk_gethit_r"));
        else
            out.push_back(one(v, "med_na_kpch_gethit_" + q));
        break;
    }
    case EventKind::BatAway:
        if (valid(event.a) && players[event.a].team < 2)
            out.push_back(side(event.a, match.rammets[1 - players[event.a].team].pos, "med_na_bt_hitbg_l2",
                               "med_na_bt_hitbg_r2"));
        break;
    default:
        break;
    }
    return out;
}

}  // namespace requests

// Runs the flights from last_advance up to t. The first call only sets the starting point, and a t
// that is not later, or is NaN, changes nothing.
void Arena::advance(double t) {
    if (!last_advance) {
        last_advance = t;
        return;
    }
    if (!(t > *last_advance)) return;
    // A far jump of the clock is bounded: the animation needs no more than
    // a few seconds to settle.
    double c = std::max(*last_advance, t - 10.0);
    while (c < t) {
        // Long gaps are cut into ticks plus a remainder: 0.1 s becomes 1/24, 1/24 and about
        // 0.0167.
        const double step = std::min(t - c, kTick);
        for (auto& slot : flyers) {
            if (!slot || !slot->flight) continue;
            zvk_game::flyer::Triggers triggers;
            slot->flight->update(tunings, triggers, static_cast<float>(step));
        }
        c += step;
    }
    // Taken from t rather than c, so rounding in the summed steps does not carry into the next
    // call.
    last_advance = t;
}

// `time` is the end of the tick and t0 its start. The order matters: catch the flights up, shift
// the snapshots, feed the inputs, handle the events, and last the shots and the camera.
void Arena::ticked(const zvk_sim::world::Match& match, double time) {
    const double t0 = time - kTick;
    if (!last_advance) {
        last_advance = t0;
    } else if (time - *last_advance > 2 * kTick) {
        // Reached after more than two ticks without an advance, as from 1.0 to 1.125 s. The
        // flights are brought to t0 before they get this tick's inputs, while the effects take a
        // single tick's step however long the gap was.
        advance(t0);
        const auto actors = fx_actors(match, {static_cast<float>(match.ball_pos[0]), static_cast<float>(match.ball_pos[1]),
                                              static_cast<float>(match.ball_pos[2])},
                                      1.0f);
        fx.update(actors, static_cast<float>(kTick));
    }

    // The old snapshot must move aside before the new one is taken, because of_event reads the
    // ball's earlier place from it.
    previous = std::move(snapshot);
    snapshot = Snapshot::of(match);

    for (std::size_t i = 0; i < match.players.size() && i < flyers.size(); ++i) {
        auto& slot = flyers[i];
        if (!slot || !slot->flight) continue;
        const auto& p = match.players[i];
        // Horizontal right of fwd: (0, 0, 1) gives (1, 0, 0), the side that quadrant calls "r".
        const Vec3d side{p.fwd[2], 0, -p.fwd[0]};
        // An empty holder equals no index, so this is false for everyone then.
        const bool holds = match.holder == i;
        const bool boost = match.race && p.role == zvk_sim::world::Role::Seeker && p.team < 2 &&
                           match.race->seekers[p.team].boosting;
        slot->flight->tick(p.vel, side, p.fwd, holds, boost, tunings);
    }

    const bool fx_debug = std::getenv("ZVK_FX_DEBUG") != nullptr;
    const bool flyer_debug = std::getenv("ZVK_FLYER_DEBUG") != nullptr;
    std::vector<std::pair<std::size_t, std::string>> seen;
    // Resumes after the events already handled. If the list has become shorter, the loop does
    // nothing and the cursor drops to the new size afterwards.
    for (std::size_t k = event_cursor; k < match.events.size(); ++k) {
        const auto& event = match.events[k];
        switch (event.kind) {
        case EventKind::Goal:
            // This break leaves just the switch; the event still goes through of_event below.
            if (event.b >= match.hoops.size()) break;
            if (fx_debug) std::cerr << fmt::format("effects: tick {} goal in hoop {}\n", event.tick, event.b);
            goal_hoop = event.b;
            fx.goal_active = true;
            fx.goal_position = {static_cast<float>(match.hoops[event.b].pos[0]),
                                static_cast<float>(match.hoops[event.b].pos[1]),
                                static_cast<float>(match.hoops[event.b].pos[2])};
            // Stamped on the effects' own clock, not with `time`.
            fx.goal_start = fx.clock;
            break;
        case EventKind::Restart:
            if (fx_debug) std::cerr << fmt::format("effects: tick {} kick-off\n", event.tick);
            goal_hoop.reset();
            break;
        case EventKind::KickOffWindow:
            kick_off = true;
            break;
        case EventKind::SeekerRace:
            // These ticks are noted even when match.race is empty, a case in which of_event gives
            // no clip.
            if (event.b < 2) {
                const auto code = event.a & 0xffu;
                if (code == 3) barge_ticks[event.b] = event.tick;
                if (code == 4) hit_ticks[event.b] = event.tick;
            }
            break;
        default:
            break;
        }
        for (auto& request : requests::of_event(match, event, previous)) {
            if (request.clips.empty()) continue;
            // Within one call a player gets a given leading clip once: a WindUp and a ShotPlanned
            // for the same player in one batch give a single throw.
            std::pair<std::size_t, std::string> key{request.player, request.clips[0].name};
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
            seen.push_back(std::move(key));
            if (request.player >= flyers.size() || !flyers[request.player] || !flyers[request.player]->flight) continue;
            if (flyer_debug)
                std::cerr << fmt::format("t {} player {}: {}\n", zvk_core::fixed(time, 2), request.player,
                                         clip_list(request.clips));
            auto& flight = *flyers[request.player]->flight;
            // The motion changes only when the flight answers true to the clips.
            if (flight.event(request.clips, tunings.ANIM_EVENT_BLEND_TIME_MS, tunings))
                flight.motion = zvk_game::flyer::kArenaMove;
        }
    }
    event_cursor = match.events.size();

    if (shots.tick(match)) {
        // Both cut flags are raised before step_camera runs for this tick.
        camera.cut = true;
        if (split) split->camera.cut = true;
    }
    step_camera(match);
}

}  // namespace zvk_game::arena
