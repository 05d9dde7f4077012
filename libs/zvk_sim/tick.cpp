// One tick of the running match, and the two ball hand-overs it shares
// with the behaviours: giving the Lobbet to a player, and scoring.

#include <algorithm>

#include "zvk_sim/fmath.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_sim::world {

namespace {

// Position on a curve: t is the fraction covered, capped at 1, and duration the whole length in
// seconds at 24 ticks a second.
struct CurveTime {
    double t = 0;
    double duration = 0;
};

// Where tick n lies on a path or flight from tick s to tick e.
CurveTime curve_time(std::uint32_t n, std::uint32_t s, std::uint32_t e) {
    // A path whose start and end tick are equal counts as one tick long, so the division below has
    // no zero divisor.
    const double span = static_cast<double>(std::max<std::uint32_t>(e - s, 1u));
    // Counts the tick being played as done: for s = 100 and e = 124, tick 100 gives 1/24 and tick
    // 123 gives exactly 1, with a duration of 1 second.
    const double t = std::min(static_cast<double>(n + 1u - s) / span, 1.0);
    return {t, span / 24};
}

// The facing for a new velocity: along the move, tilted at most 30 degrees
// off the horizontal, turned there a little each tick.
Vec3 facing(const Vec3& v, const Vec3& f) {
    // Below a speed of 0.01 the velocity has no usable direction, so the old facing is the goal
    // instead.
    Vec3 d = unit(len2(v) >= 0.0001 ? v : f);
    if (std::fabs(d[1]) > 0.5) {
        double hx = d[0], hz = d[2];
        // A nearly vertical move has no heading of its own: take the old facing's, and if that is
        // vertical too, +z, so that the division by l stays sound.
        if (hx * hx + hz * hz < 0.001) {
            hx = f[0];
            hz = f[2];
            if (hx * hx + hz * hz < 0.001) {
                hx = 0;
                hz = 1;
            }
        }
        const double l = std::sqrt(hx * hx + hz * hz);
        hx /= l;
        hz /= l;
        // Sine and cosine of 30 degrees, which keep d at unit length while the heading and the up
        // or down sign survive.
        d = {hx * 0.8660254037844386, std::copysign(0.5, d[1]), hz * 0.8660254037844386};
    }
    return formation::turn_towards(unit(f), d, 0.3);
}

// What produced a player's move this tick; wall_mode chooses the wall handling from it.
enum class Source { Path, Steering, Stand, None };

// Wall class of a move, or none for movers the walls leave alone.
std::optional<std::uint32_t> wall_mode(Source source, Role role, bool in_challenge) {
    // Seekers leave here, so their case in the switch only completes the enum.
    if (source == Source::None || role == Role::Seeker) return std::nullopt;
    switch (role) {
        case Role::Keeper: return source == Source::Steering ? 1u : 2u;
        case Role::Chaser: return 0u;
        case Role::Beater:
            // Beaters meet the walls only while standing at kick-off or during a challenge;
            // otherwise their paths are left as computed.
            if (source == Source::Stand || in_challenge) return 2u;
            return std::nullopt;
        case Role::Seeker: break;
    }
    return std::nullopt;
}

// Sums up holder and flight as a number for pick_up. A pass from tick 100 to 124 reads 5 up to
// tick 102, 6 from 103 to 122, 7 at 123 and then 3, the same as a held ball.
std::uint8_t situation_code(const Match& m) {
    if (m.holder) return 3;
    if (!m.flight) return 0;
    // Judged as of the previous tick; the test for 0 keeps the unsigned subtraction from wrapping.
    const std::uint32_t p = m.tick == 0 ? 0 : m.tick - 1;
    // Widened to 64 bits so that sums such as s + 2 cannot wrap.
    const std::uint64_t s = m.flight->start_tick, e = m.flight->end_tick, q = p;
    if (std::holds_alternative<flight::Pass>(m.flight->kind)) {
        if (q < s + 2) return 5;
        if (q + 2 < e) return 6;
        if (q + 1 < e) return 7;
        return 3;
    }
    if (std::holds_alternative<flight::Shot>(m.flight->kind)) {
        if (q < s + 1) return 8;
        if (q + 2 < e) return 9;
        return 10;
    }
    if (std::holds_alternative<flight::Drop>(m.flight->kind)) return 10;
    if (std::holds_alternative<flight::Loose>(m.flight->kind)) return 0;
    // Takes, tackles and tosses end here. pick_up does not accept 12, so a Take under way is not
    // started over by another player.
    return 12;
}

}  // namespace

