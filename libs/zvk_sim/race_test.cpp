// The Whisket's flight and the seeker race: tuning, the start, trailing,
// the mode machine's grab and recovery, attacks, bumps, the pace rules and
// the faults that would put NaN into the race.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "testing/trail_builder.hpp"
#include "zvk_sim/console.hpp"
#include "zvk_sim/race.hpp"
#include "zvk_sim/world.hpp"

namespace {

using namespace zvk_sim;
using race::Mode;
using race::Race;
using race::RaceEventKind;
using race::RaceRules;

// Builds the rules through a fresh console, so a setting made for one test can't reach another. A
// line the console refuses fails the test but doesn't stop it; the rules are still read from
// whatever was accepted.
RaceRules rules_with(std::initializer_list<std::pair<const char*, const char*>> lines = {}) {
    console::Console c;
    for (const auto& [name, args] : lines) EXPECT_TRUE(c.run(name, args)) << name;
    return RaceRules::from_console(c);
}

// Counts over the whole event list. When a test steps the race directly, events pile up from call
// to call, so the expected counts are running totals, not per-tick ones.
std::size_t count(const Race& r, RaceEventKind k) {
    std::size_t n = 0;
    for (const auto& e : r.events) n += e.kind == k;
    return n;
}

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Fails on infinities as well as NaN. One bad value spreads through later ticks, so callers check
// once after many ticks instead of after each.
void expect_finite(const Race& r) {
    EXPECT_TRUE(std::isfinite(r.whisket.param) && finite(r.whisket.pos) && finite(r.whisket.vel) &&
                finite(r.whisket.facing) && std::isfinite(r.whisket.pace));
    for (const race::Seeker& s : r.seekers) {
        EXPECT_TRUE(std::isfinite(s.param) && finite(s.pos) && finite(s.vel) && finite(s.heading) &&
                    std::isfinite(s.offset) && std::isfinite(s.level) && std::isfinite(s.shown) &&
                    std::isfinite(s.speed) && std::isfinite(s.target) && std::isfinite(s.turn));
        EXPECT_TRUE(std::isfinite(s.dist.whisket) && std::isfinite(s.dist.lead) && std::isfinite(s.dist.lead_change));
    }
}

// One match tick of the race, both teams in order.
void tick(Race& r, rng::Rand& rand, const RaceRules& rules) {
    // The order matters: both seekers react to the Whisket's new place, and seeker 0 draws from
    // the shared generator before seeker 1, so swapping them would change both their draws. Bump
    // flags set by the closing collide are what the next tick's seeker steps read.
    r.whisket_tick(rules);
    r.seeker_tick(0, rand, rules);
    r.seeker_tick(1, rand, rules);
    r.collide();
}

TEST(SeekerRules, FromConsole) {
    const RaceRules d = rules_with();
    // The expected values are float literals because the rules pass through f32: 1.8f widened to
    // double is not the double 1.8. Values such as 1.25 are exact in both and need no suffix.
    EXPECT_EQ(d.seeker.maximum_grab_whisket_distance, 1.8f);
    EXPECT_EQ(d.seeker.spline_base_scale, 0.015f);
    EXPECT_TRUE(d.seeker.can_catch_whisket && d.seeker.ai_can_catch_whisket);
    EXPECT_EQ(d.trail_width, 1.25);
    EXPECT_EQ(d.ai_always_chase_whisket_after_time, -1.0);
    EXPECT_TRUE(d.ai_keep_behind_when_opponent_boost);
    EXPECT_FALSE(d.ai_leave_me_alone);

    // Odd inputs must survive the reading: "nan" stays NaN, and 1e300, beyond the f32 maximum of
    // about 3.4e38, becomes infinity instead of being rejected or clamped.
    const RaceRules r = rules_with({{"SeekerGame.TrailWidth", "1.3"},
                                    {"SeekerGame.AI.LeaveMeAlone", "1"},
                                    {"SeekerGame.AI.ChaseWhisketRefresh", "nan"},
                                    {"SeekerGame.MaxYaw", "1e300"},
                                    {"SeekerGame.CanCatchWhisket", "0"}});
    EXPECT_EQ(r.trail_width, 1.2999999523162842);
    // The same setting given as a script line must round to the same f32 value as one given
    // through run.
    console::Console scripted;
    const std::string script = "SeekerGame.TrailWidth 1.3\n";
    EXPECT_TRUE(scripted.run_script({reinterpret_cast<const std::uint8_t*>(script.data()), script.size()}).empty());
    EXPECT_EQ(RaceRules::from_console(scripted).trail_width, 1.2999999523162842);
    EXPECT_TRUE(r.ai_leave_me_alone);
    EXPECT_TRUE(std::isnan(r.ai_chase_whisket_refresh));
    EXPECT_EQ(r.max_yaw, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(r.seeker.can_catch_whisket);
}

// Even with no speed the param must creep forward, so a stalled Whisket still gets along the trail
// while its position stays put.
TEST(Whisket, WithoutSpeedItStaysButStillAdvances) {
    RaceRules rules = rules_with({{"SeekerGame.WhisketSpeedModifier", "0"}});
    const spline::Spline s = zvk_testing::straight_trail(400, 1.0);
    seeker::Whisket w = seeker::Whisket::start(s, rules.seeker);
    EXPECT_EQ(w.param, 10.0);
    const Vec3 at = w.pos;
    double param = w.param;
    for (int k = 0; k < 50; ++k) {
        w.update(s, rules.seeker);
        EXPECT_EQ(w.pos, at);
        // Exact equality is fair here: the test repeats the same single addition on the previous
        // param, so there is no rounding drift to allow for.
        EXPECT_EQ(w.param, param + seeker::min_advance);
        param = w.param;
    }
}

TEST(Whisket, SpeedSettlesWhereDampingBalancesThePush) {
    const RaceRules rules = rules_with();
    // The trail has 100000 points, so the Whisket can't run out of it within the 1000 updates and
    // disturb the settled speed.
    const spline::Spline s = zvk_testing::straight_trail(100000, 2.0);
    seeker::Whisket w = seeker::Whisket::start(s, rules.seeker);
    for (int k = 0; k < 1000; ++k) w.update(s, rules.seeker);
    // The expected speed solves v = 0.97 * (v + 1), giving 0.97 / 0.03, about 32.33. After 1000
    // updates the remaining error shrinks by 0.97 to the power 1000, about 6e-14, far inside the
    // tolerance.
    EXPECT_NEAR(len(w.vel), 0.97 / 0.03, 1e-6);
    EXPECT_EQ(w.vel[1], 0.0);
    EXPECT_GT(w.param, 10.0 + 1000 * 0.5);
}

TEST(Whisket, EmptyAndDegenerateSplinesStayFinite) {
    const RaceRules rules = rules_with();
    // With no points to start from, start must return a default Whisket rather than index into the
    // spline.
    EXPECT_EQ(seeker::Whisket::start(spline::Spline{}, rules.seeker), seeker::Whisket{});
    spline::Spline one = zvk_testing::straight_trail(1, 1.0);
    spline::Spline zero = zvk_testing::trail_course(0.015);
    zero.scale = 0;
    // One point leaves no segment to take a direction from, and a zero scale collapses distances;
    // either could divide by zero and leave NaN behind.
    for (const spline::Spline* s : {&one, &zero}) {
        seeker::Whisket w = seeker::Whisket::start(*s, rules.seeker);
        for (int k = 0; k < 100; ++k) w.update(*s, rules.seeker);
        EXPECT_TRUE(std::isfinite(w.param) && finite(w.pos) && finite(w.vel) && finite(w.facing));
        EXPECT_GT(w.param, 0.0);
    }
}

TEST(Race, NewRace) {
    const RaceRules rules = rules_with();
    // 0x0100 has bit 0 of the high byte set and the low byte clear, so seeker 1 is the computer
    // and seeker 0 the human.
    const Race r = Race::make(zvk_testing::trail_course(), rules, 0x0100);
    // The seekers start behind the Whisket on the same param scale: 16 - 6 = 10 for seeker 0 and
    // 16 - 8 = 8 for seeker 1.
    EXPECT_EQ(r.whisket.param, 16.0);
    EXPECT_EQ(r.seekers[0].param, 6.0);
    EXPECT_EQ(r.seekers[1].param, 8.0);
    EXPECT_FALSE(r.seekers[0].ai);
    EXPECT_TRUE(r.seekers[1].ai);
    for (const race::Seeker& s : r.seekers) {
        EXPECT_EQ(s.mode, Mode::Pick);
        EXPECT_EQ(s.intro, 76);
        EXPECT_EQ(s.speed, 1.0);
        EXPECT_EQ(s.target, 1.0);
        EXPECT_EQ(s.level, 0.0);
        EXPECT_EQ(s.pos, r.spline.trail(s.param));
        EXPECT_EQ(s.heading, r.spline.frame(s.param)[2]);
    }
    EXPECT_EQ(r.brains[0].keep_distance, rules.ai_keep_distance);
    EXPECT_FALSE(r.caught);
}

TEST(Race, LastIntroTickTrailsTwice) {
    const RaceRules rules = rules_with();
    Race r = Race::make(zvk_testing::trail_course(), rules, 0x0101);
    // With intro at 1, the next tick is the last of the intro. The velocity is set by hand so that
    // trailing has a real movement to project onto the trail.
    r.seekers[0].intro = 1;
    r.seekers[0].vel = {3, 0, 1};
    // The copy replays by hand the two trail calls expected inside that tick, first with a minimum
    // advance of 0.02, then with 0.00001. Their order and arguments must match seeker_tick, since
    // the params are compared exactly.
    Race twice = r;
    twice.trail(0, false, rules, 0.02);
    twice.trail(0, false, rules, 0.00001);
    rng::Rand rand{7};
    r.seeker_tick(0, rand, rules);
    EXPECT_EQ(r.seekers[0].intro, 0);
    // Trailing comes before the computer steps change the velocity.
    EXPECT_EQ(r.seekers[0].param, twice.seekers[0].param);
}

TEST(Race, IntroSteersTowardsEachSideAtSpeed25) {
    const RaceRules rules = rules_with();
    Race r = Race::make(zvk_testing::trail_course(), rules, 0x0000);  // both human
    rng::Rand rand{3};
    // 60 ticks stay within the 76 of the intro, which is why the mode is still Pick at the end.
    // The intro steers human seekers too, so the computer's initial speed rule applies to them
    // here.
    for (int k = 0; k < 60; ++k) tick(r, rand, rules);
    EXPECT_LT(r.seekers[0].offset, -0.2);
    EXPECT_GT(r.seekers[1].offset, 0.2);
    EXPECT_NEAR(len(r.seekers[0].vel), 25 * rules.ai_initial_speed, 1e-9);
    EXPECT_EQ(r.seekers[0].mode, Mode::Pick);
}

TEST(Race, SideBySideSeekersBumpApart) {
    const RaceRules rules = rules_with();
    Race r = Race::make(zvk_testing::straight_trail(400, 1.0), rules, 0x0101);
    // The positions are 1.9 apart along the shared heading, close enough for the two bodies to
    // overlap lengthwise; only a shift to the side can part them.
    r.seekers[0].pos = {20, 0, 0};
    r.seekers[1].pos = {21.9, 0, 0};
    r.seekers[0].heading = r.seekers[1].heading = {1, 0, 0};
    const Vec3 side = r.spline.frame(r.seekers[0].param + 1)[0];
    for (int k = 1; k <= 2; ++k) {
        // Copied before the call because collide moves both seekers, and the expected places are
        // worked out from where they stood.
        const Vec3 a = r.seekers[0].pos, b = r.seekers[1].pos;
        r.collide();
        EXPECT_TRUE(r.seekers[0].bumped && r.seekers[1].bumped);
        EXPECT_EQ(count(r, RaceEventKind::Bump), static_cast<std::size_t>(k));
        // The sign pushes each seeker away from the other, and a dot product of exactly 0 counts
        // as positive, so seekers level with each other still part. Each bump adds 2 * 0.155 =
        // 0.31 across: after one, 0.31 is within the 0.4 reach and they touch again; after two
        // they don't.
        const double c = dot(sub(b, a), side) >= 0 ? 0.155 : -0.155;
        EXPECT_EQ(r.seekers[0].pos, sub(a, scale(side, c)));
        EXPECT_EQ(r.seekers[1].pos, add(b, scale(side, c)));
    }
    EXPECT_EQ(count(r, RaceEventKind::Hit), 0u);
    // 0.62 across, the bodies no longer touch.
    r.collide();
    EXPECT_FALSE(r.seekers[0].bumped || r.seekers[1].bumped);
    EXPECT_EQ(count(r, RaceEventKind::Bump), 2u);
}

TEST(Race, GrabReach) {
    const RaceRules rules = rules_with();
    struct Case {
        double behind;
        bool ai;
        bool allowed;
        bool caught;
    };
    const Case cases[] = {
        {3.5, false, false, true},       // exactly 3.5 ahead still counts
        {3.5000001, false, false, false},
        {1.0, true, false, false},       // a computer needs its grab allowed
        {1.0, true, true, true},
    };
    for (const Case& c : cases) {
        Race r = Race::make(zvk_testing::straight_trail(400, 0.1), rules, c.ai ? 1 : 0);
        // 100.5 - 3.5 = 97 is exact in binary, so the first case sits right on the limit without
        // rounding deciding it.
        r.whisket.param = 100.5;
        r.seekers[0].param = 100.5 - c.behind;
        // The seeker is put on the Whisket itself, so distance in space can't refuse the catch;
        // only the gap in param and the permission are tested.
        r.seekers[0].pos = r.whisket.pos;
        r.seekers[0].grab_allowed = c.allowed;
        EXPECT_EQ(r.resolve_grab(0, rules), c.caught) << c.behind;
        EXPECT_EQ(r.caught.has_value(), c.caught);
        // A try records exactly one outcome, Caught or GrabMissed, for humans and computers alike.
        EXPECT_EQ(count(r, c.caught ? RaceEventKind::Caught : RaceEventKind::GrabMissed), 1u);
        if (c.ai && !c.caught) {
            EXPECT_EQ(r.seekers[0].mode, Mode::Recover);
        }
    }
}

// Seeker 0 a computer past its intro, seeker 1 far behind.
Race chasing(const RaceRules& rules) {
    // Clearing intro lets the mode machine run from the first tick. Seeker 1's pos is set along
    // with its param, since the two describe the same place and must agree.
    Race r = Race::make(zvk_testing::trail_course(), rules, 0x0101);
    for (race::Seeker& s : r.seekers) s.intro = 0;
    r.seekers[1].param = r.whisket.param - 40;
    r.seekers[1].pos = r.spline.trail(r.seekers[1].param);
    return r;
}

TEST(Race, DisallowedGrabMissesAfter97TicksAndRecovers) {
    // A success rate of -1 rules out a lucky draw, so the grab stays disallowed for any seed.
    const RaceRules rules = rules_with({{"SeekerGame.AI.GrabWhisketSuccessRate", "-1"}});
    Race r = chasing(rules);
    r.seekers[0].mode = Mode::GoForGrab;
    rng::Rand rand{11};
    // This tick turns GoForGrab into Grab and records the start. It is not part of the 97 counted
    // below.
    r.seeker_tick(0, rand, rules);
    ASSERT_EQ(r.seekers[0].mode, Mode::Grab);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].kind, RaceEventKind::GrabStart);
    EXPECT_FALSE(r.events[0].flag);
    int grab_ticks = 0;
    // The limit of 500 only stops a stuck mode from hanging the test; the exact count is checked
    // afterwards.
    while (r.seekers[0].mode == Mode::Grab && grab_ticks < 500) {
        r.seeker_tick(0, rand, rules);
        ++grab_ticks;
    }
    EXPECT_EQ(grab_ticks, 97);
    EXPECT_EQ(count(r, RaceEventKind::GrabMissed), 1u);
    EXPECT_FALSE(r.caught);
    ASSERT_EQ(r.seekers[0].mode, Mode::Recover);
    int recover_ticks = 0;
    while (r.seekers[0].mode == Mode::Recover && recover_ticks < 500) {
        r.seeker_tick(0, rand, rules);
        ++recover_ticks;
    }
    // The recovery time is turned into ticks at 24 per unit and truncated, not rounded: a rule of
    // 1.3 would give 31.2, so 31 ticks.
    EXPECT_EQ(recover_ticks, static_cast<int>(rules.ai_missed_whisket_recovery * 24));
    EXPECT_EQ(r.seekers[0].mode, Mode::Chase);
}

