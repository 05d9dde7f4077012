// Tackles, the special tackle run, dodges, and the two moves that put the
// Lobbet straight through a hoop.

#include <vector>

#include "zvk_sim/fmath.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_sim::world {

namespace {

constexpr double two_pi = 6.283185307179586;

// The hoops a team attacks, in hoop order.
std::vector<shooting::Candidate> attacked_by(const std::array<shooting::Hoop, 6>& hoops, Index attacker) {
    std::vector<shooting::Candidate> out;
    // The pair keeps the index into hoops, because the scoring moves hand it on to goal and to
    // their events.
    for (Index i = 0; i < hoops.size(); ++i)
        if (hoops[i].team == 1 - attacker) out.emplace_back(i, hoops[i].pos);
    return out;
}

// The height is left out, so the push is level and 12 long whatever the distance between the
// players was.
Vec3 push_along(double x, double z) { return scale(unit(Vec3{x, 0, z}), 12); }

}  // namespace

// Sends both players to the same point and turns the ball loose in a Tackle flight that ends there
// too. Commands already queued for either player are dropped.
void Match::start_tackle(Index tackler, Index victim, const Vec3& point, std::int32_t ticks, std::uint8_t sub_code) {
    Player& T = players[tackler];
    Player& V = players[victim];
    // At least one tick, since the speed below divides by m. Speeds are per second at 24 ticks: 5
    // units in 10 ticks make 12.
    const std::int32_t m = std::max(ticks, 1);
    const Vec3 d = sub(point, T.pos);
    T.cmd = Command{tick, tick + static_cast<std::uint32_t>(m), T.pos, T.vel, point,
                    {d[0] * 24 / m, d[1] * 24 / m, d[2] * 24 / m}};
    T.queue.clear();

    // The victim gets there one tick ahead of the tackler: with ticks = 10 its command lasts 9.
    // The queued one-tick command then keeps it on the point and gives back the speed it had
    // before the tackle.
    const std::uint32_t k = static_cast<std::uint32_t>(std::max(ticks - 1, 1));
    const Vec3 victim_vel = V.vel;
    V.cmd = Command{tick, tick + k, V.pos, V.vel, point, {0, 0, 0}};
    V.queue.assign(1, Command{tick + k, tick + k + 1, point, {0, 0, 0}, point, victim_vel});

    // Taken from the raw ticks, not from m: with ticks = 0 the flight ends on the current tick
    // while both commands still last one.
    const std::uint32_t end = tick + static_cast<std::uint32_t>(ticks);
    holder.reset();
    flight = Flight{false, flight::Tackle{victim, tackler}, tick, end, ball_pos, point};

    Team& vt = teams[V.team];
    // Height does not count here, and 0.1 is a squared distance, so the players must be within
    // about 0.32 on the ground. A victim moving at (2, 0, 0) right above the tackler gives dx = 0
    // and dz = -2, a push of (0, 0, -12).
    double dx = V.pos[0] - T.pos[0], dz = V.pos[2] - T.pos[2];
    if (dx * dx + dz * dz < 0.1) {  // one above the other: push across the victim's motion
        dx = V.vel[2];
        dz = -V.vel[0];
    }
    vt.tackle.knock_back = push_along(dx, dz);
    // While this is above zero the victim's team can neither tackle nor start a dodge.
    vt.tackle.stun = 25;
    events.push_back({EventKind::TackleStart, tick, sub_code, 0, end, tackler, victim});
}