// Gives both teams one shared database and, where own holds a pointer, a database of their own.
// The pair is built completely before it replaces the previous formations.
void Match::use_formotions(const zvk_formats::formotion::Database& shared,
                           const std::array<const zvk_formats::formotion::Database*, 2>& own) {
    const auto db = std::make_shared<const formation::Db>(shared);
    std::array<formation::Team, 2> pair;
    for (Index t = 0; t < 2; ++t) {
        formation::Team& f = pair[t];
        f.db = db;
        if (own[t]) f.own_db = std::make_shared<const formation::Db>(*own[t]);
        f.list = 18;
        f.next = 0;
        // The two teams get opposite turns, so one formation serves both directions of play.
        f.turn = t == 0 ? std::array<double, 2>{1, 0} : std::array<double, 2>{-1, 0};
        f.challenge = 0;
    }
    formations = std::move(pair);
}

// The order carries data: team updates and formations come before the moves that use their
// commands and steps, the ball moves after the players so that a held one lands on its holder's
// new position, and tick rises last so that the whole step sees one value.
void Match::step() {
    if (finished) return;
    aim_hoop.reset();
    aim_power = 0;

    if (lobbet_on) pick_up();
    // The side that last had the ball goes first, team 0 before anyone had it. Both sides draw
    // from the same rand, so changing this order changes the random sequence.
    const Index first = last_team.value_or(0);
    const Index second = 1 - first;

    if (kick_off && !kick_off->window) {
        // A start still ahead of tick wraps to a huge number and fails the range test. The window
        // flag makes the event fire once per kick-off.
        const std::uint32_t since = tick - kick_off->start;
        if (since >= 50 && since <= 59) {
            kick_off->window = true;
            events.push_back({EventKind::KickOffWindow, tick});
        }
    }

    if (race) race->whisket_tick(race_rules);
    for (const Index t : {first, second}) {
        update_team(t);
        if (race) {
            race->seeker_tick(t, rand, race_rules);
            continue;
        }
        if (!spline || spline->points.empty()) continue;
        const double n = static_cast<double>(spline->points.size());
        // Without a race the seekers follow the spline, one point a tick, and wrap at its end. The
        // list is not empty here, so n is at least 1 and the loop ends.
        double c = spline_cursor[t] + 1;
        while (c >= n) c -= n;
        spline_cursor[t] = c;
        // Three samples: a is the new position, q one step back gives the velocity per second, and
        // b two steps ahead gives the facing.
        const auto a = spline->trail(c), b = spline->trail(c + 2), q = spline->trail(c - 1);
        Team& team = teams[t];
        Player& seeker = players[team.seeker];
        if (!seeker.present) continue;
        seeker.pos = a;
        seeker.vel = scale(sub(a, q), 24);
        const Vec3 ahead = sub(b, a);
        const double l = len(ahead);
        if (l > 1e-9) seeker.fwd = {ahead[0] / l, ahead[1] / l, ahead[2] / l};
    }
    if (race) race->collide();

    {
        pitch::HeightGraph& g = height_graph;
        g.wave_rate = clamp(g.wave_rate, -g.max_rate, g.max_rate) * g.damping;
        const double q = g.wave_phase + g.wave_rate;
        // Subtracting the floor wraps the phase in both directions: 1.25 becomes 0.25 and -0.25
        // becomes 0.75.
        g.wave_phase = q - std::floor(q);
    }

    if (formations) run_formations(first, second);
    // Runs outside challenges and in challenge 4 only.
    if (formations && !(challenge && *challenge != 4)) run_rammet_formations();

    for (Index i = 0; i < players.size(); ++i)
        if (players[i].present) move_player(i);
    move_rammets();
    if (race) take_race_results();
    move_lobbet();
    tick += 1;
}

