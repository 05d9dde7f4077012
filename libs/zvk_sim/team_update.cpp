// The team update: what one team's players start or change this tick.
// It moves nobody itself; the handling step, the keeper and the command
// playback of the tick carry its orders out.

#include <algorithm>
#include <cmath>

#include "zvk_sim/world.hpp"

namespace zvk_sim::world {

// Returns at once for the player who is already active, so his press count and lunge carry on from
// tick to tick. They belong to one player, and a change of player starts them from zero.
void Match::make_active(Index t, Index p) {
    Team& team = teams[t];
    if (team.active == p) return;
    team.active = p;
    team.press = 0;
    team.tackle.lunge = 0;
    team.tackle.acc = {0, 0, 0};
}

// Does nothing without a running move, so callers may use it on every tick. Beaters in mode 2 go
// back to 0, which hands them to beater_step again; it passes over modes 2 and 3.
void Match::cancel_rammet(Index t) {
    Team& team = teams[t];
    if (!team.rammet) return;
    team.rammet.reset();
    rammets[t].state = rammet::State::Idle;
    power_bar.sub[t][1] = 0;
    for (std::uint8_t& m : team.beater_modes)
        if (m == 2) m = 0;
}

// Order matters here. The call is dropped first, so one from the last tick cannot be carried out
// again. A pending hit comes before the decisions, as it can take the ball from its holder, and
// the bat step follows the beater step because it reads the count raised there.
void Match::update_team(Index t) {
    Team& T = teams[t];
    const Index o = 1 - t;
    Team& O = teams[o];
    T.call.reset();
    if (std::none_of(players.begin(), players.end(), [&](const Player& p) { return p.team == t && p.present; }))
        return;

    if (O.active) {
        // A ring of 24 entries in which head is the newest: after 23 it returns to 0 and
        // overwrites the oldest. Nothing is written while the other team has no active player.
        T.history.head = (T.history.head + 1) % 24;
        T.history.entries[T.history.head] = {players[*O.active].pos, players[*O.active].vel};
    }

    if (T.hit) {
        const auto [v, h] = *T.hit;
        // Copied out and cleared, so a hit is applied once.
        T.hit.reset();
        Player& vp = players[v];
        if (holder == v) {
            power_bar.penalise(t, rammet_rules.penalty[o]);
            holder.reset();
            // The loose ball comes to rest at its start plus its velocity;
            // cut that short at the walls that hold the chasers, as a pass's
            // landing is, or it can settle where nobody may take it.
            const Vec3 reach = scale(add(vp.vel, h), 0.5);
            const Vec3 rest = walls.sweep(ball_pos, reach, 0);
            // Reaches of 0.1 or less (0.01 squared) are not counted as cut. Otherwise an end point
            // that differs from the free one means a wall was met.
            const bool cut = dot(reach, reach) > 0.01 && rest != add(ball_pos, reach);
            const Vec3 vel = cut ? sub(rest, ball_pos) : reach;
            // The end tick is the largest 32-bit value, so a loose ball has no landing time of its
            // own.
            flight = Flight{false, flight::Loose{vel}, tick, 4294967295u, ball_pos, ball_pos};
            // Nobody carries the ball now, so both teams drop their carrier state and shot plan.
            for (Team& x : teams) {
                x.state.reset();
                x.shot = ShotPlan{};
            }
            events.push_back({EventKind::KnockLoose, tick, 0, 0, v});
        }
        // Applies to a victim with or without the ball: he slides for 48 ticks by his velocity
        // plus the push and ends at rest, as the knock runs out.
        vp.cmd = Command{tick, tick + 48, vp.pos, vp.vel, add(add(vp.pos, vp.vel), h), Vec3{}};
        vp.knocked = tick + 48;
        rammet::Rammet& r = rammets[o];
        // Velocities are per 24 ticks. A Rammet at 24 along x is put 1 unit back after one tick
        // and then moves at -24.
        r.cmd = Command{tick, tick + 1, r.pos, r.vel, sub(r.pos, scale(r.vel, 1.0 / 24)), scale(r.vel, -1)};
    }

    T.tackle.dodging = false;
    T.tackle.dodge_cool = std::max(T.tackle.dodge_cool - 1, 0);

    // The kick-off step runs until some team has had the ball. A human team is also played by the
    // computer during a race.
    if (kick_off && !last_team) kick_off_step(t);
    else if (T.human && !race) human_team(t);
    else computer_team(t);

    keeper_step(t);
    beater_step(t);
    bat_step(t);
}

// Settles who wins the kick, then gives this team's active player his run, once per team. It works
// on a copy of the kick-off that is stored at the end, so a new early return would lose its
// changes.
void Match::kick_off_step(Index t) {
    Team& T = teams[t];
    const Index o = 1 - t;
    KickOff k = *kick_off;
    if (!T.active || k.engaged[t]) return;
    const Index a = *T.active;
    Player& ap = players[a];
    const std::uint32_t e = tick - k.start;
    // A push in [50, 60) wins the kick and an earlier one gives it away. From 60 on it wins
    // against a human and loses to a computer.
    const auto decide = [&] {
        if (e >= 50 && e < 60) k.kick = t;
        else if (e < 50) k.kick = o;
        else k.kick = teams[o].human ? t : o;
    };
    if (T.human) {
        const Vec3& s = T.input.stick;
        const bool forward = len(s) > 0.5 && dot(s, ap.fwd) > 0;
        if (T.input.action_pressed) {
            // A press of action decides even when the stick is not forward; the direction is just
            // noted for the next tick.
            k.pushed[t] = forward;
            if (!k.kick && e >= 45) decide();
        } else if (forward) {
            // Without action, a push counts on the tick the stick turns forward. The old value is
            // read before it is overwritten, or a held stick would look new each tick.
            const bool old = k.pushed[t];
            k.pushed[t] = true;
            if (!k.kick && e >= 45 && !old) decide();
        } else {
            k.pushed[t] = false;
        }
    } else if (!k.kick && e >= 60) {
        // With two computer teams the one updated first takes the kick, as the other then finds it
        // decided.
        k.kick = t;
    }
    const double f = pitch.floor(Vec3{0, 0, 0});
    if (k.kick == t) {
        // Leaves the player at least 15 ticks to arrive: a toss planned for 70 moves to 75 when
        // the kick is won at 60.
        const std::uint32_t toss = std::max(k.toss, tick + 15);
        const double x = 5 * attack_sign(ap.team);
        ap.cmd = Command{tick, tick + std::max(toss - tick, 1u), ap.pos, ap.vel, Vec3{0, f, 0}, Vec3{x, 0, 0}};
        ap.queue.clear();
        if (flight) {
            flight->kind = flight::Toss{a};
            // The ball's flight ends on the tick the player's run does, so they meet at the
            // centre.
            flight->end_tick = toss;
        }
        k.engaged[t] = true;
        events.push_back({EventKind::KickOffEngaged, tick, 0, 0, t, a});
    } else if (k.kick) {
        const Index w = *k.kick;
        const double s = attack_sign(t);
        if (e < 50) {
            // An early push sends the loser towards a point 2 above the winner; with no active
            // winner it is taken from the centre instead.
            const Vec3 P = teams[w].active ? add(players[*teams[w].active].pos, Vec3{0, 2, 0}) : Vec3{0, 2, 0};
            ap.cmd = Command{tick, tick + std::max(k.toss - tick, 1u), ap.pos, ap.vel, P, Vec3{8 * s, 0, 0}};
            ap.queue = {Command{k.toss, k.toss + 12, P, Vec3{}, Vec3{P[0], f, P[2] + 1}, Vec3{-3 * s, 0, 0}}};
        } else {
            const std::uint32_t t1 = std::max(k.toss + 7, tick + 20);
            ap.cmd = Command{tick, tick + std::max(t1 - tick, 1u), ap.pos, ap.vel, Vec3{0, f - 2, 0}, Vec3{8 * s, 0, 0}};
            ap.queue = {Command{t1, t1 + 12, Vec3{0, f - 2, 0}, Vec3{}, Vec3{3 * s, f, 1}, Vec3{}}};
        }
        k.engaged[t] = true;
    }
    *kick_off = k;
}

void Match::computer_team(Index t) {
    Team& T = teams[t];
    const Index o = 1 - t;
    // Read before computer_carrier, which may throw the ball. That is why holder is tested again
    // when the active player is chosen.
    const bool own_ball = holder && players[*holder].team == t;
    if (own_ball) {
        computer_carrier(t, *holder);
    } else {
        T.state.reset();
        T.shot.left = 0;
    }
    if (last_team == o) {
        defence_plan(t);
    } else {
        cancel_rammet(t);
        T.defence.reset();
    }
    const std::optional<Index> p = own_ball && holder ? holder : off_ball_active(t);
    if (!p) return;
    make_active(t, *p);
    // One branch runs per tick, in this order: carry, run back, Rammet, special tackle, chase.
    // run_special_tackle returns false when it leaves the tick to chase.
    if (holder == *p) {
        handle(t, *p, T.call ? T.call->stick : Vec3{}, false);
    } else if (T.keeper_run) {
        run_back(t, *p);
    } else if (T.rammet) {
        run_rammet(t);
    } else if (!run_special_tackle(t)) {
        chase(t, *p);
    }
}

// keeper_run counts the ticks of the run. The first gives one 24-tick command to a point before
// the team's own hoops, and later ones guard from there.
void Match::run_back(Index t, Index p) {
    Team& T = teams[t];
    const std::uint32_t n = *T.keeper_run;
    T.call.reset();
    T.keeper_run = n + 1;
    std::vector<Vec3> own;
    for (const shooting::Hoop& h : hoops)
        if (h.team == t) own.push_back(h.pos);
    if (n != 0) {
        T.guard_cmd = guard(t, p);
        return;
    }
    T.guard_cmd.reset();
    if (own.empty()) return;
    const double k = 1.0 / static_cast<double>(own.size());
    Vec3 m{};
    for (const Vec3& h : own) m = add(m, scale(h, k));
    // Moves 8 units from the hoops' mean towards midfield: 150 becomes 142 and -150 becomes -142.
    const Vec3 to = m[0] > 0 ? Vec3{m[0] - 8, m[1], m[2]} : Vec3{m[0] + 8, m[1], m[2]};
    command(p, to, Vec3{}, 24);
}

void Match::chase(Index t, Index p) {
    Team& T = teams[t];
    const Index o = 1 - t;
    const Player& pp = players[p];
    const Vec3 target = holder ? players[*holder].pos : ball_pos;
    const Vec3 d0 = sub(target, pp.pos);
    Vec3 d = unit(d0);
    // A knocked-loose ball has no carrier to close in on, and the other
    // team may not take it back: go for the ball itself, or it can lie
    // untaken for the rest of the match.
    const bool loose = flight && std::holds_alternative<flight::Loose>(flight->kind);
    std::optional<Index> b;
    if (!loose && last_team == o && teams[o].active && players[*teams[o].active].role != Role::Keeper)
        b = teams[o].active;
    bool action = false;
    bool pressing = false;
    if (holder && players[*holder].team != t && players[*holder].role != Role::Keeper) {
        const Player& h = players[*holder];
        // Under 5 units of speed, compared as squares.
        const bool slow = len2(h.vel) < 25;
        // Up to 18 the count grows only while the carrier is slow. From 19 it grows on each tick
        // he keeps the ball, so a press once begun is not dropped when he speeds up.
        if (T.press >= 19 || slow) T.press += 1;
        if (T.press > 18) {
            const tackle::Press pr = tackle::press_input(T.press, pp.pos, h.pos);
            d = pr.dir;
            action = pr.pressed;
            T.approach.phase = 0;
            // Uses up one draw at the start of a press against a human; removing it would shift
            // the later draws of the match.
            if (T.press == 19 && teams[o].human) rand.next();
            pressing = true;
        }
    } else {
        T.press = 0;
    }
    if (!pressing) {
        // A true result means the approach has dealt with this tick, so no chase call is made over
        // it.
        if (b && approach_tick(t, p, *b)) return;
        action = false;
    }
    T.call = chase_call(p, d);
    handle(t, p, d, action);
    // The first pressing tick passes 19 to press_input and the next one 21, as the count is raised
    // again before use.
    if (T.press == 19) T.press = 20;
}

// Keeps the defence entry as a mode and the ticks spent in it. D is the entry from before this
// tick, so the checks below can tell a new mode from a running one.
void Match::defence_plan(Index t) {
    Team& T = teams[t];
    const Index o = 1 - t;
    const auto D = T.defence;
    // Under pursuit rules the time allowed per mode grows by 96 when a defence begins and shrinks
    // by 24 when a mode runs out, not going below 0.
    if (!D && pursuit_rules) defence_length = std::max(defence_length + 96, 0);
    const double g = pitch_scale;
    const double cx = t == 0 ? 150 * g : -150 * g;
    if (teams[o].active && pursuit_rules) {
        const Player& b = players[*teams[o].active];
        const double dx = b.pos[0] - cx, dz = b.pos[2];
        // Measured on the ground from the team's own end. At scale 1 the limit is 100.8, and an
        // opponent inside it replaces the other plans with the run back.
        if (std::sqrt(dx * dx + dz * dz) < 1.2 * 84 * g) {
            if (!D) T.defence = std::pair{defence_roll(t).first, 0};
            cancel_rammet(t);
            T.special_tackle.reset();
            if (!T.keeper_run) T.keeper_run = 0;
            return;
        }
    }
    T.keeper_run.reset();
    T.guard_cmd.reset();
    std::uint32_t mode = 0;
    std::int32_t n = 0;
    bool reset = false;
    if (D && pursuit_rules) {
        n = D->second + 1;
        mode = D->first;
        if (!(n < defence_length)) {
            defence_length = std::max(defence_length - 24, 0);
            mode = 1;
            n = 0;
            reset = true;
        }
    } else if (D) {
        n = D->second + 1;
        mode = D->first;
        // A new mode is rolled after 100 ticks, or sooner when mode 2 has lost its Rammet move.
        if (n >= 100 || (D->first == 2 && !T.rammet)) {
            mode = defence_roll(t).first;
            n = 0;
        }
    } else {
        mode = defence_roll(t).first;
    }
    T.defence = std::pair{mode, n};
    if (mode == 1) {
        // Running out of time counts as entering again, so mode 1 can bring another special tackle
        // after mode 1.
        const bool entered = !D || D->first != 1 || reset;
        if (entered && !T.special_tackle) {
            bool allowed = false;
            if (pursuit_rules) {
                allowed = t == 1 && !teams[1].special_tackle && teams[1].tackle.recharge < 0;
            } else {
                allowed = !challenge && !power_bar.seeker_game && T.tackle.recharge < 0 && holder &&
                          players[*holder].team != t && players[*holder].role != Role::Keeper &&
                          !teams[o].tackle.dodging && power_bar.unlocked[2] &&
                          power_bar.sub[t][2] >= power_bar.pots[t][2];
            }
            if (allowed) T.special_tackle = SpecialRun{48, 0, 0, false, true};
        }
        cancel_rammet(t);
    } else if (mode == 2) {
        if (!T.rammet) start_rammet(t, false);
    } else {
        cancel_rammet(t);
    }
}

void Match::keeper_step(Index t) {
    Team& T = teams[t];
    const Index k = T.keeper;
    if (!players[k].present || holder == k) T.keeper_cmd.reset();
    else T.keeper_cmd = guard(t, k);
}

// Picks a mode for each present beater, restarts its formation when the mode changes or the old
// one has ended, and turns one formation step into a one-tick command.
void Match::beater_step(Index t) {
    Team& T = teams[t];
    const Index o = 1 - t;
    if (!formations || (challenge && *challenge != 4)) return;
    const formation::Db& db = *(*formations)[t].db;
    for (Index i = 0; i < 2; ++i) {
        const Index b = T.beaters[i];
        if (!players[b].present) continue;
        const std::uint8_t mode = T.beater_modes[i];
        // Reads the slot afresh on each call, so it also sees what a restart in between has set
        // up.
        const auto runs = [&] {
            const formation::Slot& s = T.beater_runners[i].slot;
            return s.active && s.formotion && !s.done;
        };
        std::uint8_t now = mode;
        if (!teams[o].rammet) {
            T.block_count = 0;
            if (!(T.rammet && T.rammet->flying)) {
                const std::uint8_t fresh = rammets[t].state == rammet::State::Ready ? 1 : 0;
                // Restarts on a change alone; doing it each tick would keep the formation at its
                // beginning.
                if (fresh != mode) {
                    now = fresh;
                    T.beater_modes[i] = fresh;
                    restart_beater(t, i, db);
                }
            }
        } else {
            // Counted per present beater: two reach the 97 that bat_step asks for in 49 ticks, one
            // needs 97.
            T.block_count += 1;
            if (!((mode == 4 || mode == 5) && runs())) {
                // Mode 4 opens the block, and 5 follows each time a formation has ended.
                now = mode == 4 || mode == 5 ? 5 : 4;
                T.beater_modes[i] = now;
                restart_beater(t, i, db);
            }
        }
        if (now == 2 || now == 3) continue;
        // A beater still under a command, such as the swing from bat_step, is left to finish it.
        if (players[b].cmd) continue;
        if (!runs()) restart_beater(t, i, db);
        std::optional<std::pair<Vec3, Vec3>> reference;
        if (now == 4 || now == 5) {
            const Vec3 old = T.block_point.first;
            Vec3 next = old;
            if (T.active) {
                const Vec3 goal = players[*T.active].pos;
                const double step = T.human ? 0.75 : 1.25;
                const Vec3 d = sub(goal, old);
                const double l = len(d);
                // Moves at most one step towards the active player: with a step of 0.75 and 3
                // units to go, a quarter of the way. The goal is taken when near, which also
                // avoids dividing by zero.
                next = l <= step ? goal : add(old, scale(d, step / l));
            }
            T.block_point = {next, scale(sub(next, old), 24)};
            reference = T.block_point;
        } else if (now == 0 || now == 1) {
            if (const auto r = beater_reference(t)) reference = std::pair{players[*r].pos, players[*r].vel};
        }
        formation::Runner& R = T.beater_runners[i];
        if (R.slot.formotion) {
            Player& bp = players[b];
            const formation::Step s =
                formation::run_slot_on(R.slot, R.turn, reference, formation::Body{bp.pos, bp.vel, true}, R.cap);
            if (s.kind == 0 || s.kind == 1) bp.cmd = Command{tick, tick + 1, bp.pos, bp.vel, s.pos, s.vel};
        }
    }
}

void Match::bat_step(Index t) {
    Team& T = teams[t];
    const Index o = 1 - t;
    if (!(teams[o].rammet && teams[o].rammet->flying && T.block_count >= 97)) return;
    const Vec3 P = rammets[o].pos;
    std::optional<Index> batter;
    for (Index b : T.beaters) {
        // Takes the first beater in reach in list order, not the nearest.
        if (players[b].present && len(sub(P, players[b].pos)) < rammet_rules.block_dist) {
            batter = b;
            break;
        }
    }
    if (!batter) return;
    // Ends the attack before the Rammet gets its new command, so the other team's beaters and
    // power bar are reset as well.
    cancel_rammet(o);
    rammet::Rammet& r = rammets[o];
    const rammet::Bat out = rammet::bat(P, r.vel, players[*batter].pos);
    r.cmd = Command{tick, tick + 10, P, r.vel, out.pos, out.vel};
    r.idle_after = true;
    Player& bp = players[*batter];
    bp.cmd = Command{tick, tick + 10, bp.pos, bp.vel, out.hitter_point, Vec3{}};
    events.push_back({EventKind::BatAway, tick, 0, 0, *batter});
}

}  // namespace zvk_sim::world