// Takes the run one step on. True means it goes on or has just struck; false means there is none
// or it was called off.
bool Match::run_special_tackle(Index t) {
    Team& team = teams[t];
    if (!team.special_tackle) return false;
    const Index o = 1 - t;
    // The run lasts just as long as the other team had the ball last, this team has an active
    // player and the other team is not dodging.
    if (last_team != o || !team.active || teams[o].tackle.dodging) {
        team.special_tackle.reset();
        return false;
    }
    // The steps below work on a copy that is stored back at the end. The strike clears the stored
    // run and returns early, so the copy must not be written back there.
    SpecialRun run = *team.special_tackle;
    const Index j = *team.active;
    const bool opp = holder && players[*holder].team == o;
    const Vec3 target = opp ? players[*holder].pos : ball_pos;

    if (!players[j].cmd) {
        // The computer opens with one 10-tick lunge to a point 6 short of the target, then pursues
        // a tick at a time like everyone else. New commands wait until the player has none, but
        // the run counts down meanwhile.
        if (run.ai && !run.lunged) {
            const Vec3 D = unit(Vec3{target[0] - players[j].pos[0], 0, target[2] - players[j].pos[2]});
            command(j, sub(target, scale(D, 6)), scale(D, 6), 10);
            if (run.left > 0) run.left -= 1;
            run.lunged = true;
            run.latch = 0;
        } else if (run.left > 0) {
            command(j, rammet::pursue(players[j].pos, target), {0, 0, 0}, 1);
            run.left -= 1;
        }
    } else if (run.left > 0) {
        run.left -= 1;
    }

    if (run.ai) {
        bool raised = false;
        // Once the ball has been within 1.5, the latch keeps the count rising on later steps even
        // if the ball moves off again. One touch and five more steps make near = 6, which ends the
        // run's countdown at once.
        if (len(sub(ball_pos, players[j].pos)) < 1.5) {
            run.latch = 5000;
            run.near += 1;
            raised = true;
        } else {
            run.latch -= 1;
            if (run.latch > 0) {
                run.near += 1;
                raised = true;
            } else {
                run.latch = 0;
            }
        }
        if (raised && run.near >= 6) run.left = 0;
    }

    // A spent run strikes if an opponent holds the ball. With the ball loose it stays stored at
    // left = 0 and waits for a holder.
    if (run.left == 0 && opp) {
        const Index h = *holder;
        team.special_tackle.reset();
        rand.next();  // drawn and never used; peers draw it too
        power_bar.sub[t][2] = 0;
        double dx = players[h].pos[0] - players[j].pos[0], dz = players[h].pos[2] - players[j].pos[2];
        if (dx * dx + dz * dz < 0.1) {
            // Here the push goes across the holder's facing, where start_tackle uses the motion.
            dx = players[h].fwd[2];
            dz = -players[h].fwd[0];
        }
        teams[o].tackle.knock_back = push_along(dx, dz);
        teams[o].tackle.stun = 25;
        events.push_back({EventKind::SpecialTackle, tick, 0, 0, t, j, h});
        flight.reset();
        set_holder(j);
        events.push_back({EventKind::Catch, tick, 0, 0, j});
        return true;
    }
    team.special_tackle = run;
    return true;
}

