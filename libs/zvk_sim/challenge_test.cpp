/*
 * Checks the challenge rules by putting a match into a chosen state and calling the challenge
 * directly, so most tests never step the match itself. Goals and seeker catches are written
 * straight into the match's event log, where the next running tick finds them. The `Rings` and
 * `Targets` fixtures go below `tick` and call `passing` or `beaters` alone, which leaves the clock
 * still except for penalties. The last test plays each kind through scripted input to its end.
 */
#include "zvk_sim/challenge.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testing/challenge_play.hpp"
#include "zvk_sim/fmath.hpp"
#include "zvk_sim/test_rand.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_sim::challenge {
namespace {

using world::EventKind;
using world::Match;
using Kind = Event::Kind;

Match plain_match() {
    const console::Console c;
    return Match(c, 5);
}

// Starts the challenge and runs its 72 countdown ticks.
void count_down(Challenge& c, Match& m) {
    // The countdown ends on the tick that begins with the clock at 71, hence 72 calls.
    c.start(m);
    for (int i = 0; i < 72; ++i) c.tick(m);
    // A failed ASSERT leaves only this helper, so the calling test would go on.
    ASSERT_EQ(c.phase, Phase::Running);
}

std::size_t count_of(const std::vector<Event>& events, Kind kind) {
    std::size_t n = 0;
    for (const Event& e : events) n += e.kind == kind;
    return n;
}

// Writes the fields that `scan` reads: the combo flag in the low bit of `sub` and the team in `a`.
void goal(Match& m, Index team, bool combo) {
    m.events.push_back({EventKind::Goal, m.tick, static_cast<std::uint8_t>(combo ? 1 : 0), 0, team, 0});
}

void caught(Match& m, Index seeker) {
    // The low byte 2 is the catch; the added 256 shows that higher bits are masked off. The last
    // field is the seeker, 0 for team 0's success and 1 for the loss.
    m.events.push_back({EventKind::SeekerRace, m.tick, 0, 0, 2 + 256, seeker});
}

TEST(Challenge, EventsTextAndEquality) {
    const struct {
        Event event;
        const char* text;
    } cases[] = {
        {Event::countdown(3), "Countdown(3)"},
        {Event::countdown(-2), "Countdown(-2)"},
        {Event::warning(), "Warning"},
        {Event::ring_green(1), "RingGreen(1)"},
        {Event::ring_fail(0), "RingFail(0)"},
        {Event::rings_born(), "RingsBorn"},
        {Event::target_hit(4), "TargetHit(4)"},
        {Event::pass(2, 3), "Pass { count: 2, outcome: 3 }"},
        {Event::done(), "Done"},
        {Event::timed_out(), "TimedOut"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.event), c.text);
    const std::vector<Event> list = {Event::countdown(1), Event::pass(0, 3)};
    EXPECT_TRUE(Event::slice_contains(list, Event::pass(0, 3)));
    // Same variant with another payload must not match, nor must the same variant with other
    // seconds.
    EXPECT_FALSE(Event::slice_contains(list, Event::pass(0, 2)));
    EXPECT_FALSE(Event::slice_contains(list, Event::countdown(0)));
    EXPECT_FALSE(Event::slice_contains({}, Event::done()));
    // Pins the numeric value of the last variant, so inserting or removing one before it fails
    // here.
    EXPECT_EQ(static_cast<std::uint32_t>(Kind::TimedOut), 8u);
    EXPECT_STREQ(name(Phase::TimedOut), "TimedOut");
}

TEST(Challenge, WaitsUntilStartedAndStartsOnce) {
    Match m = plain_match();
    Challenge c(2);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(c.tick(m).empty());
    EXPECT_EQ(c.phase, Phase::Waiting);
    // One entry exists before the start, so `seen` begins at 1 and that entry is never scored.
    m.events.push_back({EventKind::Restart});
    c.start(m);
    EXPECT_EQ(c.seen, 1u);
    c.tick(m);
    m.events.push_back({EventKind::Restart});
    // The second call must change nothing: `seen` stays 1 although the log now holds two entries,
    // and the clock keeps its one tick.
    c.start(m);
    EXPECT_EQ(c.ticks, 1);
    EXPECT_EQ(c.seen, 1u);
    EXPECT_EQ(c.phase, Phase::Countdown);
}

// Runs kind 2 with no goals, so only the clock produces events.
TEST(Challenge, CountdownThenClockWarningsAndTimeOut) {
    Match m = plain_match();
    Challenge c(2);
    c.start(m);
    std::vector<std::vector<Event>> ticks;
    for (int i = 0; i < 72; ++i) ticks.push_back(c.tick(m));
    EXPECT_EQ(ticks[0], std::vector<Event>{Event::countdown(3)});
    EXPECT_EQ(ticks[23], std::vector<Event>{Event::countdown(3)});
    EXPECT_EQ(ticks[24], std::vector<Event>{Event::countdown(2)});
    EXPECT_EQ(ticks[48], std::vector<Event>{Event::countdown(1)});
    // The last countdown tick shows 1 and then 0 in the same list, and leaves the clock at zero
    // for play.
    EXPECT_EQ(ticks[71], (std::vector<Event>{Event::countdown(1), Event::countdown(0)}));
    EXPECT_EQ(c.phase, Phase::Running);
    EXPECT_EQ(c.ticks, 0);

    std::vector<std::int32_t> warnings;
    while (c.phase == Phase::Running) {
        const auto events = c.tick(m);
        if (Event::slice_contains(events, Event::warning())) warnings.push_back(c.ticks);
        if (c.phase == Phase::TimedOut) {
            // The limit of 2880 is itself a whole second, so the final tick pushes a warning
            // before the time-out.
            EXPECT_EQ(events, (std::vector<Event>{Event::warning(), Event::timed_out()}));
        }
    }
    // From 2400 to 2880 in steps of 24 there are 480 / 24 + 1 = 21 warnings.
    ASSERT_EQ(warnings.size(), 21u);
    EXPECT_EQ(warnings.front(), 2400);
    EXPECT_EQ(warnings[1], 2424);
    // The time-out tick leaves the clock one past the limit.
    EXPECT_EQ(c.ticks, 2881);
    // 2881 / 24 is 120.0417 seconds.
    EXPECT_NEAR(c.time(), 120.0417, 0.0001);
    EXPECT_TRUE(c.tick(m).empty());
}

TEST(Challenge, PenaltiesDuringTheCountdownNeverShowANumberBelowOne) {
    Match m = plain_match();
    Challenge c(2);
    c.start(m);
    // With 300 on the clock `left` is -229, and -229 / 24 + 1 would show -8; the floor shows 1,
    // and play starts at once.
    c.ticks = 300;
    EXPECT_EQ(c.tick(m), (std::vector<Event>{Event::countdown(1), Event::countdown(0)}));
    EXPECT_EQ(c.phase, Phase::Running);
}

TEST(Challenge, TimeIsNeverNegative) {
    Challenge c(1);
    c.ticks = -5;
    EXPECT_EQ(c.time(), 0.0f);
    c.ticks = 24;
    EXPECT_FLOAT_EQ(c.time(), 1.0f);
}

TEST(Challenge, PenaltyPastTheLimitEndsOnTheNextTick) {
    Match m = plain_match();
    Challenge c(6);
    count_down(c, m);
    // The tick moves the clock to 3401, below the limit of 3600, and only then does the goal add
    // 240. The limit is checked before scoring, so the time-out waits for the following tick.
    // Neither 3401 nor 3642 is a multiple of 24, so no warning mixes in.
    c.ticks = 3400;
    goal(m, 0, false);
    EXPECT_EQ(c.tick(m), std::vector<Event>{Event::pass(0, 2)});
    EXPECT_EQ(c.ticks, 3641);
    EXPECT_EQ(c.plain_goals, 1u);
    EXPECT_EQ(c.tick(m), std::vector<Event>{Event::timed_out()});
}

TEST(Challenge, EndlessNeverCountsNorEnds) {
    Match m = plain_match();
    Challenge c(5);
    // Attempts are still reported but `count` stays 0, so each of the ten goals gives the event
    // `pass(0, 3)` and the target of three is never reached.
    c.endless = true;
    count_down(c, m);
    std::vector<Event> all;
    std::int32_t first_warning = 0;
    for (int i = 0; i < 5000; ++i) {
        if (i % 500 == 0) goal(m, 0, false);
        const auto events = c.tick(m);
        if (!first_warning && Event::slice_contains(events, Event::warning())) first_warning = c.ticks;
        all.insert(all.end(), events.begin(), events.end());
    }
    EXPECT_EQ(c.phase, Phase::Running);
    EXPECT_EQ(c.count, 0u);
    EXPECT_EQ(count_of(all, Kind::Pass), 10u);
    EXPECT_TRUE(Event::slice_contains(all, Event::pass(0, 3)));
    EXPECT_EQ(count_of(all, Kind::Done) + count_of(all, Kind::TimedOut), 0u);
    EXPECT_EQ(first_warning, 3600 - 480);
    // Warnings go on past the limit: from 3120 to 5000 there are 1880 / 24 + 1 = 79 with whole
    // division.
    EXPECT_EQ(count_of(all, Kind::Warning), (5000u - (3600 - 480)) / 24 + 1);
}

TEST(Challenge, SeekerCatches) {
    {
        Match m = plain_match();
        Challenge c(3);
        count_down(c, m);
        c.tick(m);
        caught(m, 1);
        EXPECT_EQ(c.tick(m), std::vector<Event>{Event::timed_out()});
        EXPECT_EQ(c.phase, Phase::TimedOut);
        // Shows that the catch by seeker 1 ended the challenge, not the clock.
        EXPECT_LT(c.ticks, 2880);
    }
    {
        Match m = plain_match();
        Challenge c(3);
        count_down(c, m);
        // Low byte 0 is a different race event, so it must be skipped even though its `b` is 0
        // like that of a successful catch.
        m.events.push_back({EventKind::SeekerRace, 0, 0, 0, 0 + 256, 0});  // a reach, not a catch
        caught(m, 0);
        // Kind 3 needs a single attempt, so the pass and the end arrive in one tick.
        EXPECT_EQ(c.tick(m), (std::vector<Event>{Event::pass(0, 3), Event::done()}));
    }
}

TEST(Challenge, GoalsCountAndRaiseTheDifficulty) {
    // Kinds 2 and 5 count every goal of team 0; team 1's goals are no attempt.
    for (const std::int32_t kind : {2, 5}) {
        Match m = plain_match();
        // Kind 5 runs without pursuit rules, to show that the keeper still speeds up while the
        // approach table stays untouched.
        m.pursuit_rules = kind == 2;
        const approach::Table before = m.approach_table;
        Challenge c(kind);
        count_down(c, m);
        goal(m, 1, false);
        EXPECT_TRUE(c.tick(m).empty());
        goal(m, 0, false);
        EXPECT_EQ(c.tick(m), std::vector<Event>{Event::pass(0, 3)});
        EXPECT_EQ(m.teams[1].keeper_speed, 7.5);
        if (kind == 2) {
            // The third entry is compared with its old value because the difficulty step writes
            // only the first two.
            EXPECT_EQ(m.approach_table.select, (std::array<double, 3>{0.8, 0.2, before.select[2]}));
            EXPECT_EQ(m.approach_table.accuracy, (std::array<double, 3>{0.6, 0.6, before.accuracy[2]}));
        } else {
            EXPECT_EQ(m.approach_table.select, before.select);
        }
        goal(m, 0, true);
        EXPECT_EQ(c.tick(m), std::vector<Event>{Event::pass(1, 3)});
        EXPECT_EQ(m.teams[1].keeper_speed, 10.0);
        if (kind == 2) {
            EXPECT_EQ(m.approach_table.select, (std::array<double, 3>{0.65, 0.35, before.select[2]}));
            EXPECT_EQ(m.approach_table.accuracy, (std::array<double, 3>{0.8, 0.8, before.accuracy[2]}));
        }
        goal(m, 0, false);
        EXPECT_EQ(c.tick(m), (std::vector<Event>{Event::pass(2, 3), Event::done()}));
        // The third goal has no speed step of its own; the keeper keeps the 10.0 of the second.
        EXPECT_EQ(m.teams[1].keeper_speed, 10.0);
    }
    // Kind 6: a plain goal costs time and counts, but only combo goals
    // raise the difficulty, by the count after them.
    Match m = plain_match();
    Challenge c(6);
    count_down(c, m);
    const double keeper_speed = m.teams[1].keeper_speed;
    goal(m, 0, false);
    EXPECT_EQ(c.tick(m), std::vector<Event>{Event::pass(0, 2)});
    // The clock first takes its normal tick, then the penalty of 240.
    EXPECT_EQ(c.ticks, 1 + 240);
    EXPECT_EQ(c.count, 1u);
    EXPECT_EQ(m.teams[1].keeper_speed, keeper_speed);
    goal(m, 0, true);
    EXPECT_EQ(c.tick(m), std::vector<Event>{Event::pass(1, 3)});
    // The combo goal is the first to count for difficulty, yet the count after it is 2, so the
    // keeper goes straight to 10.0 and never gets 7.5.
    EXPECT_EQ(m.teams[1].keeper_speed, 10.0);
}

TEST(Challenge, WholeSecondsDrawTheAttackDirection) {
    // The positions cover each case: 0 gives -1, -10 leaves it to the random bit, -60 and 60 lie
    // beyond the bound and give 1, and NaN also leaves it to the bit.
    for (const double x : {0.0, -10.0, -60.0, 60.0, std::nan("")}) {
        Match m = plain_match();
        m.pursuit_rules = true;
        m.last_team = 1;
        m.ball_pos = {x, 0, 0};
        Challenge c(2);
        count_down(c, m);
        // Stops one tick short of a whole second, so the next call is the one that draws.
        for (int i = 0; i < 23; ++i) c.tick(m);
        const rng::Rand before = m.rand;
        c.tick(m);  // the 24th running tick
        // The expected state is computed from the copy, which proves that exactly one number was
        // drawn in the tick.
        const rng::Rand after = testing::after(before, 1);
        EXPECT_EQ(m.rand, after) << x;
        const double v = std::fabs(x) > 48.75 ? 1.0 : -1.0;
        const double want = (x < 0 || std::isnan(x)) && (after.state & 0x40000u) ? 1.0 : v;
        EXPECT_EQ(m.challenge_dir, want) << x;
        EXPECT_EQ(m.teams[1].dir_override, want) << x;
        // The direction override is only revisited on whole seconds, so 24 more ticks pass before
        // it is cleared. The number is drawn all the same.
        m.last_team = 0;
        for (int i = 0; i < 24; ++i) c.tick(m);
        EXPECT_EQ(m.rand, testing::after(before, 2));
        EXPECT_FALSE(m.teams[1].dir_override);
    }
}

TEST(Challenge, SteerTurnsOnlyOutsideTheEllipse) {
    Steer s;
    s.rate = 0.05;
    s.tick({19, 0, 0});
    // z = 10 lies exactly on the ellipse, which counts as inside, and the height of 5 plays no
    // part.
    s.tick({0, 5, 10});
    EXPECT_EQ(s.dir, (Vec3{1, 0, 0}));
    EXPECT_EQ(s.rate, 0.05);

    Steer fresh;
    fresh.tick({0, 0, 20});
    EXPECT_EQ(fresh.rate, 0.02);
    // The new rate is applied in the same call, so `dir` has already turned by 0.02 radians.
    EXPECT_EQ(fresh.dir, (Vec3{fmath::cos(0.02), 0, fmath::sin(0.02)}));
    // Turning the other way, capped at 0.1 a tick, and easing off once facing.
    Steer back;
    // The rate reaches -0.1 on the fifth call and stays clamped. Before the tenth call `dir` has
    // turned about 0.7 radians, so its dot product with the bearing is about 0.64, still under the
    // 0.8 where the rate would ease off.
    for (int i = 0; i < 10; ++i) back.tick({0, 0, -20});
    EXPECT_EQ(back.rate, -0.1);
    Steer facing;
    facing.rate = 0.05;
    // The player is straight ahead, so the dot product is 1 and the rate falls to 0.9 of itself.
    facing.tick({40, 0, 0});
    EXPECT_DOUBLE_EQ(facing.rate, 0.045);
}

// Kind 1 on its own match, the ball handed about by the test.
struct Rings : ::testing::Test {
    Match m = zvk_testing::challenge_match(1, 3);
    Challenge c{1};
    std::vector<Event> events;
    Index a = m.teams[0].chasers[0];