// Starts a Take when a player enters the pickup radius, not while he stays inside it: entering
// disarms him, and leaving it, or anyone holding the ball, arms him again.
void Match::pick_up() {
    const std::uint8_t c = situation_code(*this);
    // The radius is halved while a pass is in the air.
    const double r = (c == 5 || c == 6 || c == 7) ? 0.75 : 1.5;
    for (Index i = 0; i < players.size(); ++i) {
        const Player& p = players[i];
        if (!p.present) continue;
        if (holder) {
            pickup_armed[i] = true;
            continue;
        }
        const double d = len(sub(p.pos, ball_pos));
        if (d >= r) {
            pickup_armed[i] = true;
            continue;
        }
        const bool was = pickup_armed[i];
        // Disarmed before the role, situation and team tests, so a refused entry is used up as
        // well and the player must leave the radius to try again.
        pickup_armed[i] = false;
        if (!was) continue;
        if (p.role != Role::Keeper && p.role != Role::Chaser) continue;
        if (c != 0 && c != 6 && c != 9) continue;
        // The side that had the ball last cannot pick it up, so passes and shots are intercepted
        // by opponents only. Before the first possession either side may.
        if (last_team && *last_team == p.team) continue;
        // The ball closes in at 10 units a second, in at least one tick: a distance of 1.25 takes
        // 3 ticks.
        const std::int32_t n = std::max(trunc_i32(d / 10 * 24), 1);
        flight = Flight{false, flight::Take{i}, tick, tick + static_cast<std::uint32_t>(n), ball_pos, p.pos};
        events.push_back({EventKind::Pickup, tick, c, 0, i});
    }
}

void Match::run_formations(Index first, Index second) {
    auto& f = *formations;
    // One snapshot for both teams, so the second does not react to anything the first does in this
    // call. The last field tells that the player has no command.
    std::vector<formation::Body> bodies;
    bodies.reserve(players.size());
    for (const Player& p : players) bodies.push_back({p.pos, p.vel, !p.cmd});

    // Both teams are assigned before either selects, because select also reads the opposing
    // formation.
    for (const Index t : {first, second}) {
        const Team& team = teams[t];
        f[t].assign(team.chasers, team.active, team.active && *team.active == team.keeper);
    }
    for (const Index t : {first, second}) {
        std::uint32_t mask = 0;
        if (f[t].active) {
            const Player& a = players[*f[t].active];
            // The mask tells which end the active player is near, within 84 units of x = 150 or
            // -150 before scaling. At scale 1, a team 0 player at x = -100, z = 0 is 50 away from
            // its forward point and sets 32; 64 is for a keeper at the other end.
            const double s = pitch_scale;
            const double sigma = t == 0 ? -1.0 : 1.0;
            const double reach = (84 * s) * (84 * s);
            const double ahead = a.pos[0] - 150 * s * sigma, behind = a.pos[0] + 150 * s * sigma;
            if (ahead * ahead + a.pos[2] * a.pos[2] < reach) mask += 32;
            if (behind * behind + a.pos[2] * a.pos[2] < reach && a.role == Role::Keeper) mask += 64;
        }
        f[t].challenge = challenge ? static_cast<std::uint32_t>(*challenge) : 0u;
        f[t].select(rand, f[1 - t], bodies, mask);
    }
    // Clears last tick's steps, so a player who gets none now does not repeat an old one.
    for (auto& s : formation_steps) s.reset();
    for (const Index t : {first, second})
        for (const formation::Step& s : f[t].run(bodies))
            if (s.kind != 2) formation_steps[s.player] = s;
}