// All refusals come before the first draw, so a failed try leaves the generator and the charge as
// they were.
bool Match::special_move(Index t, Index p) {
    if (challenge || holder != p || power_bar.seeker_game) return false;
    const double s = pitch_scale;
    const Vec3& P = players[p].pos;
    // Shifts x so that the zone is a circle of radius 84 around x = -150 for team 0 and +150 for
    // team 1, all times the pitch scale. At scale 1 a player at (-100, 20) has 2500 + 400 < 7056
    // and is inside; the rim itself is outside.
    const double cx = t == 0 ? P[0] + 150 * s : P[0] - 150 * s;
    if (!((84 * s) * (84 * s) > cx * cx + P[2] * P[2])) return false;
    if (!power_bar.unlocked[2] || !(power_bar.sub[t][2] >= power_bar.pots[t][2])) return false;

    const double sign = attack_sign(t);
    std::optional<shooting::Candidate> pick;
    double best = 0;
    for (const auto& c : attacked_by(hoops, t)) {
        // The bearing is 1 for a hoop straight along the attack and negative for one behind. The
        // strict comparison below lets the earlier hoop win a tie.
        const double b = unit(Vec3{c.second[0] - P[0], 0, c.second[2] - P[2]})[0] * sign;
        if (!pick || b > best) {
            pick = c;
            best = b;
        }
    }
    if (!pick) return false;
    const auto [hoop, hp] = *pick;
    power_bar.sub[t][2] = 0;

    std::uint8_t variant = 0;
    const double a = static_cast<double>(rand.next());
    // The product stays below 1 for draws under 32767, so the truncation gives 0 for those.
    if (trunc_i32(a * 3.051850947599719e-05) > 0) {
        // The hoop lies more to the side than ahead. This branch takes a second draw, so the
        // number of draws depends on where the player stands; 16384 and up gives variant 2.
        variant = 1;
    } else if (std::fabs((hp[2] - P[2]) / (hp[0] - P[0])) > 1) {
        variant = 2 * static_cast<double>(rand.next()) >= 32767 ? 2 : 1;
    }
    events.push_back({EventKind::SpecialMove, tick, variant, 0, t, p, hoop});

    Team& team = teams[t];
    team.lock = {0, std::nullopt};
    team.receiver.reset();
    team.shot = ShotPlan{};
    team.special_moves += 1;
    // The ball is let go and put at rest in the hoop before goal runs.
    holder.reset();
    ball_pos = hp;
    ball_vel = {0, 0, 0};
    goal(t, hoop);
    return true;
}

bool Match::uber_move(Index t) {
    if (!holder || players[*holder].team != t) return false;
    if (challenge || power_bar.seeker_game || race || teams[t].special_tackle || !power_bar.uber[t]) return false;
    const double pot = power_bar.pots[t][3];
    // The pot must be above zero, or an empty charge would pass against an empty pot.
    if (!(pot > 0) || !(power_bar.sub[t][3] >= pot)) return false;
    const Index h = *holder;
    const auto list = attacked_by(hoops, t);
    const auto hoop = shooting::nearest_bearing(players[h].pos, {attack_sign(t), 0, 0}, list);
    if (!hoop) return false;
    Team& team = teams[t];
    power_bar.sub[t][3] = 0;
    power_bar.penalise(1 - t, team.uber_penalty);
    events.push_back({EventKind::UberMove, tick, 0, 0, t, h, *hoop});
    team.lock = {0, std::nullopt};
    team.receiver.reset();
    team.shot = ShotPlan{};
    team.special_moves += 1;
    holder.reset();
    ball_pos = hoops[*hoop].pos;
    ball_vel = {0, 0, 0};
    goal(t, *hoop);
    return true;
}

// Returns the option drawn by weight (0 chase, 1 special move, 2 Rammet) and the unit value used.
// An option that is barred at the moment falls back to 0. One number is drawn on any path, also in
// a seeker game.
std::pair<std::uint32_t, double> Match::defence_roll(Index t) {
    // A division here, unlike the generator's unit value.
    const double u = static_cast<double>(rand.next()) / 32767.0;
    // A keeper on the ball bars the Rammet, and so does a missing charge; a challenge lifts both
    // conditions.
    const bool holder_ok = !holder || players[*holder].role != Role::Keeper;
    const bool charged = power_bar.sub[t][1] >= power_bar.pots[t][1];
    const std::uint32_t R =
        rammets[t].present && ((challenge && rammets_on) || (holder_ok && rammets_on && charged)) ? 2 : 0;
    // The ball may be at most 32.175 pitch scales past the middle on the side away from this
    // team's attack.
    const std::uint32_t S = challenge || -attack_sign(t) * ball_pos[0] <= 0.33 * 97.5 * pitch_scale ? 1 : 0;
    const rammet::Rules& r = rammet_rules;
    // With weights 1, 1, 2 and u = 0.4, g is 1.6: past the chase share of 1, under 2, so the
    // special move is picked. The strict comparisons keep a zero weight from being picked at u =
    // 0.
    const double g = u * (r.chase_weight + r.special_move_weight + r.rammet_weight);
    if (r.chase_weight > g || power_bar.seeker_game) return {0, u};
    if (r.chase_weight + r.special_move_weight > g) return {S, u};
    return {R, u};
}

