// The small player calls that the team update and the behaviours share.

#include <algorithm>
#include <cmath>
#include <compare>

#include "zvk_core/cast.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_sim::world {

void Match::command(Index player, const Vec3& to, const Vec3& to_vel, std::int32_t duration) {
    Player& p = players[player];
    p.cmd = Command{tick, tick + static_cast<std::uint32_t>(duration), p.pos, p.vel, to, to_vel};
}

// Absent chasers are passed over, as are those whose knocked tick still lies ahead; knocked equal
// to tick counts as back up. A tie keeps the chaser listed first, and the result is empty when
// nobody qualifies.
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

namespace zvk_sim::world {

// With the receiver cleared, throw_after treats the thrower as the receiver unless one is set in
// between. The target likewise starts at the player's own position.
void Match::wind_up_start(Index t, Index player) {
    teams[t].receiver.reset();
    teams[t].target = players[player].pos;
    events.push_back({EventKind::WindUp, tick, 0, 0, player});
}

// The first rule that fits decides, so their order is the priority: an active player with rammet
// set, the receiver of a pass to this team, an active player able to play while last_team is the
// other team, then the nearest chaser.
std::optional<Index> Match::off_ball_active(Index t) const {
    const Team& team = teams[t];
    if (team.active && team.rammet) return team.active;
    if (flight) {
        if (const auto* pass = std::get_if<flight::Pass>(&flight->kind);
            pass && players[pass->receiver].team == t)
            return pass->receiver;
    }
    if (team.active && last_team == 1 - t) {
        const Player& a = players[*team.active];
        if (a.present && a.knocked <= tick) return team.active;
    }
    return nearest_chaser(t, holder ? players[*holder].pos : ball_pos, std::nullopt);
}

handling::Call Match::chase_call(Index player, const Vec3& stick) const {
    const Player& p = players[player];
    const double off = pitch.offset(height_graph, p.pos);
    const double y_target = p.role != Role::Keeper ? pitch.floor(p.pos) + off : p.pos[1];
    const double d = len(sub(ball_pos, p.pos));
    double gain = 1.0;
    // Beyond one unit the gain falls linearly with distance, more slowly for a ball high above the
    // waved floor: with h = 2 and d = 7 it is (12 - 6) / 12 = 0.5, and it reaches 0 at d = 13. A
    // ball at or below that floor gives 0.
    if (!(d <= 1)) {
        const double h = ball_pos[1] - (off + pitch.clamped_floor(p.pos));
        gain = !(h > 0) ? 0.0 : fmax((6 * h - (d - 1)) / (6 * h), 0.0);
    }
    const double rope = challenge ? 10.0 : teams[p.team].human ? 5.0 : 100.0;
    return handling::Call{stick,  std::pair{ball_pos, ball_vel}, holder == player, true, teams[p.team].tackle.stun,
                          y_target, gain, rope};
}

// With climb set this also records a kick in the match's height graph, so a second call in the
// same tick would count the turn twice. Without climb the player holds its height and the graph is
// untouched.
handling::Call Match::carrier_call_by(Index player, const Vec3& stick, bool climb, bool ai) {
    const Player& p = players[player];
    double y_target = p.pos[1];
    double gain = 0;
    if (climb) {
        const double k0 = ai ? joy_kick_scale * ai_kick_scale : joy_kick_scale;
        const Vec3 v{p.vel[0], 0, p.vel[2]};
        const Vec3 w{p.prev_vel[0], 0, p.prev_vel[2]};
        const Vec3 d = sub(v, w);
        const double m = len2(d) >= 0.1 && len2(v) >= 0.1 ? len(w) : 0.0;
        // The sign tells the turning directions apart: going from (10, 0, 0) to (9, 0, 3) gives 9
        // * 3 - 3 * (-1) = 30, a positive kick, and the mirrored turn towards negative z a
        // negative one.
        const double turn = v[0] * d[2] - v[2] * d[0] > 0 ? m : -m;
        const double k = k0 * turn;
        pitch::HeightGraph& g = height_graph;
        g.kicks[g.next_kick] = k;
        g.next_kick = (g.next_kick + 1) % g.kicks.size();
        double sum = -0.0;
        for (std::size_t i = 0; i < g.kicks.size(); ++i) sum += g.kicks[(g.next_kick + i) % g.kicks.size()];
        // A kick reaches the wave only if it beats the ring's mean, which already includes it:
        // after four zeros a kick of 2 faces a mean of 0.4 and is added, but the fifth of five
        // kicks of 2 adds nothing.
        if (k > sum / static_cast<double>(g.kicks.size())) g.wave_rate += k;
        y_target = pitch.clamped_floor(p.pos) + pitch.offset(height_graph, p.pos);
        gain = 0.2;
    }
    return handling::Call{stick, std::nullopt, true, true, teams[p.team].tackle.stun, y_target, gain, 5.0};
}

CarrierState Match::enter_pass(Index t, Index h) {
    const Team& team = teams[t];
    const Player& hp = players[h];
    std::vector<Index> mates;
    for (Index c : team.chasers)
        if (c != h) mates.push_back(c);
    std::size_t k = 0;
    for (std::size_t i = 1; i < mates.size(); ++i)
        if (std::fabs(players[mates[i]].pos[2]) < std::fabs(players[mates[k]].pos[2])) k = i;
    const double u1 = rand.unit();
    Vec3 dir{};
    if (hp.role == Role::Keeper || static_cast<double>(team.ai.prob_direct_pass) > u1) {
        const double ex = hp.pos[0] / (0.4 * pitch_length);
        const double ez = hp.pos[2] / (0.4 * pitch_width);
        std::size_t j = k;
        // Outside an ellipse reaching 0.4 of the length and width from the centre, the mate
        // nearest z = 0 is taken. Inside it the draw decides: 10000 / 16383.5 truncates to 0 and
        // 20000 / 16383.5 to 1, held to the last mate.
        if (!(ex * ex + ez * ez > 1)) {
            const double g = static_cast<double>(rand.next());
            j = std::min(static_cast<std::size_t>(g / 16383.5), mates.size() - 1);
        }
        if (!mates.empty()) dir = unit(sub(players[mates[j]].pos, hp.pos));
    } else {
        const double s = attack_sign(t);
        const double lz = hp.pos[2] < 0 ? 0.7 : -0.7;
        dir = unit(Vec3{s, 0, lz});
    }
    events.push_back({EventKind::WindUp, tick, 0, 0, h});
    return carrier::Pass{0, dir};
}

// Settles the receiver, books the combo or the power, finds the receiving side an active player,
// sends the receiver to the target and releases the ball. The receiver may belong to the other
// team, which then ends the combo chain.
void Match::throw_after(Index t, Index h, bool volley, bool combo, double lead) {
    Team& team = teams[t];
    const Index r = team.receiver.value_or(h);
    team.receiver.reset();
    const std::uint32_t arrive = tick + zvk_core::saturating_cast<std::uint32_t>(lead * 10);
    const std::int32_t fl = std::max(team.flight, 1);
    team.lock = {0, std::nullopt};
    team.pass_target.reset();
    if (players[r].team == t) {
        if (combo) team.combo_chain += 1;
        else add_power(t, team.pass_increment);
    } else {
        team.combo_chain = 0;
    }
    if (!challenge) {
        const Index dt = players[r].team;
        Team& d = teams[dt];
        const auto flat_dist = [](const Vec3& a, const Vec3& b) {
            const double dx = a[0] - b[0], dz = a[2] - b[2];
            return std::sqrt(dx * dx + dz * dz);
        };
        // An active player within 10 units of the target, height ignored, keeps the role.
        // Otherwise the nearest chaser takes it; absent ones are skipped but knocked ones are not,
        // unlike in nearest_chaser.
        if (!(d.active && flat_dist(players[*d.active].pos, team.target) < 10)) {
            std::optional<Index> cand;
            double best = 0;
            for (Index c : d.chasers) {
                if (!players[c].present) continue;
                const double dist = len(sub(players[c].pos, team.target));
                // std::strong_order ranks a positive NaN above every number, so such a distance
                // loses to a real one even if it came first.
                if (!cand || std::strong_order(dist, best) < 0) {
                    cand = c;
                    best = dist;
                }
            }
            if (cand) make_active(dt, *cand);
        }
    }
    const std::uint32_t end = arrive + static_cast<std::uint32_t>(fl);
    if (r != h) {
        const Vec3 d = unit(sub(team.target, players[h].pos));
        const double s = attack_sign(players[r].team);
        // The receiver is to arrive moving forwards, or backwards if the throw points clearly that
        // way. For d = (0.6, 0, 0.8) and s = 1, w is (1.3, 0, 0.4) with length 1.36, and the final
        // velocity about (14.3, 0, 4.4).
        const double sx = d[0] * s > -0.5 ? s : -s;
        const Vec3 w{d[0] / 2 + sx, d[1] / 2, d[2] / 2};
        const double lw = len(w);
        const double kw = lw == 0 ? 0.0 : 15 / lw;
        Player& rp = players[r];
        // The 64-bit difference lets an end before the present tick come out negative instead of
        // wrapping; it is then raised to one tick.
        rp.cmd = Command{tick, tick + static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t{end} - tick, 1)),
                         rp.pos, rp.vel, team.target, Vec3{w[0] * kw, 0, w[2] * kw}};
    }
    events.push_back({EventKind::Release, tick, static_cast<std::uint8_t>(team.in_cone ? 1 : 0),
                      static_cast<std::uint8_t>(volley ? 1 : 0), end, h, r});
    flight = Flight{false, flight::Pass{r}, tick, end, players[h].pos, team.target};
    holder.reset();
}

