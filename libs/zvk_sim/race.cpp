/*
 * Runs a race of two seekers after a whisket along a spline, in ticks of a 24th of a second. Each
 * seeker's place is held twice, as a position in space and as a parameter on the spline; trail
 * moves the first and derives the second from it. The steps for computer and human seekers then
 * differ, but both end in a velocity that trail applies on the next tick. collide leaves bumped
 * flags, which a seeker tick turns into landed tackles. Once caught is set, the whisket and the
 * seekers stop.
 */
#include "zvk_sim/race.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "zvk_sim/fmath.hpp"

namespace zvk_sim::race {

namespace {

constexpr double tick_seconds = 1.0 / 24;
constexpr double degrees = 0.017453292519943295;  // pi / 180
// This is also what ticks_of gives for a time it can't convert. Such a timer is not counted down,
// as that would overflow, and the brain treats it as already run out.
constexpr std::int32_t no_timer = std::numeric_limits<std::int32_t>::min();

// Seconds as ticks: NaN and out-of-range values give i32's minimum.
std::int32_t ticks_of(double seconds) { return trunc_i32(seconds * 24); }

// A brain timer drops by one tick; one at i32's minimum stays there.
void drop(std::int32_t& timer) {
    if (timer != no_timer) timer -= 1;
}

// The draw of KeepNear's trailing distance: the 15-bit value times the f64
// nearest -1/32767.
double negative_unit(rng::Rand& rand) { return static_cast<double>(rand.next()) * -3.051850947599719e-05; }

struct RuleName {
    const char* name;
    double RaceRules::*field;
};

constexpr RuleName rule_names[] = {
    {"TrailWidth", &RaceRules::trail_width},
    {"FrameLookAhead", &RaceRules::frame_look_ahead},
    {"AI.FrameLookAhead", &RaceRules::ai_frame_look_ahead},
    {"HeadingHelper", &RaceRules::heading_helper},
    {"AIHeadingHelper", &RaceRules::ai_heading_helper},
    {"VelocityHelper", &RaceRules::velocity_helper},
    {"AIVelocityHelper", &RaceRules::ai_velocity_helper},
    {"BoostRechargeSweetSpotSize", &RaceRules::boost_recharge_sweet_spot_size},
    {"StartBoostCost", &RaceRules::start_boost_cost},
    {"MinimumBoostLevel", &RaceRules::minimum_boost_level},
    {"HitByOpponentSpeedPenlty", &RaceRules::hit_by_opponent_speed_penlty},
    {"AI.InitialSpeed", &RaceRules::ai_initial_speed},
    {"AI.MaxLead", &RaceRules::ai_max_lead},
    {"AI.Aggression", &RaceRules::ai_aggression},
    {"AI.DefenseRefresh", &RaceRules::ai_defense_refresh},
    {"AI.OpportunisticAttack", &RaceRules::ai_opportunistic_attack},
    {"AI.AttackDistance", &RaceRules::ai_attack_distance},
    {"AI.AttackRefresh", &RaceRules::ai_attack_refresh},
    {"AI.ChaseWhisketRefresh", &RaceRules::ai_chase_whisket_refresh},
    {"AI.GrabWhisketRange", &RaceRules::ai_grab_whisket_range},
    {"AI.ChaseWhisketRange", &RaceRules::ai_chase_whisket_range},
    {"AI.ChaseWhisketChance", &RaceRules::ai_chase_whisket_chance},
    {"AI.GrabWhisketChance", &RaceRules::ai_grab_whisket_chance},
    {"AI.GrabWhisketSuccessRate", &RaceRules::ai_grab_whisket_success_rate},
    {"AI.NearPlayerRefresh", &RaceRules::ai_near_player_refresh},
    {"AI.MissedWhisketRecovery", &RaceRules::ai_missed_whisket_recovery},
    {"AI.MissedWhisketSpeedPenalty", &RaceRules::ai_missed_whisket_speed_penalty},
    {"AI.KeepNearLead", &RaceRules::ai_keep_near_lead},
    {"AI.KeepNearTrail", &RaceRules::ai_keep_near_trail},
    {"AI.HitPenaltyTime", &RaceRules::ai_hit_penalty_time},
    {"AI.IgnorePlayerMovePenalty", &RaceRules::ai_ignore_player_move_penalty},
    {"AI.AimPointSpeedBoost", &RaceRules::ai_aim_point_speed_boost},
    {"AI.AimPointBrake", &RaceRules::ai_aim_point_brake},
    {"AI.OpponentBoostLeadingPenalty", &RaceRules::ai_opponent_boost_leading_penalty},
    {"AI.OpponentBoostTrailingPenalty", &RaceRules::ai_opponent_boost_trailing_penalty},
    {"AI.PlayerOvertakeSpeedAdjust", &RaceRules::ai_player_overtake_speed_adjust},
    {"AI.PlayerDropBackSpeedAdjust", &RaceRules::ai_player_drop_back_speed_adjust},
    {"AI.ChaseWhisketSpeedBonus", &RaceRules::ai_chase_whisket_speed_bonus},
    {"AI.LateralMovementRate", &RaceRules::ai_lateral_movement_rate},
    {"AI.SpeedChangeRate", &RaceRules::ai_speed_change_rate},
    {"AI.HitSpeedPenalty", &RaceRules::ai_hit_speed_penalty},
    {"AI.AlwaysChaseWhisketAfterTime", &RaceRules::ai_always_chase_whisket_after_time},
    {"AI.TimeUntilBoost", &RaceRules::ai_time_until_boost},
    {"AI.MinimumBoost", &RaceRules::ai_minimum_boost},
    {"AI.KeepDistance", &RaceRules::ai_keep_distance},
    {"MaxYaw", &RaceRules::max_yaw},
    {"YawSpeed", &RaceRules::yaw_speed},
    {"LateralVel", &RaceRules::lateral_vel},
    {"InputMod", &RaceRules::input_mod},
    {"VelDamping", &RaceRules::vel_damping},
    {"PlayerTurnRate", &RaceRules::player_turn_rate},
    {"PlayerHeadingBias", &RaceRules::player_heading_bias},
    {"GrabWhisketStanceDistance", &RaceRules::grab_whisket_stance_distance},
};

}  // namespace

const char* mode_name(Mode m) {
    switch (m) {
        case Mode::Pick: return "Pick";
        case Mode::Chase: return "Chase";
        case Mode::GoForGrab: return "GoForGrab";
        case Mode::Grab: return "Grab";
        case Mode::Recover: return "Recover";
        case Mode::Attack: return "Attack";
        case Mode::KeepNear: return "KeepNear";
        case Mode::Lead: return "Lead";
        case Mode::Idle: return "Idle";
    }
    return "Idle";
}

RaceRules RaceRules::from_console(const console::Console& c) {
    RaceRules r;
    r.seeker = seeker::SeekerRules::from_console(c);
    std::string name;
    auto first = [&](const char* rule) {
        name = "SeekerGame.";
        name += rule;
        return c.first_number(name, 0);
    };
    // A rule the console lacks becomes 0, which later code reads as a real setting:
    // ai_always_chase_whisket_after_time at 0, for one, makes the race count as late from the
    // start, and only a negative value turns that off.
    for (const RuleName& rule : rule_names)
        r.*rule.field = static_cast<double>(seeker::to_f32(first(rule.name).value_or(0.0)));
    const auto keep_behind = first("AI.KeepBehindWhenOpponentBoost");
    r.ai_keep_behind_when_opponent_boost = keep_behind && *keep_behind != 0;
    const auto leave = first("AI.LeaveMeAlone");
    r.ai_leave_me_alone = leave && *leave != 0;
    return r;
}

// Bit 0 of ai makes seeker 0 a computer and bit 8 seeker 1, so 0x0100 marks only the second. They
// start 10 and 8 behind the whisket; an empty spline leaves their positions and headings at the
// defaults.
Race Race::make(spline::Spline s, const RaceRules& rules, std::uint16_t ai) {
    Race race;
    race.spline = std::move(s);
    race.whisket = seeker::Whisket::start(race.spline, rules.seeker);
    const double w = race.whisket.param;
    for (Index i = 0; i < 2; ++i) {
        Seeker& k = race.seekers[i];
        k.ai = ((ai >> (8 * i)) & 1) != 0;
        k.param = w - (i == 0 ? 10.0 : 8.0);
        if (!race.spline.points.empty()) {
            k.pos = race.spline.trail(k.param);
            const spline::Frame f = race.spline.frame(k.param);
            k.heading = f[2];
            k.up = f[1];
        }
        k.speed = k.target = 1.0;
        k.intro = 76;
        k.mode = Mode::Pick;
        race.brains[i].keep_distance = rules.ai_keep_distance;
    }
    return race;
}

void Race::whisket_tick(const RaceRules& rules) {
    if (caught || spline.points.empty()) return;
    const double d0 = len(sub(seekers[0].pos, whisket.pos)) * 0.5;
    const double d1 = len(sub(seekers[1].pos, whisket.pos)) * 0.5;
    const double near = fmin(d0, d1), far = fmax(d0, d1);
    const std::int32_t n = ticks;
    double& pace = whisket.pace;
    // Later rules overrule earlier ones, and the pace stays as it was if none applies. With near =
    // 12 and far = 25 at tick 100 the pace is first set to -0.4, then to -0.8 by the last rule.
    // The limits 719, 1439 and 1920 are about 30, 60 and 80 seconds.
    if (n <= 1920) {
        if (near > 10) pace = -0.4;
        else if (n <= 1439 && far < 5) pace = 0.15;
        if (n <= 719 && near < 6) pace = 0.5;
    }
    if (n >= 1921 && near > 1.5) pace = -0.3;
    if (far > 20) pace = -0.8;
    whisket.update(spline, rules.seeker);
    if (ticks < std::numeric_limits<std::int32_t>::max()) ticks += 1;
}

// The order counts: the tackle uses the bumped flag left by collide, trail moves the seeker, the
// distances are taken from the new parameter, and the steps then read those distances. A human
// seeker is driven by computer_steps too until the intro is over.
void Race::seeker_tick(Index i, rng::Rand& rand, const RaceRules& rules) {
    if (caught || i > 1 || spline.points.empty()) return;
    Seeker& s = seekers[i];
    Seeker& o = seekers[1 - i];
    s.opp_nearer = false;

    if (s.tackle > 0) {
        s.tackle -= 1;
        // A tackle lands once at most, however long the contact lasts. A human victim loses speed
        // at once, while a computer is only flagged and slowed by its own computer_steps.
        if (s.bumped && !s.tackle_landed) {
            s.tackle_landed = true;
            if (!o.ai) o.vel = scale(o.vel, rules.hit_by_opponent_speed_penlty);
            else o.hit = true;
            rand.next();
            events.push_back({RaceEventKind::Hit, false, 1 - i});
        }
    }

    if (s.intro > 0) {
        s.intro -= 1;
        trail(i, false, rules, 0.02);
    }
    if (s.intro == 0) {
        const bool free = s.bumped || s.tackle > 0;
        trail(i, free, rules, free ? 0.0 : 0.00001);
    }

    const double w = whisket.param;
    const double own = fmin(s.param, w), opp = fmin(o.param, w);
    s.dist.whisket = w - own;
    s.dist.opponent = w - opp;
    const double lead = std::fabs(s.dist.opponent - s.dist.whisket);
    // The change needs the last tick's lead, so it is taken before lead is overwritten. With w =
    // 100, own 92 and opp 95, the lead is 3 and the opponent is nearer.
    s.dist.lead_change = lead - s.dist.lead;
    s.dist.lead = lead;
    s.dist.own = own;
    s.dist.opp = opp;
    if (s.dist.opponent < s.dist.whisket) s.opp_nearer = true;

    if (s.ai || s.intro > 0) computer_steps(i, rand, rules);
    else {
        human_steps(i, rules);
        boost(i, rules);
    }
    s.param = fmin(s.param, whisket.param);
}

// Moves the seeker by its velocity, puts it back on the plane of the trail, measures its new
// parameter and keeps it inside the channel around the trail. Unless free is set, the parameter
// must grow by at least min_advance, so a seeker can't stand still or turn back.
void Race::trail(Index i, bool free, const RaceRules& rules, double min_advance) {
    Seeker& s = seekers[i];
    const spline::Spline& sp = spline;
    const double p = s.param, w = whisket.param;
    const double n = static_cast<double>(sp.points.size());

    Vec3 a = sp.trail(p - 0.5), b = sp.trail(p + 0.5);
    Vec3 d = sub(b, a);
    // Points that coincide give no direction, so the chord is widened by 0.1 at each end until it
    // has one; the number of points bounds the search.
    for (double k = 0.5; seeker::is_zero(d) && k < n;) {
        k += 0.1;
        a = sp.trail(p - k);
        b = sp.trail(p + k);
        d = sub(b, a);
    }
    const spline::Frame f = sp.frame(p - 0.5);
    const Vec3& up = f[1];

    for (std::size_t c = 0; c < 3; ++c) s.pos[c] += s.vel[c] / 24;
    s.pos = sub(s.pos, scale(up, dot(sub(s.pos, a), up)));

    const bool flat = seeker::is_zero(d);
    const seeker::Along on = flat ? seeker::Along{p + seeker::min_advance, sub(s.pos, a)}
                                  : seeker::along(s.pos, a, d, p - 0.5);
    const double lateral = len(on.lateral);

    if (free || on.param - p >= min_advance) {
        s.param = on.param;
    } else {
        // The position is carried along by the same stretch of trail, so that it still matches the
        // parameter that was forced forwards.
        s.param = p + min_advance;
        s.pos = add(s.pos, sub(sp.trail(p + min_advance), sp.trail(p)));
    }
    if (w < s.param) s.pos = sub(s.pos, sub(sp.trail(s.param), sp.trail(w)));

    const double ahead = clamp(w - s.param, 1.5, 3.0);
    // h is half the channel's width, and it narrows close to the whisket: with a trail_width of 1
    // it is 2.0 at 3 or more behind and 1.4 at 1.5 or less.
    const double h = (ahead * 0.2 + 0.4) * rules.trail_width * 2;
    const double look = s.ai ? rules.ai_frame_look_ahead : rules.frame_look_ahead;
    if (lateral > h) {
        if (lateral > 0) s.pos = sub(s.pos, scale(unit(on.lateral), lateral - h));
        // s.offset still holds the last tick's value here. A player pushing outwards on the side
        // they are already on gets no extra steering back, only the loss of speed.
        const bool same_sign = (s.stick[1] < 0 && s.offset < 0) || (s.stick[1] > 0 && s.offset > 0);
        if (!same_sign) steer(sp, s, 1, up, look, 2 * rules.heading_helper, 2 * rules.velocity_helper);
        s.vel = scale(s.vel, 0.95);
    }
    if (s.ai) steer(sp, s, 0, up, look, rules.ai_heading_helper, rules.ai_velocity_helper);
    else steer(sp, s, 0, up, look, rules.heading_helper, rules.velocity_helper);

    if (!(h > 0) || flat) {
        s.offset = 0;
        return;
    }
    const Vec3 dn = unit(d);
    const Vec3 r = sub(s.pos, a);
    const Vec3 side = sub(r, scale(dn, dot(r, dn)));
    const double off = len(side) / h;
    s.offset = dot(side, f[0]) < 0 ? -off : off;
}

// Mode 0 aims along the trail's direction at the look-ahead point, other modes at the point
// itself. The pull on the velocity grows with speed and the length is restored afterwards: at
// speed 20 and a rate of 0.1, 2 units of the aim are added and the sum is scaled back to 20 before
// flattening.
void steer(const spline::Spline& s, Seeker& k, int mode, const Vec3& up, double look_ahead, double heading_rate,
           double velocity_rate) {
    const double t = k.param + look_ahead;
    const Vec3 u = mode == 0 ? s.frame(t)[2] : unit(sub(s.trail(t), k.pos));
    const double l = len(k.vel);
    k.vel = seeker::flatten(scale(unit(add(k.vel, scale(scale(u, velocity_rate), l))), l), up);
    k.heading = unit(seeker::flatten(unit(add(k.heading, scale(u, heading_rate))), up));
}

bool capsules_touch(const Seeker& a, const Seeker& b) {
    std::array<Vec3, 13> pa, pb;
    for (int k = 0; k < 13; ++k) {
        const double t = static_cast<double>(k) * 2.3 / 12 - 1.4;
        pa[k] = add(a.pos, scale(a.heading, t));
        pb[k] = add(b.pos, scale(b.heading, t));
    }
    for (const Vec3& x : pa)
        for (const Vec3& y : pb)
            if (len(sub(x, y)) < 0.4) return true;
    return false;
}

// The cheap distance test comes first and clears both flags, which saves comparing up to 169 pairs
// of points. After a catch the flags are still kept up to date, but nobody is pushed and no event
// is sent.
void Race::collide() {
    Seeker& a = seekers[0];
    Seeker& b = seekers[1];
    if (spline.points.empty()) return;
    if (len2(sub(b.pos, a.pos)) > 4) {
        a.bumped = b.bumped = false;
        return;
    }
    const bool touch = capsules_touch(a, b);
    a.bumped = b.bumped = touch;
    if (!touch || caught) return;
    const Vec3 side = spline.frame(a.param + 1)[0];
    // Both are moved apart by the same amount, which widens the gap by 0.31 along the side axis.
    const double c = dot(sub(b.pos, a.pos), side) >= 0 ? 0.155 : -0.155;
    a.pos = sub(a.pos, scale(side, c));
    b.pos = add(b.pos, scale(side, c));
    events.push_back({RaceEventKind::Bump, false, 0});
}

// The seeker must be close in all three ways: at most 3.5 behind on the trail, near enough in
// space and near the middle sideways. A computer also needs the success drawn earlier in
// grab_allowed, and after a miss it has to recover for a while.
bool Race::resolve_grab(Index i, const RaceRules& rules) {
    Seeker& s = seekers[i];
    const seeker::SeekerRules& r = rules.seeker;
    const bool eligible =
        s.ai ? (r.ai_can_catch_whisket && s.grab_allowed && r.can_catch_whisket) : r.can_catch_whisket;
    if (eligible && whisket.param - s.param <= 3.5 &&
        len(sub(whisket.pos, s.pos)) < static_cast<double>(r.maximum_grab_whisket_distance) &&
        std::fabs(s.offset) <= static_cast<double>(r.maximum_grab_whisket_lateral_offset)) {
        caught = i;
        events.push_back({RaceEventKind::Caught, false, i});
        return true;
    }
    if (s.ai) {
        s.mode = Mode::Recover;
        brains[i].timer = ticks_of(rules.ai_missed_whisket_recovery);
    }
    events.push_back({RaceEventKind::GrabMissed, false, i});
    return false;
}

void Race::attack(Index i) {
    Seeker& s = seekers[i];
    if (s.tackle != 0) return;
    s.tackle = 12;
    s.tackle_landed = false;
    events.push_back({RaceEventKind::AttackStart, false, i});
}

// First the mode's state machine picks the next mode and the place to aim for, then a chain of
// factors on 1.0 forms the target speed, and last the velocity is set from that speed and a
// sideways goal. The mode changes before the factors are applied, so they already follow the new
// one.
void Race::computer_steps(Index i, rng::Rand& rand, const RaceRules& rules) {
    Seeker& s = seekers[i];
    Seeker& o = seekers[1 - i];
    Brain& brain = brains[i];
    const RaceRules& R = rules;

    s.target = 1.0;
    double f = (s.ai && o.ai) ? 25.0 : len(o.vel);
    double g = 0;
    double aim = s.dist.own;
    bool adjust = false, recovering = false;
    const bool intro = s.intro > 0;

    if (intro) {
        s.wants_boost = false;
        s.speed = s.target = R.ai_initial_speed;
        // This is fixed when the intro ends, and Pick then uses it to choose between Lead and
        // KeepNear.
        s.more_boost = s.level > o.level;
        g = i == 0 ? -0.75 : 0.75;
        s.mode = Mode::Pick;
        brain.timer = 0;
        f = 25;
    } else {
        const double after = R.ai_always_chase_whisket_after_time;
        if (after >= 0 && after <= clock) brain.always += tick_seconds;
        // Both seekers share the clock. When both are computers only the first advances it, so it
        // still counts once per tick.
        if (!(i == 1 && s.ai && o.ai)) clock += 1;
        const bool late = after >= 0 && after <= clock;

        const double E = s.dist.whisket, L = s.dist.lead, own = s.dist.own, opp = s.dist.opp;
        const bool lma = R.ai_leave_me_alone;
        std::int32_t& timer = brain.timer;
        auto run_out = [&] { return timer < 1 || timer == no_timer; };
        // With the timer at 0, the new mode's first countdown finds it run out, so that mode
        // decides at once instead of waiting.
        auto to = [&](Mode m) {
            timer = 0;
            return m;
        };
        Mode next = s.mode;
        switch (s.mode) {
            case Mode::Pick: next = to(s.more_boost ? Mode::Lead : Mode::KeepNear); break;
            case Mode::Chase:
                if (lma) {
                    next = to(Mode::KeepNear);
                    break;
                }
                aim = own + E;
                adjust = true;
                drop(timer);
                if (!run_out()) break;
                if (late) {
                    // The random number is drawn only if the range test has passed. Swapping the
                    // two conditions would use up draws and change every later random choice.
                    if (E <= R.ai_grab_whisket_range && rand.unit() <= R.ai_grab_whisket_chance) next = to(Mode::GoForGrab);
                    else timer = ticks_of(R.ai_chase_whisket_refresh);
                } else if (L > R.ai_max_lead && !s.more_boost) {
                    next = to(Mode::KeepNear);
                } else if (E <= R.ai_grab_whisket_range && rand.unit() <= R.ai_grab_whisket_chance) {
                    next = to(Mode::GoForGrab);
                } else if (L <= R.ai_attack_distance && rand.unit() <= R.ai_opportunistic_attack && !s.more_boost) {
                    next = to(Mode::Attack);
                } else {
                    timer = ticks_of(R.ai_chase_whisket_refresh);
                }
                break;
            case Mode::GoForGrab:
                if (lma) {
                    next = Mode::KeepNear;
                } else {
                    s.grab_allowed = rand.unit() <= R.ai_grab_whisket_success_rate;
                    events.push_back({RaceEventKind::GrabStart, s.grab_allowed, i});
                    brain.grab_ticks = 0;
                    next = Mode::Grab;
                }
                aim = own + E;
                timer = 0;
                adjust = true;
                break;
            case Mode::Grab:
                aim = own + E;
                if (!s.grab_allowed) aim -= 2.2;
                adjust = true;
                if (brain.grab_ticks < std::numeric_limits<std::int32_t>::max()) brain.grab_ticks += 1;
                // The grab is settled on the 97th tick, about four seconds in. On a catch the mode
                // is left alone, because the check for caught below ends the step.
                if (brain.grab_ticks >= 97) {
                    // A miss leaves the seeker recovering, as the grab set it.
                    if (resolve_grab(i, R)) break;
                    next = Mode::Recover;
                }
                break;
            case Mode::Recover:
                drop(timer);
                if (!run_out()) recovering = true;
                else next = to(Mode::Chase);
                break;
            case Mode::Attack:
                if (lma) {
                    next = to(Mode::KeepNear);
                    break;
                }
                if (late) {
                    next = to(Mode::Chase);
                    break;
                }
                // Either way this is the opponent's place on the trail: from 92 with a lead of 3
                // and the opponent nearer the whisket, it is 95.
                aim = s.opp_nearer ? own + L : own - L;
                adjust = true;
                drop(timer);
                if (!run_out()) {
                    if (L <= R.ai_attack_distance) {
                        attack(i);
                        timer = 0;
                    }
                } else if (L <= R.ai_attack_distance) {
                    attack(i);
                    if (rand.unit() > R.ai_aggression) next = to(Mode::KeepNear);
                    else timer = ticks_of(R.ai_attack_refresh);
                } else {
                    timer = ticks_of(R.ai_attack_refresh);
                }
                break;
            case Mode::KeepNear:
                adjust = true;
                drop(timer);
                if (!run_out()) {
                    aim = opp + brain.keep_distance;
                    // The flag, raised while the opponent boosts, makes the next choice a trailing
                    // place. It is kept only while the opponent is nearer the whisket and the
                    // wanted place is more than 0.1 away.
                    if (!(s.opp_nearer && std::fabs(opp + brain.keep_distance - own) > 0.1)) brain.keep_flag = false;
                    break;
                }
                aim = own + L;
                if (late && !lma) {
                    next = to(Mode::Chase);
                } else if (!lma && rand.unit() <= R.ai_aggression) {
                    next = to(Mode::Attack);
                } else if (!lma && L <= R.ai_attack_distance && rand.unit() <= R.ai_opportunistic_attack) {
                    next = to(Mode::Attack);
                } else {
                    if (lma) {
                        brain.keep_distance = -R.ai_keep_near_trail;
                        next = Mode::KeepNear;
                    } else if (E > R.ai_chase_whisket_range || rand.unit() > R.ai_chase_whisket_chance) {
                        // A negative distance means staying behind the opponent. Normally it is
                        // spread between the trail and lead limits: with a lead of 2, a trail of 4
                        // and a draw of 0.5 it is 0.5 * 6 - 4 = -1. After an opponent's boost only
                        // the trailing part is used.
                        if ((o.boosting && R.ai_keep_behind_when_opponent_boost) || brain.keep_flag)
                            brain.keep_distance = negative_unit(rand) * R.ai_keep_near_trail;
                        else
                            brain.keep_distance =
                                rand.unit() * (R.ai_keep_near_lead + R.ai_keep_near_trail) - R.ai_keep_near_trail;
                        next = Mode::KeepNear;
                    } else {
                        next = Mode::Chase;
                    }
                    // This also covers the switch to Chase, which therefore waits out the refresh
                    // time before its first decision.
                    timer = ticks_of(R.ai_near_player_refresh);
                }
                break;
            case Mode::Lead:
                drop(timer);
                if (!run_out()) {
                    brain.keep_distance = 5;
                    aim = opp + 5;
                    adjust = true;
                    break;
                }
                if ((late && !lma) || (E <= R.ai_chase_whisket_range && rand.unit() <= R.ai_chase_whisket_chance)) {
                    next = to(Mode::Chase);
                } else {
                    brain.keep_distance = 5;
                    timer = ticks_of(R.ai_near_player_refresh);
                }
                break;
            case Mode::Idle: break;
        }
        if (caught) {
            boost(i, R);
            return;
        }
        s.mode = next;
        g = 0;
    }

    // Speed targets.
    s.defense_t = fmax(s.defense_t - tick_seconds, 0.0);
    if (!(s.defense_t > 0)) {
        s.defense_t = R.ai_defense_refresh;
        rand.next();
    }
    const bool prev = s.wants_boost;
    s.wants_boost = false;
    if (adjust) {
        const double off = aim - s.dist.own;
        if (off > 0.1) s.target *= R.ai_aim_point_speed_boost;
        else if (off < 0.1) s.target *= R.ai_aim_point_brake;
    }
    if (o.boosting) {
        brain.keep_flag = true;
        if (!s.more_boost) {
            if (!s.opp_nearer) s.target *= R.ai_opponent_boost_leading_penalty;
            else if (!s.boost_wait) {
                s.boost_wait = true;
                s.boost_wait_t = R.ai_time_until_boost;
            }
        } else if (!s.boost_wait) {
            s.boost_wait = true;
            s.boost_wait_t = 0.3;
        }
    }
    // Starting to boost takes the full minimum, but a boost already wanted on the last tick may go
    // on down to 0.05, which keeps it from flickering around the minimum.
    const bool can_boost = s.level >= R.ai_minimum_boost || (s.level > 0.05 && prev);
    // When the wait has run out, boost is asked for again on each tick that the level allows,
    // until the opponent is no longer nearer the whisket.
    if (s.boost_wait) {
        s.boost_wait_t -= tick_seconds;
        if (s.boost_wait_t <= 0) {
            s.boost_wait_t = 0;
            if (can_boost) {
                s.wants_boost = true;
                s.target *= R.ai_opponent_boost_trailing_penalty;
            } else {
                s.wants_boost = false;
            }
        }
        if (!s.opp_nearer) s.boost_wait = false;
    }
    const double stick = o.stick[0];
    // The opponent's stick must be negative on two ticks in a row for the time to run down. At 0
    // the matching speed adjustment below lapses, and letting go restores the full time.
    if (stick < 0 && brain.last_stick < 0) s.ignore_t = fmax(s.ignore_t - tick_seconds, 0.0);
    else s.ignore_t = R.ai_ignore_player_move_penalty;
    brain.last_stick = stick;

    switch (s.mode) {
        case Mode::Pick:
        case Mode::KeepNear:
        case Mode::Lead:
        case Mode::Idle:
            if (stick > 0) s.target *= R.ai_player_drop_back_speed_adjust;
            else if (stick < 0 && s.ignore_t > 0) s.target *= R.ai_player_overtake_speed_adjust;
            break;
        case Mode::Chase:
        case Mode::GoForGrab:
        case Mode::Grab:
        case Mode::Recover:
            if (brain.always > 0) s.target *= 1.1;
            break;
        case Mode::Attack: break;
    }
    if (s.mode == Mode::Chase) s.target *= R.ai_chase_whisket_speed_bonus;
    if (s.hit_t > 0) {
        s.target *= R.ai_hit_speed_penalty;
        s.hit_t -= tick_seconds;
    }
    // The hit is taken up after the penalty test above, so the slowdown starts on the next tick.
    if (s.hit) {
        s.hit = false;
        s.hit_t = R.ai_hit_penalty_time;
    }
    if (recovering) s.target *= R.ai_missed_whisket_speed_penalty;
    if (s.mode == Mode::Lead) s.target *= 1.04;
    // Going more than 12% over normal speed needs boost. Without enough of it the target drops to
    // 1.0, or 0.9 against a boosting opponent; with it, boost is used when leading or when less
    // than 1 behind.
    if (s.target - 1 > 0.12) {
        if (s.level >= R.ai_minimum_boost || (s.level > 0 && prev)) {
            s.wants_boost = !s.opp_nearer || s.dist.lead < 1;
        } else {
            s.wants_boost = false;
            s.target = o.boosting ? 0.9 : 1.0;
        }
    }
    if (brain.always <= 10) {
        if (s.speed != s.target) s.speed = s.speed + (s.target - s.speed) * R.ai_speed_change_rate;
    } else {
        const bool hi = can_boost;
        const bool late_race = brain.always > 60;
        s.target = hi ? (late_race ? 1.15 : 1.3) : (late_race ? 1.07 : 1.1);
        s.wants_boost = hi;
    }
    // Holding the stick positive for 51 ticks, just over two seconds, raises the base speed by
    // 30%; one tick without it starts the count again.
    if (stick > 0) {
        if (brain.stick_hold < std::numeric_limits<std::int32_t>::max()) brain.stick_hold += 1;
        if (brain.stick_hold >= 51) {
            s.speed = 1.0;
            f *= 1.3;
        }
    } else {
        brain.stick_hold = 0;
    }

    if (!intro) {
        g = 0;
        if (s.mode != Mode::GoForGrab && s.mode != Mode::Grab && s.dist.lead <= 1.5) {
            // Near the opponent the seeker aims for the middle of the wider gap beside them. At k
            // = 0.4 the gaps are 1.4 and 0.6, so g is 0.4 - 0.7 = -0.3, halfway between -1 and
            // 0.4. Equal gaps go to the positive side.
            const double k = o.offset;
            const double r = clamp(1 + k, 0.0, 2.0), q = clamp(1 - k, 0.0, 2.0);
            g = r > q ? k - r / 2 : k + q / 2;
        }
    }

    const Vec3 side = unit(cross(s.up, s.heading));
    const Vec3 push = scale(scale(side, g - s.offset), R.ai_lateral_movement_rate);
    s.vel = scale(scale(unit(add(add(s.heading, s.vel), push)), f), s.speed);

    if (!intro) boost(i, R);
}

void Race::human_steps(Index i, const RaceRules& rules) {
    Seeker& s = seekers[i];
    const RaceRules& R = rules;
    if (s.pad.boost_pressed && s.tackle == 0) attack(i);

    const spline::Frame fr = spline.frame(s.param);
    const double mul = s.boosting ? 1.2 : 1.0;
    s.stick = {clamp(s.pad.stick[0], -1.0, 1.0), clamp(s.pad.stick[1], -1.0, 1.0)};
    const double x = s.stick[0], y = s.stick[1];

    const Vec3 right = unit(cross(s.up, s.heading));
    Vec3 h = unit(add(s.heading, scale(scale(scale(right, R.yaw_speed), y), 0.1)));
    const double yaw = R.max_yaw * degrees;
    const double cy = fmath::cos(yaw);
    // The heading may stray from the trail's direction by max_yaw at most. Past that it is set on
    // the edge of the cone, on the side it was leaning to; at 30 degrees that is 0.866 forwards
    // and 0.5 sideways.
    if (!(dot(h, fr[2]) > cy)) {
        const double sy = std::copysign(fmath::sin(yaw), dot(h, fr[0]));
        h = unit(add(scale(fr[2], cy), scale(fr[0], sy)));
    }
    s.heading = h;

    const double e = ((y < 0 && s.offset < -0.9) || (y > 0 && s.offset > 0.9)) ? 0.2 : 1.0;
    const Vec3 lateral = scale(scale(scale(right, y), R.lateral_vel), e);
    // The factor is negative over the stick's whole range and thrust is subtracted below, so with
    // a positive input_mod it pushes forwards: x = -1 gives about 1.0, x = 0 gives 0.6666 and x =
    // 1 only 0.3336.
    const Vec3 thrust = scale(scale(scale(h, mul), x * 0.333 - 0.6666), R.input_mod);
    s.vel = scale(sub(add(s.vel, lateral), thrust), R.vel_damping);

    if (y != 0) {
        s.turn += R.player_turn_rate * y;
    } else if (s.turn > 0) {
        s.turn = fmax(s.turn - R.player_turn_rate, 0.0);
    } else if (s.turn < 0) {
        s.turn = fmin(s.turn + R.player_turn_rate, 0.0);
    }
    // A negative or NaN limit would leave no range at all: the bias stays 0.
    const double limit = R.player_heading_bias >= 0 ? R.player_heading_bias : 0.0;
    s.turn = clamp(s.turn, -limit, limit);
    const double l = len(s.vel);
    // The built-up turn bends the velocity towards the heading, and scaling back to l keeps the
    // speed.
    s.vel = scale(unit(add(s.vel, scale(h, std::fabs(s.turn)))), l);

    const double reach = R.grab_whisket_stance_distance;
    const bool stance = std::fabs(whisket.param - s.param) <= reach && len(sub(whisket.pos, s.pos)) <= reach;
    if (stance != s.stance) {
        s.stance = stance;
        events.push_back({RaceEventKind::Stance, stance, i});
    }

    // The outcome is decided 12 ticks after the grab starts, from the positions at that moment.
    // The button is ignored meanwhile, and if still held it starts a new grab on the following
    // tick.
    if (s.grab > 0) {
        s.grab -= 1;
        if (s.grab == 0) resolve_grab(i, R);
    } else if (s.pad.grab_held) {
        s.grab = 12;
        events.push_back({RaceEventKind::GrabStart, true, i});
    }
}

void Race::boost(Index i, const RaceRules& rules) {
    Seeker& s = seekers[i];
    const double ahead = clamp(whisket.param - s.param, 1.5, 3.0);
    const double m = (ahead * 0.2 + 0.4) * rules.trail_width * 0.5;
    const double l = fmin(std::fabs(s.offset), 1.0) * m;
    const double sweet = rules.boost_recharge_sweet_spot_size * m;
    // Recharge is full inside the sweet spot and fades to nothing at the channel's edge. Halfway
    // between them the angle is 135 degrees, so q is 1 - 0.707 = 0.293, and its square leaves
    // under 9% of the 0.004 per tick.
    double q = 1;
    // Without room beyond the sweet spot (a zero width) recharge is full.
    if (!(l < sweet) && m > sweet) q = 1 - std::fabs(fmath::cos(((l - sweet) / (m - sweet) * 90 + 90) * degrees));

    // A human needs the minimum level to start but may then boost until the level is empty, while
    // a computer stops at 0.0125.
    const bool go = s.ai ? (s.wants_boost && s.level > 0.0125)
                         : (s.pad.boost_held && (s.level >= rules.minimum_boost_level || (s.boosting && s.level > 0)));
    if (go) {
        s.boosting = true;
        s.level = fmax(s.level - rules.start_boost_cost, 0.0);
        return;
    }
    s.boosting = false;
    double v = s.level + 0.004 * (q * q);
    // Below the highest level shown so far recharge runs at its full rate; beyond it only a third
    // of the gain counts. From 0.5 on both, a gain of 0.004 leaves level and shown at about
    // 0.5013.
    if (v > s.shown) {
        v = fmin(s.shown + (v - s.shown) / 3, 1.0);
        s.shown = v;
    }
    s.level = fmax(v, 0.0);
}

}  // namespace zvk_sim::race