// Chooses Idle or Ready for each rammet and keeps its formation slot running, handing the result
// to move_rammets as a command.
void Match::run_rammet_formations() {
    const auto& db = (*formations)[0].db;
    if (!db) return;
    for (Index r = 0; r < 2; ++r) {
        rammet::Rammet& R = rammets[r];
        // Rammets in other states are left to whatever put them there.
        if (!R.present || (R.state != rammet::State::Idle && R.state != rammet::State::Ready)) continue;
        rammet::State state = R.state;
        if (challenge) {
            state = rammets_on ? rammet::State::Ready : rammet::State::Idle;
        } else if (!last_team || *last_team == r || !holder) {
            state = rammet::State::Idle;
        } else {
            const Team& team = teams[r];
            const Player& h = players[*holder];
            // Ready needs the recharge run down below 0, a full enough power bar, no rammet
            // already out for the team, and an opposing holder who is not a Keeper. If a condition
            // fails, the state stays as it was instead of dropping to Idle.
            if (rammets_on && team.tackle.recharge < 0 && power_bar.sub[r][1] >= power_bar.pots[r][1] && !team.rammet &&
                h.team != r && h.role != Role::Keeper)
                state = rammet::State::Ready;
        }
        const bool changed = state != R.state;
        R.state = state;
        formation::Slot& slot = R.runner.slot;
        const bool restart = changed || !slot.active || !slot.formotion || slot.done;
        // A slot in progress waits for the current command to finish; a restart replaces the
        // command at once.
        if (!restart && R.cmd) continue;
        const bool ready = state == rammet::State::Ready;
        // While Idle, the rammet's reference is a fixed point 10 above the pitch centre.
        std::pair<Vec3, Vec3> reference{{0, 10, 0}, {0, 0, 0}};
        if (ready) {
            const Team& team = teams[r];
            // An absent player stands parked far under the pitch: follow the ball instead.
            reference = team.active && players[*team.active].present
                            ? std::make_pair(players[*team.active].pos, players[*team.active].vel)
                            : std::make_pair(ball_pos, ball_vel);
        }
        if (restart) {
            const auto picked = formation::pick_rammet(rand, *db, ready ? 16 : 15, 1u << r);
            // With nothing to pick, the new state stands but slot and command stay as they were.
            if (!picked) continue;
            slot.frame = ready ? formation::Frame::make(reference.first, reference.second, 25.0)
                               : formation::Frame::make({0, 10, 0}, {0, 0, 0}, 10.0);
            slot.a = {40, 30, 40};
            slot.b = {1, 1, 1};
            R.runner.cap = 100.0;
            R.runner.turn = {1, 0};
            slot.active = true;
            formation::start_slot(slot, picked, {R.pos, R.vel, !R.cmd}, 1.0, 0.0, 1.0);
        }
        if (!slot.formotion) continue;
        const formation::Step s =
            formation::run_slot_on(slot, R.runner.turn, reference, {R.pos, R.vel, !R.cmd}, R.runner.cap);
        // A command one tick long: curve_time gives t = 1 for it, so move_rammets reaches s.pos in
        // this same step and clears it.
        if (s.kind != 2) R.cmd = Command{tick, tick + 1, R.pos, R.vel, s.pos, s.vel};
    }
}