std::pair<Vec3, std::int32_t> Match::guard(Index t, Index player) {
    Team& team = teams[t];
    const Player& p = players[player];
    std::vector<std::pair<Index, Vec3>> own;
    for (Index i = 0; i < hoops.size(); ++i)
        if (hoops[i].team == t) own.emplace_back(i, hoops[i].pos);
    if (last_team == 1 - t) {
        keeper::GuardInput in;
        in.ball_pos = ball_pos;
        in.ball_vel = ball_vel;
        in.aim = holder ? players[*holder].vel : Vec3{};
        in.held = holder.has_value();
        in.keeper_mode = static_cast<std::uint32_t>(team.keeper_mode);
        in.sign_own = attack_sign(t);
        in.sign_other = attack_sign(1 - t);
        in.line = 97.5 * pitch_scale;
        const keeper::Guard g = keeper::guard_point(own, in);
        const std::int32_t chosen = static_cast<std::int32_t>(g.hoop);
        const double q = len(sub(g.point, p.pos)) / team.keeper_speed * 20;
        // The quotient is guarded: a zero or NaN speed means one tick.
        const std::int32_t n = std::isfinite(q) && q >= 2 && q < 2147483648.0 ? static_cast<std::int32_t>(q) : 1;
        team.settle.count = n;
        team.settle.chosen = chosen;
        // While a hoop index is chosen, -1 cannot match it, so repeated calls come through here
        // again until the player is near enough for n to be 1. Until it settles the longer time n
        // + 5 is returned, then 3.
        if (team.settle.settled != chosen) {
            team.settle.settled = -1;
            team.settle.count = n - 1;
            if (n - 1 == 0) team.settle.settled = chosen;
        }
        return {g.point, team.settle.settled == chosen ? 3 : n + 5};
    }
    Vec3 sum{};
    for (const auto& [i, pos] : own) sum = add(sum, pos);
    const Vec3 m = scale(sum, 1.0 / static_cast<double>(std::max<std::size_t>(own.size(), 1)));
    return {{5 * attack_sign(t) + m[0], m[1], m[2]}, 24};
}