TEST(Race, DisallowedGrabAimsBehindTheWhisket) {
    const RaceRules rules = rules_with();
    double targets[2];
    for (int allowed = 0; allowed < 2; ++allowed) {
        // Both runs use the same start and seed and differ only in grab_allowed, so any difference
        // in target comes from that flag.
        Race r = chasing(rules);
        r.seekers[0].mode = Mode::Grab;
        r.seekers[0].grab_allowed = allowed != 0;
        r.seekers[0].level = 1.0;  // enough to boost: the raised target stands
        r.seekers[0].param = r.whisket.param - 1.5;
        r.seekers[0].pos = r.spline.trail(r.seekers[0].param);
        rng::Rand rand{5};
        r.seeker_tick(0, rand, rules);
        // The gap must lie in this band for the comparison to mean anything, so the test stops if
        // the setup drifts out of it.
        ASSERT_GT(r.seekers[0].dist.whisket, 0.1);
        ASSERT_LT(r.seekers[0].dist.whisket, 2.3);
        targets[allowed] = r.seekers[0].target;
    }
    // Dividing the targets cancels every factor the two runs share, leaving the speed boost of the
    // allowed grab over the brake of the disallowed one.
    EXPECT_DOUBLE_EQ(targets[1] / targets[0], rules.ai_aim_point_speed_boost / rules.ai_aim_point_brake);
}

