// The computer's ball carrier: keep the ball, evade, weave away from an
// opposing special run or Rammet, wind up and pass; a keeper drifts to a
// side and then passes.

#include <cmath>

#include "zvk_sim/fmath.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_sim::world {

namespace {

// Whether some team-mate of the carrier is far enough ahead to pass to.
bool mate_ahead(const Match& m, Index t, Index h) {
    // Multiplying by the attack sign makes forward positive for both teams: with sign -1, a mate
    // at -20 and the carrier at 10 give a lead of 30.
    const double x0 = m.players[h].pos[0];
    const double s = m.attack_sign(t);
    const double lead = static_cast<double>(m.teams[t].ai.pass_in_front_dist);
    for (Index c : m.teams[t].chasers)
        if (c != h && (m.players[c].pos[0] - x0) * s > lead) return true;
    return false;
}

}  // namespace

// One step for the carrier: the stored state picks a branch, Enter and First are worked off into
// one of the others, and the switch carries it out. next starts empty, so a branch that sets
// nothing clears T.state and the following call chooses afresh. The draws from rand depend on the
// path taken, so moving one changes those after it.
void Match::computer_carrier(Index t, Index h) {
    Team& T = teams[t];
    const Team& O = teams[1 - t];
    T.c1 += 1;
    const bool special = O.special_tackle.has_value();
    const bool rammet = O.rammet.has_value();
    const bool keeper = players[h].role == Role::Keeper;

    enum class Branch { Enter, First, Possession, Keeper, Pass, Weave, RammetWeave };
    Branch br = Branch::Enter;
    std::int32_t timer = 0;
    bool fresh = false;
    Vec3 dir{};
    std::int32_t weave_n = 0;
    const auto away = [&] { return rammet ? Branch::RammetWeave : special ? Branch::Weave : Branch::Enter; };
    if (!T.state) {
        T.shot.left = 0;
        br = away();
    } else if (const auto* ps = std::get_if<carrier::Possession>(&*T.state)) {
        // The keeper's timer is raised here, while Possession raises its own in the switch. sub
        // tells whether First has already run for this possession.
        if (special || rammet) br = rammet ? Branch::RammetWeave : Branch::Weave;
        else if (keeper) br = Branch::Keeper, timer = ps->timer + 1;
        else if (!ps->sub) br = Branch::First;
        else br = Branch::Possession, timer = ps->timer;
    } else if (const auto* pa = std::get_if<carrier::Pass>(&*T.state)) {
        if (special || rammet) br = rammet ? Branch::RammetWeave : Branch::Weave;
        else br = Branch::Pass, timer = pa->timer, dir = pa->dir;
    } else if (std::holds_alternative<carrier::Weave>(*T.state)) {
        br = away();
    } else if (const auto* rw = std::get_if<carrier::RammetWeave>(&*T.state)) {
        // A rammet weave keeps its count only while it goes on; one entered from another state
        // starts at 0.
        if (rammet) br = Branch::RammetWeave, weave_n = rw->n;
        else br = special ? Branch::Weave : Branch::Enter;
    }

    // For a field player Enter runs on into First, so this test must stand before the next one. A
    // keeper skips First and starts at 1.
    if (br == Branch::Enter) {
        passing::possession_enter(T.ai, rand, combos_on, T.plan);
        if (keeper) br = Branch::Keeper, timer = 1;
        else br = Branch::First;
    }
    if (br == Branch::First) {
        // A negative count (the lowest one included) is never lowered again.
        if (T.plan.passes_left != std::numeric_limits<std::int32_t>::min()) T.plan.passes_left -= 1;
        // A count of 1 becomes 0 here and draws a new plan; 3 becomes 2 and the plan stands.
        if (T.plan.passes_left == 0) passing::possession_redraw(T.ai, rand, combos_on, T.plan);
        br = Branch::Possession;
        timer = 0;
        fresh = true;
    }

    std::optional<CarrierState> next;
    const double sign = attack_sign(t);
    switch (br) {
    case Branch::Possession: {
        const bool ahead = mate_ahead(*this, t, h);
        const std::int32_t tau = timer + 1;
        bool passing = false;
        if (ahead && tau > T.plan.hold && T.shot.left == 0) {
            next.emplace(enter_pass(t, h));
            passing = true;
            // A pass chosen in the first step ends here, without touching evade; in a later step
            // the evasion below still runs in the same call.
            if (fresh) break;
        }
        if (!passing) {
            if (fresh) {
                T.evade.counter = 0;
                T.evade.mode = evade::Mode::None;
                T.evade.prev = evade::Mode::None;
                T.evade.sign = 1.0;
            }
            // true marks First as done, so the next call goes on counting instead of lowering
            // passes_left again.
            next.emplace(carrier::Possession{tau, true});
        }
        const Player& hp = players[h];
        evade::Input in;
        in.sign = sign;
        in.carrier_pos = hp.pos;
        in.carrier_vel = hp.vel;
        in.carrier_fwd = hp.fwd;
        if (O.active) {
            in.chaser_pos = players[*O.active].pos;
            in.chaser_vel = players[*O.active].vel;
        }
        const double g = pitch_scale;
        in.line = 97.5 * g;
        const double ex = hp.pos[0] / (0.4 * pitch_length);
        const double ez = hp.pos[2] / (0.4 * pitch_width);
        const double cx = t == 1 ? 150 * g : -150 * g;
        // True outside an ellipse with half-axes of 0.4 times the pitch's length and width, or
        // within 84 * g of the point with z = 0 and x = 150 * g for team 1, -150 * g for team 0.
        in.wide = ex * ex + ez * ez > 1 ||
                  (hp.pos[0] - cx) * (hp.pos[0] - cx) + hp.pos[2] * hp.pos[2] < (84 * g) * (84 * g);
        in.dodge_ok = dodges_on && power_bar.sub[t][0] >= power_bar.pots[t][0];
        const evade::Output out = T.evade.update(rand, T.evade_probs, in);
        if (out.dodge) start_dodge(t, h, out.dodge_type);
        if (T.evade.mode != evade::Mode::Dodge) shot_options(t, h);
        T.call = carrier_call_by(h, out.dir, true, true);
        break;
    }
    case Branch::Keeper: {
        const std::int32_t k = timer;
        if (k == 6) keeper_side = (rand.unit() - 0.5) * 2 * 17;
        const double z = players[h].pos[2];
        double m = 0;
        double bx = 0;
        // m points towards keeper_side until z has reached it: with -10, a z of -4 gives -1 and a
        // z of -10.5 gives 0. From then on the keeper moves forward, and passes once step 25 is
        // reached; if still short after step 48, the keeper passes all the same.
        if (keeper_side < 0 && z > keeper_side) m = -1;
        else if (keeper_side > 0 && z < keeper_side) m = 1;
        if (m == 0) {
            if (k >= 25) {
                next.emplace(enter_pass(t, h));
                break;
            }
            bx = sign;
        } else if (k > 48) {
            next.emplace(enter_pass(t, h));
            break;
        }
        T.call = handling::Call{Vec3{bx, 0, m}, std::nullopt, true, true, T.tackle.stun, players[h].pos[1], 0, 5.0};
        next.emplace(carrier::Possession{k, false});
        break;
    }
    case Branch::Pass: {
        const std::int32_t tau = timer;
        bool thrown = false;
        if (tau == 0) {
            next.emplace(carrier::Pass{1, dir});
        } else if (tau >= 1 && tau <= 23) {
            if (tau > T.ai.wind_up_base) {
                // The draw is made for a keeper too, though its result does not matter then, so
                // rand advances alike for both.
                const double u = rand.unit();
                thrown = keeper || static_cast<double>(T.ai.prob_throw) > u;
            }
            if (!thrown) {
                aim(t, h, dir, tau / 24.0);
                next.emplace(carrier::Pass{tau + 1, dir});
            }
        } else if (tau == 24) {
            thrown = true;
        } else if (tau >= 25 && tau <= 30) {
            next.emplace(carrier::Pass{tau + 1, dir});
        }
        if (thrown) {
            // Read before combo_left is lowered, so a pass thrown with 1 left still counts as part
            // of the combo.
            const bool combo = T.plan.combo_left > 0;
            aim(t, h, dir, tau / 24.0);
            bool volley = false;
            if (T.plan.combo_left > 0) {
                const double u = rand.unit();
                volley = static_cast<double>(T.ai.volley_prob) > u;
                T.plan.combo_left -= 1;
            }
            throw_after(t, h, volley, combo, 0.0);
        }
        // The throw may have changed the holder; only a carrier who still has the ball gets a
        // call.
        if (holder == h) T.call = carrier_call_by(h, Vec3{sign, 0, 0}, !keeper, true);
        break;
    }
    case Branch::Weave: {
        weave_phase += 0.1f;
        if (weave_phase > 6.2831855f) weave_phase -= 6.2831855f;
        const Vec3 v = unit(Vec3{sign, 0, static_cast<double>(fmath::sin_f32(weave_phase))});
        T.call = carrier_call_by(h, v, true, true);
        shot_options(t, h);
        next.emplace(carrier::Weave{});
        break;
    }
    case Branch::RammetWeave: {
        Vec3 v{};
        if (O.rammet && O.rammet->flying) {
            double w = 0;
            // weave_n grows by 2 only while the rammet flies, so the first 13 such calls, at 0 to
            // 24, go straight ahead. Then the swing starts: at 54 the angle is a quarter turn and
            // w is about 1.5.
            if (weave_n >= 25) {
                const float a = static_cast<float>(weave_n - 24) * 6.2831855f / 120.0f;
                w = static_cast<double>(1.5f * fmath::sin_f32(a));
            }
            v = unit(Vec3{sign, 0, w});
            weave_n += 2;
        }
        T.call = carrier_call_by(h, v, true, true);
        shot_options(t, h);
        next.emplace(carrier::RammetWeave{weave_n});
        break;
    }
    default:
        break;
    }
    // If h no longer holds the ball after this step, the state is dropped, so it does not carry
    // over to the next carrier.
    if (holder != h) next.reset();
    T.state = next;
}

}  // namespace zvk_sim::world