    void SetUp() override {
        // `holding` starts out true, so with the ball already in hand the first step counts as a
        // holding tick and not as an arrival that would score a pass.
        m.teams[0].active = a;
        m.holder = a;
    }
    void hold(Index p) {
        m.teams[0].active = p;
        m.holder = p;
        m.ball_pos = m.players[p].pos;
        m.ball_vel = {0, 0, 0};
    }
    // Only the holder is cleared. The active player stays set, as it does in a real flight, so the
    // steering part of `passing` still runs.
    void fly(const Vec3& pos, const Vec3& vel) {
        m.holder.reset();
        m.ball_pos = pos;
        m.ball_vel = vel;
    }
    std::vector<Event> step() {
        events.clear();
        // Called without `tick`, so the phase and the attempt target play no part and penalties
        // can be compared exactly.
        c.passing(m, events);
        return events;
    }
    std::vector<Event> step_at(const Vec3& ball) {
        m.ball_pos = ball;
        return step();
    }
};

TEST_F(Rings, PassOutcomes) {
    // The counter needs four holding ticks before the fifth brings the rings.
    for (int i = 0; i < 4; ++i) step();
    ASSERT_EQ(step(), std::vector<Event>{Event::rings_born()});
    const Index mate = m.teams[0].chasers[1];
    // The active player is the first chaser, so ring 0, green at this point, belongs to the second
    // one.
    EXPECT_EQ(c.rings[c.green], add(add(m.players[a].pos, scale(sub(m.players[mate].pos, m.players[a].pos), 0.6)), Vec3{0, 1.5, 0}));
    EXPECT_EQ(c.colour_targets[0], green_colour);

    const struct {
        bool through_green, through_yellow;
        std::uint32_t outcome;
        std::int32_t penalty;
        double power;
    } cases[] = {
        {true, true, 3, 0, 0.1},
        {false, true, 2, 120, 0.05},
        {false, false, 1, 240, 0.0},
    };
    std::uint32_t n = 0;
    Index receiver = mate;
    for (const auto& k : cases) {
        const Index thrower = *m.holder;
        // The ball has no velocity, so it can never count as flying past a ring; each case enters
        // only the rings it names.
        fly(m.players[thrower].pos, {0, 0, 0});
        // This first tick of flight clears the holding counter, which would otherwise be taken for
        // ring flags.
        step();
        EXPECT_FALSE(c.holding);
        const Vec3 gr = c.rings[c.green], yr = c.rings[1 - c.green];
        if (k.through_green) {
            EXPECT_TRUE(Event::slice_contains(step_at(gr), Event::ring_green(c.green)));
        }
        if (k.through_yellow) {
            // Entering the yellow ring is reported as a ring fail, even though the arrival then
            // gives the partial outcome 2.
            EXPECT_TRUE(Event::slice_contains(step_at(yr), Event::ring_fail(1 - c.green)));
        }
        const std::int32_t ticks = c.ticks;
        const double power = m.power_bar.main[0];
        hold(receiver);
        // In the first case the ball entered both rings, and green decides the outcome.
        EXPECT_EQ(step(), std::vector<Event>{Event::pass(n, k.outcome)});
        EXPECT_EQ(c.ticks, ticks + k.penalty);
        EXPECT_NEAR(m.power_bar.main[0] - power, k.power, 1e-12);
        // The next rings come on the fifth holding tick after the arrival.
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(step().empty());
        EXPECT_EQ(step(), std::vector<Event>{Event::rings_born()});
        // The ball goes back and forth between two players, so each case starts from a real
        // holder.
        receiver = thrower;
        ++n;
    }
    EXPECT_EQ(c.greens, 1u);
    EXPECT_EQ(c.yellows, 1u);
    EXPECT_EQ(c.misses, 1u);
    EXPECT_EQ(c.count, 3u);
}

TEST_F(Rings, GreenSideChangesEveryNinetySixHoldingTicks) {
    std::vector<double> pulses;
    std::vector<Index> greens;
    for (int i = 0; i < 200; ++i) {
        step();
        pulses.push_back(c.pulse);
        greens.push_back(c.green);
        if (i == 100) {
            // After the swap at 96, ring 0 is the yellow one.
            EXPECT_EQ(c.colour_targets[0], yellow_colour);
        }
    }
    EXPECT_EQ(greens[94], 0u);
    EXPECT_EQ(greens[95], 1u);   // held reached 96
    EXPECT_EQ(greens[191], 0u);  // and 192
    EXPECT_EQ(pulses[72], 1.0);
    // The pulse reads `held` before it is raised, so step index 73 sees 73, and 73 % 12 is 1. The
    // colour is chosen after the raise, which is why it changes at index 95 while the pulse ends
    // at 96.
    EXPECT_EQ(pulses[73], 1.0 + 1.0 / 24);
    EXPECT_EQ(pulses[95], 1.0 + 11.0 / 24);
    EXPECT_EQ(pulses[96], 1.0);
}

TEST_F(Rings, FormationsTurnWithTheSteer) {
    ASSERT_TRUE(m.formations);
    // z = 30 is well outside the ellipse and at a right angle to the starting direction, so the
    // steering must turn.
    m.players[a].pos = {0, 0, 30};
    for (int i = 0; i < 10; ++i) step();
    const double x = c.steer.dir[0], z = c.steer.dir[2];
    EXPECT_NE(c.steer.dir, (Vec3{1, 0, 0}));
    const double l = std::sqrt(x * x + z * z);
    // The turn is written after the steer in the same step, so the values match exactly.
    EXPECT_EQ((*m.formations)[0].turn, (std::array<double, 2>{x / l, z / l}));
}

TEST_F(Rings, HeldIsReadSafely) {
    c.held = std::nan("");
    step();
    EXPECT_EQ(c.pulse, 1.0);
    c.held = 1e300;
    step();
    // The value saturates at 2147483647; divided by 96 that is 22369621, which is odd, so the
    // green ring is 1.
    EXPECT_EQ(c.green, static_cast<Index>((2147483647 / 96) % 2));
}

// Kind 4 on its own match, the Rammet moved by the test.
struct Targets : ::testing::Test {
    Match m = zvk_testing::challenge_match(4, 3);
    Challenge c{4};
    std::vector<Event> events;