TEST(Race, LeaveMeAloneNeverGrabsOrAttacks) {
    const RaceRules rules = rules_with({{"SeekerGame.AI.LeaveMeAlone", "1"}});
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        Race r = Race::make(zvk_testing::trail_course(), rules, 0x0101);
        // Full boost levels, so an absence of attacks can't be put down to a lack of boost.
        for (race::Seeker& s : r.seekers) s.level = 1.0;
        rng::Rand rand{seed};
        for (int k = 0; k < 3000; ++k) {
            tick(r, rand, rules);
            for (const race::Seeker& s : r.seekers)
                ASSERT_TRUE(s.mode != Mode::GoForGrab && s.mode != Mode::Grab && s.mode != Mode::Attack);
        }
        EXPECT_FALSE(r.caught);
        EXPECT_EQ(count(r, RaceEventKind::AttackStart), 0u);
        bool trailing = false;
        // The check is for the negated trail distance: a brain left in this state holds its seeker
        // behind the opponent. One of the two brains is enough.
        for (const race::Brain& b : r.brains) trailing = trailing || b.keep_distance == -rules.ai_keep_near_trail;
        EXPECT_TRUE(trailing);
    }
}

TEST(Race, HumanAttackLandsOnce) {
    const RaceRules rules = rules_with();
    Race r = Race::make(zvk_testing::straight_trail(400, 1.0), rules, 0x0100);
    for (race::Seeker& s : r.seekers) s.intro = 0;
    // The press is set for a single tick, since the match loop isn't here to clear it; left on, it
    // would ask for an attack on later ticks too.
    r.seekers[0].pad.boost_pressed = true;
    rng::Rand rand{9};
    r.seeker_tick(0, rand, rules);
    r.seekers[0].pad.boost_pressed = false;
    EXPECT_EQ(r.seekers[0].tackle, 12);
    EXPECT_EQ(count(r, RaceEventKind::AttackStart), 1u);
    for (int k = 0; k < 20; ++k) {
        // Stands in for collide, which isn't called here. Contact is forced for 20 ticks, longer
        // than the tackle of 12, so a second hit from the same attack would show up in the count.
        r.seekers[0].bumped = r.seekers[1].bumped = true;
        r.seeker_tick(0, rand, rules);
    }
    EXPECT_EQ(count(r, RaceEventKind::Hit), 1u);
    EXPECT_TRUE(r.seekers[1].hit);  // a computer victim
    // The event names the victim, seeker 1, not the attacker.
    EXPECT_EQ(r.events.back().seeker, 1u);

    // A human victim loses speed instead.
    Race h = Race::make(zvk_testing::straight_trail(400, 1.0), rules, 0x0000);
    for (race::Seeker& s : h.seekers) s.intro = 0;
    h.seekers[1].vel = {10, 0, 0};
    h.attack(0);
    h.seekers[0].bumped = true;
    // Only the attacker is stepped, so the victim's velocity changes through the hit alone and can
    // be compared exactly.
    h.seeker_tick(0, rand, rules);
    EXPECT_EQ(h.seekers[1].vel, scale(Vec3{10, 0, 0}, rules.hit_by_opponent_speed_penlty));
    // No attack under way: touching lands nothing.
    Race n = Race::make(zvk_testing::straight_trail(400, 1.0), rules, 0x0101);
    n.seekers[0].bumped = true;
    n.seeker_tick(0, rand, rules);
    EXPECT_EQ(count(n, RaceEventKind::Hit), 0u);
}

