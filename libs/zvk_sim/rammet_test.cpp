// The Rammet's summon, strike, steering and hit on hand-built matches.
#include <gtest/gtest.h>

#include <cmath>

#include "testing/formotion_writer.hpp"
#include "zvk_sim/world.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::world;

// Each comparison adds 0 or 1. The whole log is scanned, so the count runs from the start of the
// match and not from the last call.
std::size_t count(const Match& m, EventKind kind) {
    std::size_t n = 0;
    for (const Event& e : m.events) n += e.kind == kind;
    return n;
}

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

TEST(Rammet, SummonOnAFreshMatchPrintsItsMove) {
    Match m(console::Console{}, 3);
    m.start_rammet(0, false);
    // The match is on the text itself, so a changed field order or number format ("10.0", "1.0")
    // fails here just as a wrong value does.
    EXPECT_NE(m.state_text().find(
                  "rammet: Some(Move { summoner: 4, tick: 0, flying: false, from: ([0.0, 10.0, -10.0], [0.0, 0.0, "
                  "0.0]), ramp: 1.0, since: 0, guided: 0, guided_total: 48, launch: ([0.0, 10.0, -10.0], [0.0, 0.0, "
                  "0.0]), human: false, ai_homing: true })"),
              std::string::npos);
    EXPECT_EQ(m.rammets[0].state, rammet::State::Summoned);
    // Slot 0 of the beaters is the summoner's. Mode 2 is one of the two modes in which
    // BeaterRestartByMode expects no running formation.
    EXPECT_EQ(m.teams[0].beater_modes[0], 2);
    ASSERT_EQ(count(m, EventKind::RammetSummon), 1u);
    // The summon event carries the team in a and the summoning player in b.
    EXPECT_EQ(m.events.back().a, 0u);
    EXPECT_EQ(m.events.back().b, 4u);
}

TEST(Rammet, NoBeatersNoSummon) {
    Match m(console::Console{}, 3);
    m.players[m.teams[1].beaters[0]].present = false;
    m.players[m.teams[1].beaters[1]].present = false;
    // Taken after both beaters are removed, so any difference found below comes from start_rammet
    // alone.
    const std::string before = m.state_text();
    const std::size_t events = m.events.size();
    m.start_rammet(1, false);
    EXPECT_EQ(m.state_text(), before);
    EXPECT_EQ(m.events.size(), events);

    // With one beater gone the other summons.
    m.players[m.teams[1].beaters[1]].present = true;
    m.start_rammet(1, true);
    // Slot 0 is still absent, so the choice falls to slot 1; the second argument of start_rammet
    // shows up as human.
    EXPECT_EQ(m.teams[1].rammet->summoner, m.teams[1].beaters[1]);
    EXPECT_TRUE(m.teams[1].rammet->human);
}

TEST(Rammet, SummonPeriodOfOneStrikesAtOnce) {
    console::Console c;
    // The period has to be set before the Match is built, because the Match is handed the console
    // in its constructor.
    ASSERT_TRUE(c.run("Rammet.SummonPeriod", "1"));
    Match m(c, 3);
    m.start_rammet(1, false);
    // With a period of 1 the first count already ends the wait, so this one call goes from
    // Summoned to Flying and passes no warning.
    m.run_rammet(1);
    EXPECT_EQ(m.rammets[1].state, rammet::State::Flying);
    EXPECT_TRUE(m.teams[1].rammet->flying);
    EXPECT_EQ(count(m, EventKind::RammetStrike), 1u);
    EXPECT_EQ(count(m, EventKind::RammetWarning), 0u);
    // Team 0 holds the ball: a guided strike at the holder.
    EXPECT_EQ(m.teams[1].rammet->guided, 48);
}

TEST(Rammet, WarningOnTheFourteenthCountAndAnUnguidedStrike) {
    Match m(console::Console{}, 3);
    m.start_rammet(0, false);
    // One call is one count. Stopping at 13 shows that the warning does not come early; the single
    // call after the loop makes the fourteenth.
    for (int n = 1; n <= 13; ++n) m.run_rammet(0);
    EXPECT_EQ(count(m, EventKind::RammetWarning), 0u);
    m.run_rammet(0);
    ASSERT_EQ(count(m, EventKind::RammetWarning), 1u);
    EXPECT_EQ(m.events.back().a, 4u);
    EXPECT_EQ(m.rammets[0].state, rammet::State::Summoned);
    // Ten more calls, 15 to 24, bring the total to 24, and by then the strike must have been
    // launched.
    for (int n = 15; n <= 24; ++n) m.run_rammet(0);
    // Team 0 itself holds the ball: no target, straight along the summoner's facing.
    EXPECT_EQ(m.rammets[0].state, rammet::State::Flying);
    const Player& s = m.players[4];
    const Vec3 v = add(s.vel, scale(s.fwd, 8));
    // Compared exactly, with no tolerance, so the launch must compute the velocity in this same
    // order: the facing times 8, added to the summoner's own velocity.
    EXPECT_EQ(m.rammets[0].vel, v);
    // An unguided strike has no guided ticks left to spend, while the total still reads 48.
    EXPECT_EQ(m.teams[0].rammet->guided, 0);
    EXPECT_EQ(m.teams[0].rammet->guided_total, 48);
}

