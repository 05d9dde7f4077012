// The human-controlled team: the pad drives the carrier's runs, throws,
// shots, special moves and dodges, or the defender's chase, tackles,
// special run and Rammet.

#include <cmath>
#include <vector>

#include "zvk_sim/fmath.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_sim::world {

namespace {

// A circle on the ground of radius 84 x g around the end the team attacks. With g = 1 and z = 0,
// team 0 is inside from x = -66 towards its centre at -150.
bool in_shooting_zone(const Vec3& p, Index t, double g) {
    const double cx = t == 1 ? 150 * g : -150 * g;
    return (p[0] - cx) * (p[0] - cx) + p[2] * p[2] < (84 * g) * (84 * g);
}

Vec3 flat_unit(const Vec3& v) { return unit(Vec3{v[0], 0, v[2]}); }

}  // namespace

// One tick for a human team. The holder decides between attack and defence, but `defending`
// follows the last team on the ball, so a loose ball that the other team had last still counts as
// defending, while one with no last team does not.
void Match::human_team(Index t) {
    Team& T = teams[t];
    const Index o = 1 - t;
    const human::Input i = T.input;
    T.state.reset();
    // A successful uber move takes the whole tick, so neither the throw charge nor the defence
    // state advances.
    if (i.uber_pressed && uber_move(t)) return;
    const bool defending = last_team == o || challenge == 4;
    if (!defending) cancel_rammet(t);
    if (holder && players[*holder].team == t) human_attack(t, *holder, i);
    else human_defend(t, i, defending);
}

// Carries the attack sub-state from tick to tick in T.human_state: it is read here, worked on in
// `sub` and `armed`, and written back on every way out. A state left over from defence or a loose
// ball counts as a fresh carry, armed.
void Match::human_attack(Index t, Index h, const human::Input& i) {
    Team& T = teams[t];
    const Index o = 1 - t;
    bool armed = true;
    human::AttackSub sub = human::Carry{};
    if (T.human_state) {
        if (const auto* a = std::get_if<human::Attack>(&*T.human_state)) {
            armed = a->armed;
            sub = a->sub;
        }
    }
    // A finished throw counts as carrying, so if the ball is still in hand the next tick can drop
    // the old charge or begin a new one.
    const auto carrying = [&] {
        const auto* w = std::get_if<human::Throw>(&sub);
        return !w || w->done;
    };
    make_active(t, h);
    // Starting a throw disarms. With the ball kept, only pushing the right stick without action
    // arms again, so pressing action or shoot alone does not start a second throw.
    if (len(i.stick2) > 0.5 && !i.action_held) armed = true;
    if (carrying() && i.special) {
        special_move(t, h);
        T.human_state = human::Attack{human::Carry{}, armed};
        return;
    }
    const Player& hp = players[h];
    const bool inside = in_shooting_zone(hp.pos, t, pitch_scale);
    if (carrying()) {
        if (armed && (len(i.stick2) > 0.5 || i.action_pressed || (i.shoot_held && inside))) {
            human::Throw w;
            w.shot = w.began_as_shot = i.shoot_held && inside;
            // From here carrying() is false, so the new throw blocks a dodge and gets its first
            // charge step in this same tick.
            sub = w;
            armed = false;
        } else {
            sub = human::Carry{};
        }
    }
    if (i.dodge_pressed) {
        const std::uint8_t kind = i.combo_left_held && i.combo_right_held ? 8
                                  : i.combo_left_held                     ? 6
                                  : i.combo_right_held                    ? 7
                                                                          : 9;
        // Dodging needs the team's first power sub-bar to have reached its pot.
        if (carrying() && dodges_on && power_bar.sub[t][0] >= power_bar.pots[t][0]) start_dodge(t, h, kind);
    }
    if (carrying()) {
        T.call = carrier_call_by(h, i.stick, players[h].role != Role::Keeper, false);
        T.call->ai = false;
        handle(t, h, i.stick, false);
        T.human_state = human::Attack{human::Carry{}, armed};
        return;
    }
    human::Throw w = std::get<human::Throw>(sub);
    const bool stick2 = len(i.stick2) >= 0.5;
    // Combo 6 needs a running chain, shoot held and just one of the two combo buttons. With both
    // held, only the right stick or action counts, and gives 1. The value stays in the throw after
    // the buttons are let go.
    if (i.combo_left_held) {
        if (i.shoot_held && !i.combo_right_held && T.combo_chain > 0) w.combo = 6;
        else if (stick2 || i.action_held) w.combo = 1;
    } else if (i.combo_right_held) {
        if (T.combo_chain > 0 && i.shoot_held) w.combo = 6;
        else if (stick2 || i.action_held) w.combo = 1;
    }
    // The charge sees only the inputs that match how the throw began. A shot ignores the right
    // stick and action, so it aims along the player's heading and ends when shoot is let go; any
    // other throw ignores shoot.
    human::Input pad = i;
    if (w.began_as_shot) {
        pad.stick2 = {0, 0, 0};
        pad.action_pressed = false;
        pad.action_held = false;
    } else {
        pad.shoot_pressed = false;
        pad.shoot_held = false;
    }
    std::vector<shooting::Candidate> targets;
    for (Index k = 0; k < hoops.size(); ++k)
        if (hoops[k].team == o) targets.emplace_back(k, hoops[k].pos);
    bool in_cone = false;
    // Outside the zone the cone test stays false, so no throw turns into a shot there, though one
    // already marked as a shot goes on while shoot is held.
    if (inside) {
        const Vec3 v = len(pad.stick2) >= 0.5 ? pad.stick2 : hp.fwd;
        if (const auto b = shooting::nearest_bearing(hp.pos, unit(v), targets)) {
            const double c = dot(flat_unit(zvk_sim::sub(hoops[*b].pos, hp.pos)), flat_unit(v));
            // The angle is pi/3, so the hoop may lie up to 60 degrees to either side. Height is
            // left out because both directions are flattened.
            in_cone = c >= fmath::cos(1.0471975511965979);
        }
    }
    // step() sets w.started, so the old value is kept to run the wind-up only on the first aiming
    // tick.
    const bool started = w.started;
    const human::Throw::Result r = w.step(pad, hp.fwd, in_cone);
    if (const auto* s = std::get_if<human::Throw::AimShot>(&r)) {
        if (!started) wind_up_start(t, h);
        const auto hoop = shooting::nearest_bearing(hp.pos, unit(s->dir), targets);
        T.shot.hoop = hoop;
        T.shot.power = s->power;
        aim_hoop = hoop;
        aim_power = s->power;
    } else if (const auto* p = std::get_if<human::Throw::AimPass>(&r)) {
        if (!started) wind_up_start(t, h);
        aim(t, h, unit(Vec3{p->dir[0], 0, p->dir[2]}), p->power);
        // Kept in the charge because a pass that times out reports this value, while one released
        // earlier reports false.
        w.in_cone = T.in_cone;
    } else if (const auto* rs = std::get_if<human::Throw::ReleaseShot>(&r)) {
        if (w.combo == 6 && T.shot.hoop) T.combo_chain += 1;
        shoot(t, h);
        if (flight) flight->flat = rs->timed_out;
    } else if (const auto* rp = std::get_if<human::Throw::ReleasePass>(&r)) {
        // Without a receiver other than the carrier nothing is thrown; the charge is done and the
        // ball stays in hand.
        if (T.receiver && *T.receiver != h) {
            throw_after(t, h, rp->in_cone, w.combo == 1, rp->wait);
            if (flight) flight->flat = rp->in_cone;
        }
    }
    // The release above may have given the ball away, so the player is steered here only if he
    // still holds it.
    if (holder == h) {
        const Player& now = players[h];
        T.call = handling::Call{i.stick, std::nullopt, true, false, T.tackle.stun,
                                pitch.floor(now.pos) + pitch.offset(height_graph, now.pos), 0, 5.0};
        handle(t, h, i.stick, false);
    }
    T.human_state = human::Attack{w, armed};
}