// The first source that applies wins: command, approach pose, formation step, steering, kick-off
// stand, keeper run, and last a default by role. The walls then correct whatever came out.
void Match::move_player(Index i) {
    Player& p = players[i];
    Team& team = teams[p.team];
    p.prev_vel = p.vel;
    const Vec3 s0 = p.pos;
    // step() has already placed this seeker on the spline.
    if (p.role == Role::Seeker && spline && !spline->points.empty() && !race) return;

    const bool is_active = team.active && *team.active == i;
    Source source = Source::Path;
    if (p.cmd) {
        const Command& c = *p.cmd;
        const CurveTime ct = curve_time(tick, c.start, c.end);
        const keeper::Motion m = keeper::bezier(c.from, c.from_vel, c.to, c.to_vel, ct.duration, ct.t);
        p.pos = m.pos;
        p.vel = m.vel;
        if (p.role == Role::Beater) p.fwd = facing(p.vel, p.fwd);
        // On the last tick of a command the next queued one starts from where the player really
        // is, position and velocity, so the two paths join without a jump.
        if (tick + 1 >= c.end) {
            if (p.queue.empty()) {
                p.cmd.reset();
            } else {
                // Copied out first, since erasing the front of the queue destroys it.
                Command next = p.queue.front();
                p.queue.erase(p.queue.begin());
                next.from = p.pos;
                next.from_vel = p.vel;
                p.cmd = next;
            }
        }
    } else if (approach_poses[i].set) {
        // A pose holds for a single tick.
        approach_poses[i].set = false;
        p.pos = approach_poses[i].pos;
        p.vel = approach_poses[i].vel;
        p.fwd = facing(p.vel, p.fwd);
    } else if (formation_steps[i]) {
        // Copied because the reset on the next line destroys the stored step.
        const formation::Step s = *formation_steps[i];
        formation_steps[i].reset();
        if (momentum > 0) {
            const auto [pos, vel] = formation::glide(p.pos, p.vel, s.curve_pos, s.curve_vel, 30.0, momentum);
            p.pos = pos;
            p.vel = vel;
        } else {
            p.pos = s.pos;
            p.vel = s.vel;
        }
        // Steps of kind 1 bring their own direction; the others face along the move.
        if (s.kind == 1) p.fwd = formation::turn_towards(unit(p.fwd), s.dir, 0.3);
        else p.fwd = facing(p.vel, p.fwd);
    } else if (is_active && team.call) {
        const handling::Body b = handling::step(handling, {p.pos, p.vel, p.fwd}, *team.call, team.tackle);
        p.pos = b.pos;
        p.vel = b.vel;
        p.fwd = b.fwd;
        source = Source::Steering;
    } else if (is_active && kick_off && !last_team) {
        p.vel = {0, 0, 0};
        source = Source::Stand;
    } else if ((is_active && team.keeper_run && team.guard_cmd) || (p.role == Role::Keeper && team.keeper_cmd)) {
        // A guard command for the active player comes before the keeper command. Each tick takes
        // the first 1/k of a new curve to g: k = 4 covers t = 1/4 of a 4-tick curve, k = 1 arrives
        // now, and smaller values count as 1.
        const auto& [g, k] = (is_active && team.keeper_run && team.guard_cmd) ? *team.guard_cmd : *team.keeper_cmd;
        const double kk = static_cast<double>(std::max(k, 1));
        const keeper::Motion m = keeper::bezier(p.pos, p.vel, g, {0, 0, 0}, kk / 24, 1 / kk);
        p.pos = m.pos;
        p.vel = m.vel;
    } else if (p.role != Role::Chaser) {
        p.vel = {0, 0, 0};
    } else {
        const double v = max_speed * team.chaser_speed;
        // Players move in index order, so a chaser with a lower index than the holder still sees
        // the holder's position from the previous tick.
        const Vec3 bp = holder ? players[*holder].pos : ball_pos;
        Vec3 target = bp;
        // With their own side last on the ball, chasers spread across the pitch 12 units to the
        // side of it that the team plays towards, at z = -17, 0 and 17; otherwise they all head
        // for the ball itself.
        if (last_team && *last_team == p.team) {
            const double o = team.dir_override ? 12 * *team.dir_override : (p.team == 0 ? -12.0 : 12.0);
            const double x = bp[0] + o;
            const double z = i == team.chasers[0] ? -17.0 : (i == team.chasers[1] ? 0.0 : 17.0);
            const Vec3 ground{x, 0, z};
            target = {x, pitch.clamped_floor(ground) + pitch.offset(height_graph, ground), z};
        }
        const Vec3 d = sub(target, p.pos);
        const double l = len(d);
        // One tick's travel, cut to the remaining distance so that the chaser stops on the target
        // instead of swinging past it.
        const double w = l != l ? v / 24 : std::min(l, v / 24);
        p.vel = l == 0 ? Vec3{0, 0, 0} : Vec3{d[0] / l * w * 24, d[1] / l * w * 24, d[2] / l * w * 24};
        p.pos = add(p.pos, Vec3{p.vel[0] / 24, p.vel[1] / 24, p.vel[2] / 24});
    }

    if (const auto mode = wall_mode(source, p.role, challenge.has_value())) {
        // Needs s0, the position before this tick's move, to judge the whole stretch covered.
        const auto [pos, vel] = walls.commit(*mode, p.team, s0, p.pos, p.vel);
        p.pos = pos;
        p.vel = vel;
    }
}

void Match::move_rammets() {
    for (rammet::Rammet& R : rammets) {
        if (!R.cmd) continue;
        const Command& c = *R.cmd;
        const CurveTime ct = curve_time(tick, c.start, c.end);
        const keeper::Motion m = keeper::bezier(c.from, c.from_vel, c.to, c.to_vel, ct.duration, ct.t);
        R.pos = m.pos;
        R.vel = m.vel;
        if (tick + 1 >= c.end) {
            R.cmd.reset();
            // Lets whoever gave the path have the rammet return to Idle on arrival.
            if (R.idle_after) {
                R.idle_after = false;
                R.state = rammet::State::Idle;
            }
        }
    }
}