TEST(Rammet, ChaseOnlyWhenTheOtherTeamHolds) {
    Match m(console::Console{}, 3);
    // The chase command is given to the active player, so the checks below look at this chaser's
    // cmd.
    m.teams[0].active = m.teams[0].chasers[0];
    m.start_rammet(0, false);
    m.run_rammet(0);  // team 0 holds: nobody to chase
    EXPECT_FALSE(m.players[m.teams[0].chasers[0]].cmd);
    // The three cases share one match and run from no command to a command. The order matters:
    // once a command is set, the two EXPECT_FALSE checks could no longer tell who gave it.
    m.holder.reset();  // a loose ball: still nobody
    m.run_rammet(0);
    EXPECT_FALSE(m.players[m.teams[0].chasers[0]].cmd);
    m.set_holder(m.teams[1].chasers[1]);
    m.run_rammet(0);
    // An assertion that stops the test, since cmd is dereferenced below.
    ASSERT_TRUE(m.players[m.teams[0].chasers[0]].cmd);
    const Player& i = m.players[m.teams[0].chasers[0]];
    EXPECT_EQ(i.cmd->to, rammet::pursue(i.pos, m.players[m.teams[1].chasers[1]].pos));
    // The command ends one tick ahead of the current one, so a lasting chase needs a new command
    // on each tick.
    EXPECT_EQ(i.cmd->end, m.tick + 1);
}

// Team 1's Rammet flies at team 0's holder, placed next to it.
Match flying_at_holder(bool in_challenge) {
    console::Console c;
    EXPECT_TRUE(c.run("Rammet.SummonPeriod", "1"));
    Match m(c, 3);
    // Set before the summon and the strike, so that both already see the challenge; the hit test
    // then expects 96 guided ticks in place of 48.
    if (in_challenge) m.challenge = 3;
    m.teams[0].active = m.holder;
    m.start_rammet(1, false);
    m.run_rammet(1);
    return m;
}

TEST(Rammet, HitOutsideAndInsideAChallenge) {
    for (const bool in_challenge : {false, true}) {
        Match m = flying_at_holder(in_challenge);
        EXPECT_EQ(m.teams[1].rammet->guided_total, in_challenge ? 96 : 48);
        // Copied by value before the hit, so the later checks name the same player whatever the
        // hit does to the holder.
        const Index j = *m.holder;
        // Put 0.1 from the holder and stopped, the Rammet is in contact on the very next
        // run_rammet. Without this the test would depend on how many ticks the flight takes.
        m.rammets[1].pos = add(m.players[j].pos, Vec3{0.1, 0, 0});
        m.rammets[1].vel = {0, 0, 0};
        m.run_rammet(1);
        ASSERT_EQ(count(m, EventKind::RammetHit), 1u) << in_challenge;
        EXPECT_EQ(m.events.back().a, 1u);
        EXPECT_EQ(m.events.back().b, j);
        // A hit ends the move completely: no Move is left, the Rammet is Idle and both beaters
        // return to mode 0. The hit is counted for the striking team, 1.
        EXPECT_FALSE(m.teams[1].rammet);
        EXPECT_EQ(m.rammets[1].state, rammet::State::Idle);
        EXPECT_EQ(m.teams[1].rammet_hits, 1);
        EXPECT_EQ(m.teams[1].beater_modes, (std::array<std::uint8_t, 2>{0, 0}));
        // The struck team records a hit only outside a challenge, though the event and the counter
        // above appear in both cases.
        EXPECT_EQ(m.teams[0].hit.has_value(), !in_challenge);
        if (!in_challenge) {
            // Read after the run, because the recorded velocity is the one the Rammet has once the
            // hit is done, not the zero set above.
            EXPECT_EQ(m.teams[0].hit->second, m.rammets[1].vel);
        }
    }
}