// Settles the defence sub-state first, then starts any special run or Rammet, and last moves the
// active player. `skip` marks a Rammet already under way, for which none of the starts are tried.
void Match::human_defend(Index t, const human::Input& i, bool defending) {
    Team& T = teams[t];
    const Index o = 1 - t;
    human::DefendSub sub = human::DefendSub::Chase;
    bool allowed = defending;
    bool skip = false;
    if (defending && T.human_state) {
        if (const auto* d = std::get_if<human::Defend>(&*T.human_state)) {
            if (d->sub == human::DefendSub::Summon && T.rammet) {
                sub = T.rammet->flying ? human::DefendSub::Steer : human::DefendSub::Summon;
                allowed = false;
                skip = true;
            } else if (d->sub == human::DefendSub::Steer) {
                // Any of these buttons ends the steering. `skip` stays false, so the same press
                // still goes through the start checks below.
                if (i.boost_pressed || i.action_pressed || i.special_pressed || i.dodge_pressed || !T.rammet) {
                    cancel_rammet(t);
                } else {
                    sub = human::DefendSub::Steer;
                    allowed = false;
                    skip = true;
                }
            }
        }
    }
    if (!skip) {
        const bool opp_outfield = holder && players[*holder].team == o && players[*holder].role != Role::Keeper;
        if (defending && i.special_pressed) {
            bool start = false;
            // Under the pursuit rules only team 1 may start the run, and power is not asked for.
            // Otherwise it also needs a full, unlocked third sub-bar and an opposing outfield
            // carrier who is not dodging.
            if (pursuit_rules) {
                start = t == 1 && !teams[1].special_tackle && teams[1].tackle.recharge < 0;
            } else {
                start = !challenge && !power_bar.seeker_game && !T.special_tackle && T.tackle.recharge < 0 &&
                        opp_outfield && !teams[o].tackle.dodging && power_bar.unlocked[2] &&
                        power_bar.sub[t][2] >= power_bar.pots[t][2];
            }
            if (start) T.special_tackle = SpecialRun{48, 0, 0, false, false};
        }
        if (rammets_on) {
            // In a challenge the button and a present Rammet are enough; the recharge, the power
            // and the carrier are not looked at.
            if (challenge) {
                if (allowed && i.boost_pressed && rammets[t].present) {
                    start_rammet(t, true);
                    sub = human::DefendSub::Summon;
                }
            } else if (T.tackle.recharge < 0 && power_bar.sub[t][1] >= power_bar.pots[t][1] && !T.rammet &&
                       rammets[t].present && opp_outfield && allowed && i.boost_pressed) {
                start_rammet(t, true);
                sub = human::DefendSub::Summon;
            }
        }
    }
    if (defending) T.human_state = human::Defend{sub};
    else T.human_state = human::Loose{};
    const auto p = off_ball_active(t);
    if (!p) return;
    make_active(t, *p);
    // One mover per tick: a Rammet comes first, including one started just above, then the special
    // run, and the plain chase only when neither applies.
    if (T.rammet) {
        run_rammet(t);
    } else if (!run_special_tackle(t)) {
        T.call = chase_call(*p, i.stick);
        T.call->ai = false;
        handle(t, *p, i.stick, i.action_pressed);
    }
}

}  // namespace zvk_sim::world