void Match::move_lobbet() {
    if (holder) {
        ball_pos = players[*holder].pos;
        ball_vel = players[*holder].vel;
        return;
    }
    if (!flight) return;
    // A copy, because the arrival branches reset or replace flight while still reading the
    // pointers taken into f.
    const Flight f = *flight;
    const CurveTime ct = curve_time(tick, f.start_tick, f.end_tick);
    const double t = ct.t;
    // Seconds in the air, not capped at 1 like t, so falling and loose balls follow real time.
    const double big_t = static_cast<double>(tick + 1u - f.start_tick) / 24;
    const Vec3& from = f.from;
    Vec3 b = ball_pos;
    if (std::holds_alternative<flight::Pass>(f.kind) || std::holds_alternative<flight::Shot>(f.kind)) {
        // Height of the arc above the straight line, highest halfway at a quarter of a times the
        // duration: a one-second throw rises 1.5, a flat one 0.75.
        const double a = f.flat ? 3.0 : 6.0;
        b = {from[0] + t * (f.to[0] - from[0]), from[1] + t * (f.to[1] - from[1]) + t * (1 - t) * a * ct.duration,
             from[2] + t * (f.to[2] - from[2])};
    } else if (const auto* take = std::get_if<flight::Take>(&f.kind)) {
        // Aims at the player's present position, not the stored end point, so the ball meets him
        // even if he moves.
        const Vec3& q = players[take->player].pos;
        b = {from[0] + t * (q[0] - from[0]), from[1] + t * (q[1] - from[1]), from[2] + t * (q[2] - from[2])};
    } else if (const auto* drop = std::get_if<flight::Drop>(&f.kind)) {
        b = {from[0] + drop->vel[0] * big_t, from[1] + drop->vel[1] * big_t - 6 * big_t * big_t,
             from[2] + drop->vel[2] * big_t};
    } else if (const auto* tackle = std::get_if<flight::Tackle>(&f.kind)) {
        b = players[tackle->victim].pos;
    } else if (const auto* loose = std::get_if<flight::Loose>(&f.kind)) {
        // The launch velocity dies away, so sideways travel approaches one second's worth of it:
        // about 63 percent after 1 second.
        const double k = 1 - fmath::exp(-big_t);
        b = {from[0] + loose->vel[0] * k, from[1] + loose->vel[1] * k - 6 * big_t * big_t, from[2] + loose->vel[2] * k};
        const double g = pitch.floor(b) + 1.0;
        // False only for NaN, so where the floor yields no height the ball is not held up.
        if (g == g) b[1] = std::max(b[1], g);
    } else if (std::holds_alternative<flight::Toss>(f.kind)) {
        // Timed from the kick-off when there is one, over 70 ticks. The curve starts at height
        // 1.5, which is taken off again so that the toss starts at from.
        const std::uint32_t s = kick_off ? kick_off->start : f.start_tick;
        const double u = std::min(static_cast<double>(tick + 1u - s) / 70, 1.0);
        const keeper::Motion m = keeper::bezier({0, 1.5, 0}, {0, 6, 0}, {0, 0, 0}, {0, 0, 0}, 70.0 / 24, u);
        b = {from[0], from[1] - 1.5 + m.pos[1], from[2]};
    }
    // Derived from the real displacement, so it must come before ball_pos is overwritten.
    ball_vel = scale(sub(b, ball_pos), 24);
    ball_pos = b;

    // A Loose flight, or a Toss without a player, has no ending below and stays in place past its
    // end tick until something replaces it.
    if (tick + 1 < f.end_tick) return;
    if (const auto* pass = std::get_if<flight::Pass>(&f.kind)) {
        // set_holder leaves flight alone, so each catch clears it first.
        flight.reset();
        set_holder(pass->receiver);
        events.push_back({EventKind::Catch, tick, 0, 0, pass->receiver});
    } else if (const auto* take = std::get_if<flight::Take>(&f.kind)) {
        flight.reset();
        set_holder(take->player);
        events.push_back({EventKind::Catch, tick, 0, 0, take->player});
    } else if (const auto* tackle = std::get_if<flight::Tackle>(&f.kind)) {
        flight.reset();
        set_holder(tackle->tackler);
        events.push_back({EventKind::Catch, tick, 0, 0, tackle->tackler});
    } else if (const auto* shot = std::get_if<flight::Shot>(&f.kind)) {
        goal(shot->team, shot->hoop);
    } else if (const auto* drop = std::get_if<flight::Drop>(&f.kind)) {
        if (challenge) challenge_kick_off(*challenge, 1);
        else restart_after_goal(drop->team);
    } else if (const auto* toss = std::get_if<flight::Toss>(&f.kind)) {
        if (toss->player) {
            kick_off.reset();
            flight.reset();
            set_holder(*toss->player);
            events.push_back({EventKind::Catch, tick, 0, 0, *toss->player});
        }
    }
}

