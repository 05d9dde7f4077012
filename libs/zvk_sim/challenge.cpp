/*
 * Runs a timed challenge beside a match: a countdown, then a clock that scores attempts until
 * enough are counted or the limit passes. `tick` drives everything and returns the events of that
 * step. It calls `passing` for kind 1 and `beaters` for kind 4, while `scan` reads the match's own
 * event log for the other scored kinds. All three share `ticks`, which penalties push forward, and
 * `count`, which is compared with `target` only after they have run. `start` must come first,
 * because `tick` does nothing while the phase is Waiting.
 */
#include "zvk_sim/challenge.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "zvk_core/cast.hpp"
#include "zvk_sim/fmath.hpp"
#include "zvk_sim/text_writer.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_sim::challenge {

namespace {

// The clock wraps like the old game's counter instead of overflowing.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    // Unsigned addition wraps by definition, where signed overflow would be undefined behaviour.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Zero gives 1 or -1 by its sign bit rather than 0; the caller multiplies by a step that is 0 in
// that case, so nothing moves. NaN passes through.
double signum(double x) { return std::isnan(x) ? x : std::copysign(1.0, x); }

}  // namespace

const char* name(Phase phase) {
    switch (phase) {
        case Phase::Waiting: return "Waiting";
        case Phase::Countdown: return "Countdown";
        case Phase::Running: return "Running";
        case Phase::Done: return "Done";
        case Phase::TimedOut: return "TimedOut";
    }
    return "?";
}