TEST(Race, WhisketPaceRules) {
    const RaceRules rules = rules_with();
    struct Case {
        std::int32_t ticks;
        double near, far;  // half-distances of the seekers
        double pace;       // as set, before the flight decays it
    };
    // Rows expecting 0.2 are those where no rule fires and the preset pace stands. Past tick 1920
    // closeness matters more finely: at 1921, half-distances 2 and 3 give -0.3 while 1 and 1.4
    // leave the pace alone. One seeker at 25 is enough for -0.8, however near the other is.
    const Case cases[] = {
        {0, 1, 2, 0.5},      {1000, 1, 2, 0.15},   {1000, 11, 12, -0.4}, {1500, 1, 2, 0.2},
        {1920, 11, 12, -0.4}, {1921, 2, 3, -0.3},  {1921, 1, 1.4, 0.2},  {1921, 2, 25, -0.8},
        {600, 1, 25, -0.8},   {5000, 1.6, 1.6, -0.3},
    };
    for (const Case& c : cases) {
        Race r = Race::make(zvk_testing::straight_trail(400, 1.0), rules, 0x0101);
        r.ticks = c.ticks;
        r.whisket.pace = 0.2;
        // The table holds half-distances, so they are doubled here: a near of 11 puts the seeker
        // 22 from the Whisket.
        r.seekers[0].pos = add(r.whisket.pos, {0, 0, 2 * c.near});
        r.seekers[1].pos = add(r.whisket.pos, {0, 0, 2 * c.far});
        r.whisket_tick(rules);
        // The same call sets the pace and then decays it by 0.9, so the first row's 0.5 is read
        // back as 0.45.
        EXPECT_DOUBLE_EQ(r.whisket.pace, c.pace * 0.9) << c.ticks << " " << c.near;
        EXPECT_EQ(r.ticks, c.ticks + 1);
    }
}