// Counts down stun and recharge, starts a tackle or lunge on action, then carries on a running
// lunge. A player with a command returns first, so both counters stand still meanwhile.
void Match::handle(Index t, Index player, const Vec3& stick, bool action) {
    Player& p = players[player];
    if (p.cmd) return;
    Team& team = teams[t];
    const Team& other = teams[1 - t];
    bool ready = true;
    if (team.tackle.stun != 0) {
        team.tackle.stun -= 1;
        ready = team.tackle.stun <= 0;
    }
    team.tackle.recharge -= 1;
    const bool can = team.tackle.recharge < 0;
    bool opp = false, close = false;
    if (holder) {
        const Index h = *holder;
        opp = players[h].team != t;
        close = ready && opp && len(sub(players[h].pos, p.pos)) < 2.5;
        if (p.role == Role::Chaser && can && action && opp) {
            const tackle::Input in{p.pos,  p.fwd, stick, players[h].pos, players[h].vel, team.lunge_cone,
                                   other.tackle.dodging};
            const tackle::Decision r = team.tackle.tackle(in);
            if (const auto* at = std::get_if<tackle::TackleAt>(&r)) {
                start_tackle(player, h, at->point, at->ticks, 0);
                return;
            }
            if (const auto* dg = std::get_if<tackle::Dodged>(&r)) {
                // A dodged player runs on while slowing: for 12 ticks, half a second, tau is 0.25,
                // so the distance is that of half the present velocity.
                const double tau = dg->ticks * 0.5 / 24;
                p.cmd = Command{tick, tick + static_cast<std::uint32_t>(std::max(dg->ticks, 1)), p.pos, p.vel,
                                add(p.pos, scale(p.vel, tau)), scale(p.vel, 0.25)};
                events.push_back({EventKind::DodgedPast, tick, 0, 0, player});
            } else if (std::holds_alternative<tackle::Lunge>(r)) {
                events.push_back({EventKind::LungeStart, tick, 0, 0, player});
            }
        }
    }
    bool far = true;
    if (other.active) far = len(sub(players[*other.active].pos, p.pos)) > 1.5;
    if (!(team.tackle.lunge > 0)) return;
    const double lunge = fmax(team.tackle.lunge - 1.0 / 24, 0.0);
    team.tackle.lunge = lunge;
    if (lunge > 0 && far) return;
    if (!close || other.tackle.dodging) {
        team.tackle.stun = 12;
        team.tackle.lunge = 0;
        team.tackle.acc = {0, 0, 0};
        events.push_back({EventKind::LungeFailed, tick, 0, 0, player});
        return;
    }
    const double tau = fmax(lunge, 1.0 / 3);
    // The small addition keeps a product just under a whole number from losing a tick. The
    // shortest tackle is 1 / 3 s, or 8 ticks.
    const std::int32_t n = trunc_i32(24 * tau + 1e-9);
    team.tackle.lunge = 0;
    team.tackle.acc = {0, 0, 0};
    if (opp) {
        const Player& hp = players[*holder];
        start_tackle(player, *holder, add(hp.pos, scale(hp.vel, tau)), n, 1);
    }
}