TEST(Rammet, SteerOneTickByHand) {
    const rammet::Rules rules = rammet::Rules::from_console(console::Console{});
    rammet::Move mv;
    mv.ramp = 1.0;
    rammet::Target t{{10, 10, 0}, {0, 0, 0}, 1.0, 10.9, false};
    const auto r = rammet::steer(mv, rules, {0, 10, 0}, {24, 0, 0}, t, {0, 0, 0}, true);
    // Spring (10, 0, 7.5) of force 6.25 capped to 5: (4, 0, 3); drag 0.06 x 3 on the first tick.
    EXPECT_NEAR(r.pos[0], 28 * 0.82 / 24, 1e-12);
    EXPECT_NEAR(r.pos[1], 10.0, 1e-12);
    EXPECT_NEAR(r.pos[2], 3 * 0.82 / 24, 1e-12);
    // 28 is the entry speed 24 plus 4 of the capped force, and 0.82 is 1 - 0.18 of drag. That
    // gives 22.96 units per second, and the position moves by a 24th of it, about 0.957.
    EXPECT_NEAR(r.vel[0], 28 * 0.82, 1e-10);
    EXPECT_EQ(mv.since, 1);
    // The target is 10 away in x, outside the 4 units where the lead factor decays, so ramp keeps
    // its value.
    EXPECT_EQ(mv.ramp, 1.0);

    // Within 4 units in x the lead factor decays; the step is capped at 50 units per second.
    rammet::Move fast;
    fast.ramp = 1.0;
    const auto c = rammet::steer(fast, rules, {8, 10, 0}, {500, 0, 0}, t, {0, 0, 0}, true);
    // The distance in x is 10 - 8 = 2, so one decay step applies: 1.0 x 0.9.
    EXPECT_NEAR(fast.ramp, 0.9, 1e-15);
    // 50 / 24 = 2.0833 units in one tick. Uncapped, 500 x 0.82 / 24 alone would be about 17.
    EXPECT_NEAR(len(sub(c.pos, {8, 10, 0})), 2.0833333333333335, 1e-12);
}

TEST(Rammet, SteerAtTheTargetStaysFinite) {
    const rammet::Rules rules = rammet::Rules::from_console(console::Console{});
    rammet::Move mv;  // ramp 0: no lateral lead
    rammet::Target t{{3, 10, 4}, {0, 0, 0}, 1.0, 10.9, false};
    // Position and target coincide and both velocities are zero, so any direction taken here has
    // length zero; dividing by that length would turn the result into NaN.
    const auto r = rammet::steer(mv, rules, {3, 10, 4}, {0, 0, 0}, t, {0, 0, 0}, true);
    EXPECT_TRUE(finite(r.pos));
    EXPECT_TRUE(finite(r.vel));
    EXPECT_EQ(r.pos, (Vec3{3, 10, 4}));

    // Guided: the first guided tick records the launch state and counts down.
    rammet::Move g;
    g.guided = g.guided_total = 48;
    const auto s = rammet::steer(g, rules, {0, 10, 0}, {1, 0, 0}, t, {0, 0, 0}, true);
    EXPECT_EQ(g.guided, 47);
    // The recorded launch position is the one before the step, not the returned one.
    EXPECT_EQ(g.launch.first, (Vec3{0, 10, 0}));
    EXPECT_TRUE(finite(s.pos));
    // The speed cap holds on guided ticks too; 1e-12 leaves room for rounding in the subtraction
    // and the length.
    EXPECT_LE(len(sub(s.pos, {0, 10, 0})), 2.0833333333333335 + 1e-12);
}

TEST(Rammet, AiInputSwitchesHoming) {
    rammet::Move mv;
    // mv keeps ai_homing from call to call, so the calls below form a sequence: the first turns it
    // off and the second must turn it on again.
    mv.ai_homing = true;
    rammet::Target t{{0, 10, 0}, {0, 0, 0}, 1.0, 10.9, false};
    // Far past the target in its attack direction: homing stops.
    auto s = rammet::ai_input(mv, {-10, 10, 0}, {24, 0, 0}, t);
    EXPECT_FALSE(s.homing);
    EXPECT_FALSE(mv.ai_homing);
    s = rammet::ai_input(mv, {10, 10, 3}, {24, 0, 0}, t);
    EXPECT_EQ(s.stick, (Vec3{1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)}));  // z +1 for d in (-5, 0]
    EXPECT_TRUE(s.homing);
    EXPECT_TRUE(mv.ai_homing);
    s = rammet::ai_input(mv, {0, 10, 0}, {0, 0, 0}, t);  // standing still: aim at the target itself
    // Aiming at the target itself from the target's own position leaves no direction, and the
    // stick must be zero rather than NaN.
    EXPECT_EQ(s.stick, (Vec3{0, 0, 0}));
}