TEST(Race, AlwaysChaseTime) {
    struct Case {
        const char* after;
        bool late;
    };
    // -1 switches the rule off, 0 makes a seeker late from its first tick, and NaN must act like
    // off, because comparisons with NaN are false.
    for (const Case c : {Case{"-1", false}, Case{"0", true}, Case{"nan", false}}) {
        const RaceRules rules = rules_with({{"SeekerGame.AI.AlwaysChaseWhisketAfterTime", c.after}});
        Race r = chasing(rules);
        r.seekers[0].mode = Mode::Attack;  // a late seeker leaves an attack for the chase
        rng::Rand rand{2};
        r.seeker_tick(0, rand, rules);
        EXPECT_EQ(r.brains[0].always > 0, c.late) << c.after;
        EXPECT_EQ(r.seekers[0].mode == Mode::Chase, c.late) << c.after;
        EXPECT_EQ(r.clock, 1.0);
    }
}

TEST(Race, TimerAtItsFloorCountsAsRunOut) {
    // 1e9 itself fits an int32, but scaled by 24, as the recovery time is, it gives 2.4e10, past
    // the limit of about 2.1e9. Converting that straight to an integer would be undefined.
    const RaceRules rules = rules_with({{"SeekerGame.AI.ChaseWhisketRefresh", "1e9"}});
    Race r = chasing(rules);
    r.seekers[0].mode = Mode::Recover;
    // At the lowest int32 one more decrement would overflow, which is undefined for signed
    // integers, so the timer must be taken as run out without counting further.
    r.brains[0].timer = std::numeric_limits<std::int32_t>::min();
    rng::Rand rand{4};
    r.seeker_tick(0, rand, rules);
    EXPECT_EQ(r.seekers[0].mode, Mode::Chase);
    // Chase decisions with an unrepresentable refresh keep deciding, never
    // overflowing the timer.
    for (int k = 0; k < 50; ++k) {
        r.seeker_tick(0, rand, rules);
        // While the seeker stays in Chase the timer must not be positive, meaning it decides again
        // on the next tick; leaving Chase by such a decision is fine too.
        EXPECT_TRUE(r.brains[0].timer <= 0 || r.seekers[0].mode != Mode::Chase);
    }
}