// Runs a randomly picked formation move first and homes in on the carrier once that has ended.
// False means there are no formations or no move was found.
bool Match::approach_tick(Index t, Index player, Index carrier) {
    if (!formations) return false;
    Team& team = teams[t];
    const std::pair<Index, std::uint32_t> key{player, team.defence ? team.defence->first : 0};
    if (team.approach.key != key) {
        team.approach = approach::Approach{};
        team.approach.key = key;
        team.approach.run = true;
    }
    // The state is moved out and written back at the end, so anything stored in team.approach in
    // between is overwritten.
    approach::Approach a = std::move(team.approach);
    team.approach = approach::Approach{};
    const Player& p = players[player];
    const Player& c = players[carrier];
    if (a.phase == 0) {
        const double so = attack_sign(1 - t);
        const double dx = so * (p.pos[0] - c.pos[0]);
        const double l = len(sub(p.pos, c.pos));
        if (dx > 1 && (l == 0 ? dx : dx / l) > 0.3) a.phase = 1;
        const double g = static_cast<double>(rand.next());
        const auto& w = approach_table.select;
        const double x = g * (w[0] + w[1] + w[2]) * (1.0 / 32767);
        // Kinds are drawn in proportion to their weights: weights 1, 1, 2 and a draw of 12000 give
        // x of about 1.46, which is kind 1. The highest draw can make x equal the whole sum, which
        // falls back to kind 0.
        a.kind = w[0] > x ? 0 : w[0] + w[1] > x ? 1 : w[0] + w[1] + w[2] > x ? 2 : 0;
        const formation::Team& ft = (*formations)[t];
        const formation::EntryRef f = formation::pick_defence(rand, ft.own_db.get(), *ft.db,
                                                              static_cast<std::int32_t>(a.kind), a.phase == 0);
        if (f) {
            formation::Runner r;
            r.slot.frame = formation::Frame::make(c.pos, c.vel, 25.0);
            r.slot.a = {10, 8, 10};
            r.slot.b = {1, 1, 1};
            r.slot.active = true;
            r.cap = 30.0;
            const double turn = t == 0 ? 1.0 : -1.0;
            r.turn = {turn, 0};
            formation::start_slot(r.slot, f, formation::Body{p.pos, p.vel, !p.cmd}, turn, 0, team.tweak_ai_def);
            a.runner = std::move(r);
            a.phase = 1;
        } else {
            a.runner.reset();
        }
    }
    bool result = true;
    if (a.kind >= 2) {
    } else if (!a.run) {
        homing(t, player, carrier, a);
    } else if (!a.runner) {
        result = false;
    } else if (a.runner->slot.active && a.runner->slot.formotion && !a.runner->slot.done) {
        const formation::Step s = formation::run_slot_on(a.runner->slot, a.runner->turn, std::pair{c.pos, c.vel},
                                                         formation::Body{p.pos, p.vel, !p.cmd}, a.runner->cap);
        if (s.kind != 2) approach_poses[player] = ApproachPose{true, s.pos, s.vel};
    } else {
        a.phase = 2;
        a.run = false;
        homing(t, player, carrier, a);
        // The value is dropped, but the draw still advances the generator and so affects later
        // choices.
        if (teams[1 - t].human) rand.next();
    }
    teams[t].approach = std::move(a);
    return result;
}