void Match::start_dodge(Index t, Index p, std::uint8_t type) {
    tackle::TeamTackle& tt = teams[t].tackle;
    if (tt.stun > 0 || tt.dodging || tt.dodge_cool > 0) return;
    // The dodge is spent before the type is looked at: a type without legs still sets the flags,
    // empties the charge and clears the player's commands.
    tt.dodging = true;
    tt.dodge_cool = 14;
    power_bar.sub[t][0] = 0;

    struct Leg {
        Vec3 pos;
        std::uint32_t ticks;
        Vec3 vel;
    };
    Player& pl = players[p];
    const Vec3 P = pl.pos, V = pl.vel, F = pl.fwd;
    auto ground = [&](const Vec3& x) { return pitch.floor(x) + pitch.offset(height_graph, x); };
    std::vector<Leg> legs;
    if (type == 9) {
        // One leg 10 units ahead, set down at ground height there.
        const Vec3 X = add(P, scale(F, 10));
        legs.push_back({{X[0], ground(X), X[2]}, 15, scale(F, 25)});
    } else if (type == 8) {
        // A loop in the facing's plane: up in front, 8 above the start, down behind and back to
        // the start, 36 ticks in all.
        legs.push_back({add(add(P, scale(F, 5)), Vec3{0, 4, 0}), 7, {0, 20, 0}});
        legs.push_back({add(P, Vec3{0, 8, 0}), 7, scale(F, -20)});
        legs.push_back({add(sub(P, scale(F, 5)), Vec3{0, 4, 0}), 7, {0, -20, 0}});
        legs.push_back({P, 15, scale(F, 15)});
    } else if (type == 6 || type == 7) {
        const double side = type == 6 ? 1.0 : -1.0;
        constexpr double k132 = static_cast<double>(1.32f);
        // Keeps just the part of the velocity along the facing; sideways drift is dropped from the
        // roll.
        const double s = dot(V, F);
        const Vec3 G{F[0] * s, 0, F[2] * s};
        const Vec3 A = add(P, scale(G, k132));
        // The climb rate that brings the path to the ground height found 1.32 seconds ahead.
        const double dy = (ground(A) - P[1]) / k132;
        const Vec3 R = unit(Vec3{-F[2], 0, F[0]});
        const Vec3 U{0, 1, 0};
        const double spin = side * 4.545454364834417 * 2;
        for (int i = 1; i <= 4; ++i) {
            // A quarter turn per leg around a path that drifts 2 units aside. For type 6, leg 2
            // has b = 0.75, lies 1 unit aside and 4 up; leg 4 closes the turn at b = 1.5, 2 aside
            // and no extra height.
            const double th = side * i * two_pi / 4;
            const double b = 1.5 * i / 4;
            const double ct = fmath::cos(th), st = fmath::sin(th);
            const double lat = i * side * 2 / 4 + 2 * st;
            const Vec3 pos = add(add(add(P, scale(G, b)), scale(R, lat)), Vec3{0, b * dy + 2 * (1 - ct), 0});
            const Vec3 vel = add(add(G, Vec3{0, dy, 0}), scale(add(scale(R, ct), scale(U, st)), spin));
            legs.push_back({pos, 7, vel});
        }
    }

    pl.cmd.reset();
    pl.queue.clear();
    // The legs are laid end to end, the first as the running command and the rest queued. Type 8
    // begun at tick 50 has ends at 57, 64, 71 and 86.
    std::uint32_t start = tick;
    for (const Leg& leg : legs) {
        const Command c{start, start + leg.ticks, P, V, leg.pos, leg.vel};
        if (!pl.cmd) pl.cmd = c;
        else pl.queue.push_back(c);
        start += leg.ticks;
    }
    events.push_back({EventKind::DodgeStart, tick, type, 0, p});
}

}  // namespace zvk_sim::world