bool Event::slice_contains(std::span<const Event> events, const Event& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

std::string text(const Event& e) {
    std::string out;
    const text::Copy o{&out};
    // A variant holding one value: its name, then the value in parentheses.
    const auto one = [&](const char* name, auto value) {
        // The type decides at compile time, so `seconds` goes through the signed writer and keeps
        // its minus sign.
        if constexpr (std::is_signed_v<decltype(value)>) {
            (void)text::i(o.add(name).add("("), value).add(")");
        } else {
            (void)text::u(o.add(name).add("("), value).add(")");
        }
    };
    switch (e.kind) {
        case Event::Kind::Countdown: one("Countdown", e.seconds); break;
        case Event::Kind::Warning: (void)o.add("Warning"); break;
        case Event::Kind::RingGreen: one("RingGreen", e.index); break;
        case Event::Kind::RingFail: one("RingFail", e.index); break;
        case Event::Kind::RingsBorn: (void)o.add("RingsBorn"); break;
        case Event::Kind::TargetHit: one("TargetHit", e.index); break;
        case Event::Kind::Pass:
            (void)text::u(text::u(o.add("Pass { count: "), e.count).add(", outcome: "), e.outcome).add(" }");
            break;
        case Event::Kind::Done: (void)o.add("Done"); break;
        case Event::Kind::TimedOut: (void)o.add("TimedOut"); break;
    }
    return out;
}

// The clock runs at 24 ticks a second, so 2880 is 120 seconds and 3600 is 150. Other kinds get the
// largest int32.
std::int32_t limit(std::int32_t kind) {
    if (kind >= 1 && kind <= 3) return 2880;
    if (kind >= 4 && kind <= 6) return 3600;
    return 2147483647;
}

std::optional<std::uint32_t> target(std::int32_t kind) {
    static constexpr std::uint32_t targets_by_kind[6] = {10, 3, 1, 5, 3, 3};
    // The range check must come before the lookup, since `kind - 1` indexes six entries. Without a
    // goal, `tick` never reaches Done.
    if (kind < 1 || kind > 6) return std::nullopt;
    return targets_by_kind[kind - 1];
}

// Eases the turn rate and then rotates `dir` by it in the x-z plane. Inside or exactly on the
// ellipse (half-axes 20 in x and 10 in z) both `dir` and `rate` are left as they are, so a turn
// resumes at its old rate.
void Steer::tick(const Vec3& pos) {
    const double ex = pos[0] / 20, ez = pos[2] / 10;
    if (std::sqrt(ex * ex + ez * ez) <= 1) return;
    const double d = dot(dir, unit(pos));
    if (d >= 0.8) {
        rate *= 0.9;
    } else {
        // The sign of this cross product picks the shorter way round. With `dir` (1,0,0) and `pos`
        // (0,0,20), c is -20, so the rate rises to 0.02 and `dir` turns toward +z. Directly
        // opposite gives 0, which still turns.
        const double c = pos[0] * dir[2] - pos[2] * dir[0];
        rate = c <= 0 ? fmin(rate + 0.02, 0.1) : fmax(rate - 0.02, -0.1);
    }
    const double a = -rate;
    const double ca = fmath::cos(a), sa = fmath::sin(a);
    // Both old components are copied first, because the second line needs the x that the first one
    // overwrites.
    const double x = dir[0], z = dir[2];
    dir[0] = x * ca + z * sa;
    dir[2] = z * ca - x * sa;
}

void Challenge::start(world::Match& m) {
    if (phase != Phase::Waiting) return;
    phase = Phase::Countdown;
    ticks = 0;
    // Match events logged before this point are never scored; `scan` begins from here on the first
    // running tick.
    seen = m.events.size();
    if (kind == 3) m.start_race();
}

float Challenge::time() const {
    // A negative clock, possible after wrapping, reads as zero. 24 ticks give 24 * 41.666668 *
    // 0.001, one second.
    const float t = static_cast<float>(std::max(ticks, 0));
    const float ms = t * 41.666668f;
    return ms * 0.001f;
}

// Advances one step. A finished or waiting challenge returns an empty list, and the step that ends
// the countdown does not also play a running tick.
std::vector<Event> Challenge::tick(world::Match& m) {
    std::vector<Event> events;
    if (phase == Phase::Countdown) {
        const std::int32_t b = ticks;
        ticks = wrapping_add(b, 1);
        // The value before the increment decides the number shown: 0 gives 71 / 24 + 1 = 3, 24
        // gives 2, 48 gives 1, and 71 ends the countdown. The 64-bit type keeps the subtraction
        // from overflowing.
        const std::int64_t left = 71 - static_cast<std::int64_t>(b);
        // Penalties during the countdown can carry b past 71; the last
        // number shown is still 1.
        events.push_back(Event::countdown(static_cast<std::int32_t>(std::max<std::int64_t>(left / 24 + 1, 1))));
        if (kind == 1) passing(m, events);
        if (kind == 4) beaters(m, events);
        // `left` was taken before `passing` or `beaters` ran, so a penalty from this tick cannot
        // end the countdown now, and the reset to 0 discards it if the countdown ends anyway.
        if (left <= 0) {
            phase = Phase::Running;
            ticks = 0;
            events.push_back(Event::countdown(0));
        }
        return events;
    }
    if (phase != Phase::Running) return events;

    const std::int32_t t = wrapping_add(ticks, 1);
    ticks = t;
    const std::int32_t L = limit(kind);
    const std::int32_t d = std::max(t, 0);
    const bool whole_second = d % 24 == 0;
    // Warnings start 480 ticks, or 20 seconds, before the limit and repeat each second. The sum is
    // 64-bit because `d` may be near the int32 maximum.
    if (whole_second && static_cast<std::int64_t>(d) + 480 >= L) events.push_back(Event::warning());
    // This return comes before any scoring, so a goal logged in the tick that times out is not
    // counted.
    if (t >= L && !endless) {
        phase = Phase::TimedOut;
        ticks = wrapping_add(t, 1);
        events.push_back(Event::timed_out());
        return events;
    }
    if (kind == 1) passing(m, events);
    if (kind == 4) beaters(m, events);

    if (whole_second) {
        // Drawn on each whole second whether or not the result is used, so the number of draws
        // does not depend on where the ball is.
        m.rand.next();
        const double x = m.ball_pos[0];
        const double v = std::fabs(x) > 0.5 * 97.5 * m.pitch_scale ? 1.0 : -1.0;
        // Beyond the bound (48.75 at scale 1) the direction is 1 on both sides. Within it, a
        // negative or NaN x lets one random bit choose between 1 and -1, while zero or a positive
        // x gives -1.
        const double dir = (x < 0 || std::isnan(x)) && (m.rand.state & 0x40000u) != 0 ? 1.0 : v;
        m.challenge_dir = dir;
        if (m.pursuit_rules && m.last_team == 1u) m.teams[1].dir_override = dir;
        else m.teams[1].dir_override.reset();
    }

    scan(m, events);
    // `scan` can time out a seeker race; going on could overwrite that phase with Done.
    if (phase != Phase::Running) return events;
    // At least, not exactly, because several goals read in one tick can carry `count` past the
    // goal.
    if (const auto goal = target(kind); goal && count >= *goal) {
        phase = Phase::Done;
        events.push_back(Event::done());
    }
    return events;
}

// The match's events since the last look: goals and the seeker race's catch.
void Challenge::scan(world::Match& m, std::vector<Event>& events) {
    const Index n = m.events.size();
    const Index old = seen;
    // Moved forward before the early return, so entries skipped for this kind are never looked at
    // again.
    seen = n;
    if (!(n > old) || kind < 2 || kind > 6) return;
    std::optional<std::uint32_t> counted;  // `count` after the last counting goal
    for (Index i = old; i < n; ++i) {
        const world::Event& e = m.events[i];
        if (kind == 3) {
            // Only the low byte of `a` names the race event; higher bits are ignored.
            if (e.kind != world::EventKind::SeekerRace || (e.a & 0xffu) != static_cast<unsigned>(race::RaceEventKind::Caught))
                continue;
            if (e.b == 0) {
                // The event is built before the count rises, so attempts are numbered from 0.
                events.push_back(Event::pass(count, 3));
                count_attempt();
            } else if (e.b == 1) {
                phase = Phase::TimedOut;
                events.push_back(Event::timed_out());
                return;
            }
            continue;
        }
        if (kind == 4 || e.kind != world::EventKind::Goal || e.a != 0) continue;
        const bool combo = (e.sub & 1u) != 0;
        // In kind 6 a goal without the combo bit costs 240 ticks, or 10 seconds. It still uses up
        // an attempt but leaves `counted` alone, so it cannot change the difficulty.
        if (kind == 6 && !combo) {
            ticks = wrapping_add(ticks, 240);
            ++plain_goals;
            events.push_back(Event::pass(count, 2));
            count_attempt();
            continue;
        }
        events.push_back(Event::pass(count, 3));
        count_attempt();
        counted = count;
    }
    // Only the count after the last counting goal matters, even if several came in one tick. In
    // endless mode that count stays 0, which selects the `c == 0` row below. From 3 upward the
    // keeper speed stays as it was.
    if (!counted) return;
    // The difficulty grows with the goals that counted.
    world::Team& keeper_team = m.teams[1];
    approach::Table& table = m.approach_table;
    const std::uint32_t c = *counted;
    if (c == 1) {
        keeper_team.keeper_speed = 7.5;
        if (m.pursuit_rules) {
            table.select[0] = 0.8;
            table.select[1] = 0.2;
            table.accuracy[0] = 0.6;
            table.accuracy[1] = 0.6;
        }
        return;
    }
    if (c == 2) keeper_team.keeper_speed = 10.0;
    if (!m.pursuit_rules) return;
    if (c == 0) {
        table.select[0] = 1.0;
        table.select[1] = 0.0;
        table.accuracy[0] = 0.5;
        table.accuracy[1] = 0.5;
    } else {
        table.select[0] = 0.65;
        table.select[1] = 0.35;
        table.accuracy[0] = 0.8;
        table.accuracy[1] = 0.8;
    }
}

// Moves the two rings, scores passes and steers the formation. `ring_state` has two uses: while
// the ball is held it counts ticks up to 5, and in flight it holds flags: 4 green entered, 2
// yellow entered, 16 green passed by, 32 yellow passed by.
void Challenge::passing(world::Match& m, std::vector<Event>& events) {
    const world::Team& team = m.teams[0];
    const std::optional<Index> A = team.active;
    const bool holds = A && m.holder == A;

    pulse = 1;
    // `held` is a double, and a plain cast of NaN or a huge value would be undefined.
    const std::int32_t h = zvk_core::saturating_cast<std::int32_t>(held);
    // Pulses near the end of each 96-tick spell to announce the colour swap: h = 73 gives 1 +
    // 1/24, h = 95 gives 1 + 11/24.
    if (holds && h % 96 >= 73) pulse = 1 + static_cast<double>(h % 12) / 24;
    for (std::size_t i = 0; i < 2; ++i) {
        auto& c = colours[i];
        for (std::size_t k = 0; k < 3; ++k) c[k] *= pulse;
        for (std::size_t k = 0; k < 4; ++k) c[k] = c[k] + (colour_targets[i][k] - c[k]) * 0.3;
        const double diff = size_targets[i] - sizes[i];
        // Moves by at most one step and never past the target size.
        sizes[i] = sizes[i] + signum(diff) * fmin(std::fabs(diff), size_steps[i]);
    }

    if (holds) {
        const Index a = *A;
        if (holding) {
            // The counter reaches 4 after four holding ticks, so the rings appear on the fifth; it
            // then stays at 5 and they are not born again.
            if (ring_state == 4) {
                events.push_back(Event::rings_born());
                sizes = {0, 0};
                size_targets = {1, 1};
                size_steps[green] = step_gu;
                size_steps[1 - green] = step_yu;
            }
            ring_state = std::min<std::uint32_t>(ring_state, 4) + 1;
        } else {
            // The ball has just arrived. The green flag is tested first, so passing both rings
            // scores as green. Reaching neither costs 240 ticks, yellow only costs 120.
            std::uint32_t outcome = 1;
            std::int32_t penalty = 240;
            if ((ring_state & 4u) != 0) {
                ++greens;
                m.add_power(0, 0.1);
                outcome = 3;
                penalty = 0;
            } else if ((ring_state & 2u) != 0) {
                ++yellows;
                m.add_power(0, 0.05);
                outcome = 2;
                penalty = 120;
            } else {
                ++misses;
            }
            ticks = wrapping_add(ticks, penalty);
            events.push_back(Event::pass(count, outcome));
            count_attempt();
            ring_state = 0;
        }
        holding = true;
        held += 1;
        // Advances only while the ball is held, so the green ring cannot swap during a flight.
        green = static_cast<Index>((zvk_core::saturating_cast<std::int32_t>(held) / 96) % 2);

        const Vec3 P = m.players[a].pos;
        std::size_t ring = 0;
        for (const Index c : team.chasers) {
            if (ring == 2) break;
            if (c == a || !m.players[c].present) continue;
            const Vec3 C = m.players[c].pos;
            // Each ring sits 60% of the way to one of the first two other chasers present, raised
            // by 1.5. The colour is set again each tick, which also clears red left by a failed
            // ring.
            rings[ring] = add(add(P, scale(sub(C, P), 0.6)), Vec3{0, 1.5, 0});
            const bool is_green = (ring == 0) == (green == 0);
            colour_targets[ring] = is_green ? green_colour : yellow_colour;
            ++ring;
        }
        passed_by = 0;
    } else {
        // The holding counter is cleared on the first tick of flight, since 4 or 5 would otherwise
        // read as the green flag.
        if (holding) ring_state = 0;
        holding = false;
        const Index g = green, y = 1 - green;
        const Vec3 B = m.ball_pos, V = m.ball_vel;
        const double speed = len(V);
        if (len(sub(B, rings[g])) < 1.7 && (ring_state & 4u) == 0) {
            events.push_back(Event::ring_green(g));
            ring_state |= 4u;
            size_steps[g] = step_gd;
            size_targets[g] = 0;
        }
        // A positive dot product means the ball is moving away from the ring. Entry was tested
        // just above, so a ball inside the ring is not also reported as passing it.
        if (dot(sub(B, rings[g]), V) > 0 && speed > 10 && (ring_state & (4u | 16u)) == 0) {
            events.push_back(Event::ring_fail(g));
            passed_by |= 1u;
            size_steps[g] = step_rd;
            colour_targets[g] = red_colour;
            ring_state |= 16u;
            size_targets[g] = 0;
        }
        if (len(sub(B, rings[y])) < 1.7 && (ring_state & 2u) == 0) {
            events.push_back(Event::ring_fail(y));
            colour_targets[y] = red_colour;
            size_targets[y] = 0;
            size_steps[y] = step_yd;
            ring_state |= 2u;
        }
        if (dot(sub(B, rings[y]), V) > 0 && speed > 10 && (ring_state & (2u | 32u)) == 0) {
            events.push_back(Event::ring_fail(y));
            colour_targets[y] = red_colour;
            size_steps[y] = step_rd;
            ring_state |= 32u;
            passed_by |= 2u;
            size_targets[y] = 0;
        }
        if (passed_by == 3) passed_by = 0;
    }

    if (A) {
        steer.tick(m.players[*A].pos);
        const double x = steer.dir[0], z = steer.dir[2];
        // A zero direction has no length to divide by, so the old turn is kept.
        if (m.formations && !(x == 0 && z == 0)) {
            const double l = std::sqrt(x * x + z * z);
            (*m.formations)[0].turn = {x / l, z / l};
        }
    }
}

void Challenge::beaters(world::Match& m, std::vector<Event>& events) {
    const double t = static_cast<double>(ticks);
    const double r = 2.0 * static_cast<double>(count);
    // The targets circle at 2 radians a second with a radius of twice the count, so they hang
    // still until the first attempt is settled. `offset` covers a tenth of the remaining distance
    // each tick.
    const double a = 2.0 * t / 24.0;
    const Vec3 circle{fmath::cos(a) * r, 0, fmath::sin(a) * r};
    offset = add(offset, scale(sub(circle, offset), 0.1));

    const bool flying = m.teams[0].rammet && m.teams[0].rammet->flying;
    const Vec3 R = m.rammets[0].pos;

    std::optional<Index> player = m.teams[0].active;
    if (!player)
        for (const Index c : m.teams[0].chasers)
            if (m.players[c].present) {
                player = c;
                break;
            }

    std::optional<Index> near, aim;
    double near_d = 0, aim_w = 0;
    bool hit_now = false;
    for (Index k = 0; k < targets.size(); ++k) {
        if (hits[k]) continue;
        const Vec3 Q = add(targets[k], offset);
        const double D = len(sub(R, Q));
        if (flying && D < 3) {
            hits[k] = true;
            struck = true;
            events.push_back(Event::target_hit(k));
            // Cancelled once even if two targets are struck together; `flying` and `R` were read
            // before the loop, so the second hit still registers.
            if (!hit_now) m.cancel_rammet(0);
            hit_now = true;
            continue;
        }
        if (!near || D < near_d) {
            near = k;
            near_d = D;
        }
        if (player) {
            const Vec3& X = m.players[*player].pos;
            const Vec3& F = m.players[*player].fwd;
            double ux = X[0] - Q[0], uz = X[2] - Q[2];
            const double l2 = ux * ux + uz * uz;
            const double L = std::sqrt(l2);
            if (l2 > 0) {
                ux /= L;
                uz /= L;
            }
            // Lower is better: for a unit `fwd`, facing the target gives w = L, side-on 2L and
            // facing away 3L. The limit of 40 thus allows 40 units ahead but only 20 to the side.
            // Height is ignored.
            const double w = L * (ux * F[0] + uz * F[2] + 2);
            if (!aim || w < aim_w) {
                aim = k;
                aim_w = w;
            }
        }
    }
    nearest = near;
    aimed = aim && aim_w < 40 ? aim : std::nullopt;
    if (nearest) m.rammet_target = add(targets[*nearest], offset);
    else m.rammet_target.reset();

    // Read again here because a hit may have cancelled the move, while `flying` still describes
    // the start of the tick.
    const bool still = m.teams[0].rammet.has_value();
    bool settle = false;
    if (!still) {
        settle = was_flying;
        was_flying = false;
    } else if (was_flying && !flying) {
        settle = true;
        was_flying = false;
    } else {
        was_flying = flying;
    }
    // A flight is settled once, when it ends. A miss costs 360 ticks, or 15 seconds, and still
    // raises `count`, so five settled throws end the challenge whatever they hit.
    if (settle) {
        std::uint32_t outcome = 3;
        if (!struck) {
            ticks = wrapping_add(ticks, 360);
            ++wild_throws;
            outcome = 1;
        }
        events.push_back(Event::pass(count, outcome));
        count_attempt();
        struck = false;
    }

    const bool all_hit = std::all_of(hits.begin(), hits.end(), [](bool b) { return b; });
    m.rammets_on = !still && aimed.has_value() && !all_hit;
}

}  // namespace zvk_sim::challenge