void Match::restart_after_goal(Index scorer) {
    const Index other = 1 - scorer;
    for (Index t = 0; t < 2; ++t) {
        // The side that conceded is placed with 1 and the scorer with 2, whichever team that is.
        place_team(t, (t == 0 ? scorer == 1 : scorer == 0) ? 1 : 2);
        Team& team = teams[t];
        team.state.reset();
        team.shot = ShotPlan{0, 0, std::nullopt, 0};
        team.lock = {0, std::nullopt};
        team.receiver.reset();
    }
    flight.reset();
    for (Index t = 0; t < 2; ++t) {
        Team& team = teams[t];
        if (!team.rammet) continue;
        team.rammet.reset();
        rammets[t].state = rammet::State::Idle;
        // A rammet still out is called off: its power is spent and the beaters in mode 2 go back
        // to 0.
        power_bar.sub[t][1] = 0;
        for (auto& mode : team.beater_modes)
            if (mode == 2) mode = 0;
    }
    // Comes after place_team, since set_holder puts the ball where the keeper stands now.
    set_holder(teams[other].keeper);
    events.push_back({EventKind::Restart, tick, 0, 0, other});
}

void Match::set_holder(Index p) {
    const Index t = players[p].team;
    teams[0].pass_target.reset();
    teams[1].pass_target.reset();
    // Also true when nobody has had the ball yet. last_team is updated further down, because this
    // comparison needs the old value.
    if (last_team != t) {
        teams[0].tackle.recharge = 12;
        teams[1].tackle.recharge = 12;
        if (formations) {
            auto& f = *formations;
            if (players[p].role == Role::Keeper) {
                f[t].next = 10;
                f[1 - t].next = 11;
            } else {
                f[t].next = formation::attack_next(f[t].list);
                f[1 - t].next = formation::defence_next(f[1 - t].list);
            }
        }
    } else if (formations) {
        auto& f = *formations;
        // Possession stays with the same side: both formations move on, unless they are already in
        // list 2 or list 1.
        if (f[t].list != 2) f[t].next = 7;
        if (f[1 - t].list != 1) f[1 - t].next = 8;
    }
    holder = p;
    last_team = t;
    ball_pos = players[p].pos;
    ball_vel = players[p].vel;
    // Only team 1 gets an override, and only under pursuit rules; any other possession clears it.
    if (t == 1 && pursuit_rules) teams[1].dir_override = challenge_dir;
    else teams[1].dir_override.reset();
}

void Match::goal(Index t, Index hoop) {
    Team& team = teams[t];
    team.score += 10;
    // Reads combo_chain before it is zeroed below.
    events.push_back({EventKind::Goal, tick, static_cast<std::uint8_t>(team.combo_chain != 0 ? 1 : 0), 0, t, hoop});
    // One draw per goal decides both scenes: with chances of 20 and 30, a draw below 20 gives
    // scene 3, from 20 to below 50 scene 1, and above that none.
    const double u = rand.percent();
    if (celebration_chance > u) events.push_back({EventKind::GoalScene, tick, 3, 0, t});
    else if (u < celebration_chance + crowd_chance) events.push_back({EventKind::GoalScene, tick, 1, 0, t});
    if (team.combo_chain != 0) {
        static constexpr double pay[8] = {0, 2, 3, 5, 7, 10, 15, 20};
        // Chains beyond 7 pay as 7. A chain of 3 with an increment of 1 and a multiplier of 2
        // gives 10.
        const double amount = pay[std::clamp(team.combo_chain, 0, 7)] * team.pass_increment * team.combo_bar_multiplier;
        team.combo_chain = 0;
        add_power(t, amount);
    }
    // Replaces the Shot with a one-second fall that begins next tick; its end in move_lobbet
    // triggers the restart.
    flight = Flight{false, flight::Drop{t, ball_vel}, tick + 1, tick + 25, ball_pos, ball_pos};
}

}  // namespace zvk_sim::world