TEST(Rammet, SmallGeometry) {
    // The result lies 2 units from the first point. From 20 away the step goes towards the other
    // point, from 3 away it goes back to 5, and with both points equal there is no direction and
    // no step.
    EXPECT_EQ(rammet::pursue({20, 0, 0}, {0, 0, 0}), (Vec3{18, 0, 0}));
    EXPECT_EQ(rammet::pursue({3, 0, 0}, {0, 0, 0}), (Vec3{5, 0, 0}));
    EXPECT_EQ(rammet::pursue({1, 2, 3}, {1, 2, 3}), (Vec3{1, 2, 3}));

    const auto b = rammet::bat({0, 0, 0}, {24, 0, 0}, {0, -1, 0});
    EXPECT_EQ(b.vel, (Vec3{0, 5, 0}));
    // The height 5 / 24 is one tick of the new velocity, so the returned position has already
    // moved.
    EXPECT_EQ(b.pos, (Vec3{5, 5.0 / 24, 0}));
    EXPECT_EQ(b.hitter_point, (Vec3{5, -0.8, 0}));
    EXPECT_EQ(rammet::bat({0, 0, 0}, {0, 0, 0}, {0.1, 0, 0.1}).vel, (Vec3{0, 5, 0}));  // too close: straight up

    // The dot products of the three pairs are 0, -3 and 0: only opposed vectors count as from the
    // front, not a zero vector or one at right angles.
    EXPECT_FALSE(rammet::from_front({0, 0, 0}, {0, 0, 0}));
    EXPECT_TRUE(rammet::from_front({1, 5, 0}, {-3, 0, 0.1}));
    EXPECT_FALSE(rammet::from_front({1, 0, 0}, {0, 0, 1}));
}

TEST(Rammet, BeaterReference) {
    Match m(console::Console{}, 3);
    EXPECT_EQ(m.beater_reference(0), m.teams[0].chasers[0]);  // no active player
    m.teams[0].active = m.teams[0].chasers[2];
    EXPECT_EQ(m.beater_reference(0), m.teams[0].chasers[2]);
    // An active keeper is passed over while a chaser is present; with the first chaser gone the
    // second is taken.
    m.teams[0].active = m.teams[0].keeper;
    m.players[m.teams[0].chasers[0]].present = false;
    EXPECT_EQ(m.beater_reference(0), m.teams[0].chasers[1]);
    // The presence flags stay cleared from here on, so the keeper is reached only as the active
    // player, and clearing active leaves nobody.
    for (Index c : m.teams[0].chasers) m.players[c].present = false;
    EXPECT_EQ(m.beater_reference(0), m.teams[0].keeper);
    m.teams[0].active.reset();
    EXPECT_FALSE(m.beater_reference(0));
}

TEST(Rammet, BeaterRestartByMode) {
    const formation::Db db(zvk_testing::sample_formotion_db());
    for (const std::uint8_t mode : {0, 1, 2, 3, 4, 5}) {
        // A new match for each mode, since a restart changes the runner and, in mode 4, the block
        // point.
        Match m(console::Console{}, 3);
        m.teams[0].beater_modes[1] = mode;
        // Known values, so that the block point check can tell a kept point from a replaced one.
        m.teams[0].block_point = {{1, 2, 3}, {4, 5, 6}};
        m.restart_beater(0, 1, db);
        const formation::Runner& r = m.teams[0].beater_runners[1];
        if (mode == 2 || mode == 3) {
            EXPECT_FALSE(r.slot.active) << int(mode);
            continue;
        }
        if (!r.slot.active) continue;  // no formation of that kind: nothing changed
        EXPECT_EQ(r.cap, 40.0);
        EXPECT_EQ(r.turn, (std::array<double, 2>{1.0, 0.0}));
        EXPECT_EQ(r.slot.a, mode <= 1 ? (Vec3{20, 10, 20}) : (Vec3{10, 5, 10})) << int(mode);
        // Mode 4 blocks for the reference: without an active player, the first chaser.
        const Vec3 block = mode == 4 ? m.players[m.teams[0].chasers[0]].pos : Vec3{1, 2, 3};
        // Only mode 4 replaces the first point; modes 0, 1 and 5 must leave (1, 2, 3) as set.
        EXPECT_EQ(m.teams[0].block_point.first, block) << int(mode);
    }
}

}  // namespace