void Match::homing(Index t, Index player, Index carrier, approach::Approach& a) {
    if (a.phase < 2) return;
    const std::int32_t ph = a.phase;
    a.phase += 1;
    const Index kind = std::min<Index>(a.kind, 2);
    const double s = approach_table.accuracy[kind];
    // Lower accuracy aims at an older history entry: kind 1 with s = 0.5 lags 0.3 s, or 7 ticks.
    // The cap of 0.99 s allows at most 23 ticks, within the ring of 24.
    const double lag = kind == 0 ? 0.35 * (1 - s) : 0.5 * (1 - s) + 0.1 * s;
    const std::int32_t n = zvk_core::saturating_cast<std::int32_t>(fmin(lag, 0.99) * 24);
    const approach::History& hist = teams[t].history;
    // The remainder keeps the sign in C++: head 3 minus 5 gives -2, and adding 24 makes that slot
    // 22.
    const auto back = static_cast<Index>(((static_cast<std::int64_t>(hist.head) - n) % 24 + 24) % 24);
    const auto& e = hist.entries[back];
    const Player& p = players[player];
    const Player& c = players[carrier];
    Vec3 dir{};
    bool action = false, done = false;
    if (kind >= 1) {
        if (ph == 2) block_offset = p.pos[2] - c.pos[2];
        approach::BlockInput in{e.first, e.second, p.pos, p.vel, c.pos, attack_sign(t)};
        const approach::Block b = approach::block_side(s, block_offset, in);
        dir = b.dir;
        action = b.point_close;
        done = b.point_behind;
    } else {
        const double dx = c.pos[0] - p.pos[0], dz = c.pos[2] - p.pos[2];
        if (std::sqrt(dx * dx + dz * dz) < 2.0) {
            a.near += 1;
            action = a.near > zvk_core::saturating_cast<std::int32_t>(18 * (1 - s));
        }
        // The aim starts nearly 11 units ahead of the carrier and closes to 1 as q grows, over
        // about 30 ticks at s = 0.5.
        const double q = fmin((ph - 1) / (20 * s + 40 * (1 - s)), 1.0);
        const Vec3 aim{(1 + 10 * (1 - q)) * attack_sign(1 - t) + c.pos[0], e.first[1], e.first[2]};
        const Vec3 diff = sub(aim, p.pos);
        dir = len(diff) > 1 ? unit(diff) : diff;
        done = attack_sign(t) * (c.pos[0] - p.pos[0]) < -1;
    }
    if (done) {
        a.phase = 0;
        a.run = true;
    }
    // The call is built before handle runs, since handle can change the stun count that it
    // carries.
    teams[t].call = chase_call(player, dir);
    handle(t, player, dir, action);
}

}  // namespace zvk_sim::world