    std::vector<Event> step() {
        events.clear();
        // Without `tick` the clock moves only when a miss adds its penalty.
        c.beaters(m, events);
        return events;
    }
    void flying(const Vec3& at) {
        // A fresh move replaces any earlier one, so each flight starts from a clean state.
        m.teams[0].rammet = rammet::Move{};
        m.teams[0].rammet->flying = true;
        m.rammets[0].pos = at;
    }
};

TEST_F(Targets, OffsetCircles) {
    c.count = 1;
    c.ticks = 30;
    step();
    const double a = 2.0 * 30 / 24;
    // The angle is 2.5 radians and the radius 2 for a count of 1; starting from zero, one step
    // covers a tenth of the way.
    EXPECT_EQ(c.offset, (Vec3{fmath::cos(a) * 2 * 0.1, 0, fmath::sin(a) * 2 * 0.1}));
}

TEST_F(Targets, HitsMissesAndTheTargetPoint) {
    m.rammets[0].pos = targets[3];
    step();
    EXPECT_EQ(c.nearest, 3u);
    // With no attempt counted the circle has radius 0, so the target point equals the table entry
    // exactly.
    EXPECT_EQ(m.rammet_target, targets[3]);

    // A flight that reaches target 0.
    flying({0, 100, 0});
    EXPECT_TRUE(step().empty());
    EXPECT_TRUE(c.was_flying);
    m.rammets[0].pos = targets[0];
    // The hit cancels the move, so the flight also ends in this step and is settled as a success
    // right after the hit.
    EXPECT_EQ(step(), (std::vector<Event>{Event::target_hit(0), Event::pass(0, 3)}));
    EXPECT_FALSE(m.teams[0].rammet);
    EXPECT_TRUE(c.hits[0]);
    EXPECT_NE(c.nearest, 0u);

    // A flight that ends on its own.
    flying({0, 100, 0});
    step();
    // The move disappears with nothing struck, which is settled as a wild throw.
    m.teams[0].rammet.reset();
    const std::int32_t ticks = c.ticks;
    EXPECT_EQ(step(), std::vector<Event>{Event::pass(1, 1)});
    EXPECT_EQ(c.ticks, ticks + 360);
    EXPECT_EQ(c.wild_throws, 1u);

    // A new summon replacing a flight settles it too.
    flying({0, 100, 0});
    step();
    // The move is still there but no longer flying, so this goes through the other settling
    // branch.
    m.teams[0].rammet->flying = false;
    EXPECT_EQ(step(), std::vector<Event>{Event::pass(2, 1)});
}

TEST_F(Targets, RammetsAllowedOnlyWhileATargetIsAhead) {
    const Index p = m.teams[0].chasers[0];
    m.teams[0].active = p;
    // With four targets already hit, only target 4 can be nearest or aimed at.
    c.hits = {true, true, true, true, false};
    const Vec3 q = targets[4];
    m.players[p].pos = {q[0] + 20, 0, q[2]};
    // Facing the target from 20 units away gives w = 20, under the limit of 40.
    m.players[p].fwd = {-1, 0, 0};
    step();
    EXPECT_EQ(c.aimed, 4u);
    EXPECT_TRUE(m.rammets_on);
    m.players[p].fwd = {1, 0, 0};  // w = 3 L = 60
    step();
    EXPECT_FALSE(c.aimed);
    EXPECT_FALSE(m.rammets_on);
    m.players[p].fwd = {-1, 0, 0};
    flying(add(q, c.offset));
    EXPECT_EQ(step()[0], Event::target_hit(4));
    for (int i = 0; i < 3; ++i) {
        // With each target hit there is nothing left to aim at, so both outputs stay off on later
        // steps too.
        step();
        EXPECT_FALSE(m.rammets_on);
        EXPECT_FALSE(m.rammet_target);
    }
}

// Each kind played by its pad script from the owner loop.
TEST(ChallengeRuns, PadScriptsPlayEveryKind) {
    for (std::int32_t kind = 1; kind <= 6; ++kind) {
        Match m = zvk_testing::challenge_match(kind, 7);
        Challenge c(kind);
        c.start(m);
        const auto events = zvk_testing::play_challenge(m, c, 10000);
        if (kind == 4) {
            // The player's rope keeps the far targets out of reach.
            EXPECT_TRUE(Event::slice_contains(events, Event::pass(0, 3))) << kind;
            EXPECT_EQ(c.phase, Phase::TimedOut);
        } else {
            EXPECT_EQ(c.phase, Phase::Done) << kind;
            // Nothing is pushed after Done, because a finished challenge returns empty lists.
            EXPECT_EQ(events.back(), Event::done()) << kind;
        }
        // The countdown gives team 0 neutral input: no attempt before play.
        std::size_t zero = 0;
        // `countdown(0)` marks the start of play, so whatever stands before it in the list belongs
        // to the countdown.
        while (events[zero] != Event::countdown(0)) {
            EXPECT_NE(events[zero].kind, Kind::Pass) << kind;
            ++zero;
        }
    }
}

}  // namespace
}  // namespace zvk_sim::challenge