TEST(Race, DegenerateTrailsKeepTheRaceFinite) {
    struct Case {
        const char* name;
        spline::Spline s;
        RaceRules rules;
    };
    spline::Spline flat = zvk_testing::trail_course();
    flat.scale = 0;
    const Case cases[] = {
        {"one point", zvk_testing::straight_trail(1, 1.0), rules_with()},
        {"zero scale", flat, rules_with()},
        {"zero width", zvk_testing::trail_course(), rules_with({{"SeekerGame.TrailWidth", "0"}})},
        {"negative bias", zvk_testing::trail_course(),
         rules_with({{"SeekerGame.PlayerHeadingBias", "-1"}, {"SeekerGame.TrailWidth", "-2"}})},
        {"nan bias", zvk_testing::trail_course(), rules_with({{"SeekerGame.PlayerHeadingBias", "nan"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first value makes both seekers computers, the second leaves seeker 0 to the pad, so
        // both kinds of steps meet each bad trail.
        for (std::uint16_t ai : {std::uint16_t{0x0101}, std::uint16_t{0x0100}}) {
            Race r = Race::make(c.s, c.rules, ai);
            for (race::Seeker& s : r.seekers) s.level = 1.0;
            rng::Rand rand{21};
            for (int k = 0; k < 200; ++k) {
                // The stick and boost change with periods of 50, 30 and 40 ticks, so the 200 ticks
                // pass through many combinations of braking, leaning and boosting.
                r.seekers[0].pad.stick = {k % 50 < 25 ? -1.0 : 0.5, k % 30 < 15 ? 1.0 : 0.0};
                r.seekers[0].pad.boost_held = k % 40 < 20;
                tick(r, rand, c.rules);
            }
            expect_finite(r);
            // Written as a negation so that a NaN bias is included; `<= 0` would be false for NaN
            // and skip the check. With no positive bias the seeker must not turn at all.
            if (!(c.rules.player_heading_bias > 0)) {
                EXPECT_EQ(r.seekers[0].turn, 0.0);
            }
        }
    }
}

}  // namespace

namespace {

using world::EventKind;
using world::Match;

// Returns the state text from the race to its end, or an empty string when no race is running. The
// + 1 drops the space that the search pattern begins with.
std::string race_text(const Match& m) {
    const std::string t = m.state_text();
    const auto at = t.find(" Some((Whisket {");
    return at == std::string::npos ? std::string() : t.substr(at + 1);
}

TEST(RaceMatch, RunsToTheCatch) {
    const console::Console console;
    Match m(console, 77);
    m.use_spline(zvk_testing::trail_course());
    m.start_toss();
    for (int k = 0; k < 30; ++k) m.step();
    EXPECT_EQ(race_text(m), "");
    m.start_race();
    ASSERT_TRUE(m.race);
    // Starting the race takes the spline out of the match; from here on the race holds it.
    EXPECT_FALSE(m.spline);
    EXPECT_TRUE(m.power_bar.seeker_game);
    // The match fills the boost levels when it starts the race; Race::make alone leaves them at 0.
    EXPECT_EQ(m.race->seekers[0].level, 1.0);
    EXPECT_TRUE(m.race->seekers[0].ai && m.race->seekers[1].ai);

    // Starts past the events of the toss, and the inner loop moves it on, so each event is looked
    // at once.
    std::size_t seen = m.events.size();
    std::optional<world::Event> caught;
    const std::array<std::int32_t, 2> scores{m.teams[0].score, m.teams[1].score};
    while (!m.finished && m.tick < 30000) {
        if (m.tick % 97 == 0) {
            ASSERT_EQ(race_text(m).rfind("Some((Whisket { param: ", 0), 0u);
        }
        m.step();
        for (; seen < m.events.size(); ++seen) {
            const world::Event& e = m.events[seen];
            if (e.kind != EventKind::SeekerRace) continue;
            // Events carry the tick they happened in, and step counts up afterwards, so the event
            // is one behind the match by now.
            EXPECT_EQ(e.tick + 1, m.tick);
            // The low byte of a is the event kind, 0 to 6. Comparing the whole of a with Caught
            // further down therefore also requires the bits above that byte to be clear.
            EXPECT_LE(e.a % 256, 6u);
            if (e.a % 256 == static_cast<std::uint64_t>(RaceEventKind::Bump)) {
                EXPECT_EQ(e.b, 0u);
            }
            if (e.a == static_cast<std::uint64_t>(RaceEventKind::Caught)) caught = e;
        }
    }
    ASSERT_TRUE(m.finished);
    ASSERT_TRUE(caught);
    const Index c = caught->b;
    EXPECT_EQ(m.race->caught, c);
    EXPECT_EQ(m.teams[c].score, scores[c] + 150);
    EXPECT_EQ(m.teams[1 - c].score, scores[1 - c]);
    // The match copies the race's poses onto the two seeker players, on the tick of the catch as
    // well.
    for (Index t = 0; t < 2; ++t) {
        EXPECT_EQ(m.players[m.teams[t].seeker].pos, m.race->seekers[t].pos);
        EXPECT_EQ(m.players[m.teams[t].seeker].fwd, m.race->seekers[t].heading);
    }
    // The match empties the race's list as it passes the events on; otherwise they would be
    // reported again on the next tick.
    EXPECT_TRUE(m.race->events.empty());
    const auto tick = m.tick;
    const auto sum = m.checksum();
    // Stepping a finished match must change nothing, neither the tick nor the checksum.
    for (int k = 0; k < 10; ++k) m.step();
    EXPECT_EQ(m.tick, tick);
    EXPECT_EQ(m.checksum(), sum);
}

TEST(RaceMatch, PowerBarStartsTheRace) {
    const console::Console console;
    Match m(console, 5);
    m.teams[1].human = true;
    m.use_spline(zvk_testing::trail_course());
    // 0.6 alone doesn't start the race; the other team's 0.5 brings the total to 1.1 and does, so
    // both teams fill the same bar.
    m.add_power(0, 0.6);
    EXPECT_FALSE(m.race);
    m.add_power(1, 0.5);
    ASSERT_TRUE(m.race);
    EXPECT_EQ(m.events.back().kind, EventKind::PowerFull);
    EXPECT_FALSE(m.spline);
    EXPECT_TRUE(m.race->seekers[0].ai);
    EXPECT_FALSE(m.race->seekers[1].ai);
    for (const race::Seeker& s : m.race->seekers) EXPECT_EQ(s.level, 1.0);

    // An empty spline is no spline: no race, and the match keeps it.
    Match e(console, 5);
    e.use_spline(spline::Spline{});
    // The full bar is still announced although no race can follow, and calling start_race directly
    // is refused in the same way.
    e.start_seeker_game();
    EXPECT_EQ(e.events.back().kind, EventKind::PowerFull);
    EXPECT_FALSE(e.race);
    EXPECT_TRUE(e.spline);
    e.start_race();
    EXPECT_FALSE(e.race);
    for (int k = 0; k < 5; ++k) e.step();
    EXPECT_EQ(e.state_text().substr(e.state_text().size() - 5), " None");
}

TEST(RaceMatch, DegenerateTrailsKeepTheStateTextFinite) {
    struct Case {
        const char* name;
        spline::Spline s;
        const char* width;
    };
    const Case cases[] = {{"one point", zvk_testing::straight_trail(1, 1.0), "1.25"},
                          {"zero width", zvk_testing::trail_course(), "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console::Console console;
        ASSERT_TRUE(console.run("SeekerGame.TrailWidth", c.width));
        Match m(console, 8);
        m.teams[0].human = true;
        m.use_spline(c.s);
        m.start_race();
        ASSERT_TRUE(m.race);
        for (int k = 0; k < 200 && !m.finished; ++k) {
            m.race->seekers[0].pad.stick = {-1.0, k % 20 < 10 ? 1.0 : -1.0};
            m.race->seekers[0].pad.boost_held = true;
            m.step();
        }
        expect_finite(*m.race);
        const std::string t = race_text(m);
        // Must come before the searches: on an empty text they would find nothing and pass without
        // testing anything.
        ASSERT_FALSE(t.empty());
        // The text is searched as well because it can show values that expect_finite doesn't look
        // at.
        EXPECT_EQ(t.find("NaN"), std::string::npos);
        EXPECT_EQ(t.find("inf"), std::string::npos);
    }
}

}  // namespace
