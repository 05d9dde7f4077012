/*
 * Plays seeded matches tick by tick and checks the events, holder, scores and formation lists they
 * leave. Most cases begin with tossed(); the others build a bare Match, and several overwrite its
 * flight, players or lists so that one rule shows after a step or a direct call. Events pile up in
 * the match, so a count covers everything since it was made. A step plays the current tick and
 * then advances it, so m.tick read afterwards is one past the tick just played.
 */
#include <gtest/gtest.h>

#include <vector>

#include "testing/formotion_writer.hpp"
#include "zvk_sim/world.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::world;

Match tossed(std::uint32_t seed) {
    Match m(console::Console{}, seed);
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.start_toss();
    return m;
}

// Keeps the checksum after each step, not just the last, so two runs compare equal only if they
// agree on every tick.
std::vector<std::uint64_t> run(std::uint32_t seed, int ticks) {
    Match m = tossed(seed);
    std::vector<std::uint64_t> out;
    for (int i = 0; i < ticks; ++i) {
        m.step();
        out.push_back(m.checksum());
    }
    return out;
}

std::size_t count(const Match& m, EventKind kind) {
    std::size_t n = 0;
    for (const Event& e : m.events) n += e.kind == kind;
    return n;
}

TEST(Tick, SeededRunsRepeatAndMove) {
    const auto a = run(99, 400), b = run(99, 400), c = run(100, 400);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    std::size_t changes = 0;
    for (std::size_t i = 1; i < a.size(); ++i) changes += a[i] != a[i - 1];
    EXPECT_EQ(changes, a.size() - 1);  // the tick counter alone changes the state
}

TEST(Tick, FormationsAndRammetsRunAfterTheToss) {
    Match m = tossed(5);
    const Vec3 chaser = m.players[m.teams[0].chasers[0]].pos;
    for (int i = 0; i < 30; ++i) m.step();
    ASSERT_TRUE(m.formations);
    EXPECT_EQ((*m.formations)[0].list, 0u);
    EXPECT_TRUE((*m.formations)[0].slots[0].formotion);
    EXPECT_FALSE((*m.formations)[0].slots[1].active);  // the active chaser's slot is released
    EXPECT_NE(m.players[m.teams[0].chasers[0]].pos, chaser);
    EXPECT_TRUE(m.rammets[0].runner.slot.formotion);
    EXPECT_NE(m.state_text().find("Some(Formotion { name: \"Free_"), std::string::npos);
}

TEST(Tick, ReadyRammetFollowsTheBallWhenItsActivePlayerIsAbsent) {
    // A challenge of kind 4 readies the Rammets at once.
    auto ready = [](bool absent_active) {
        Match m = tossed(5);
        m.challenge = 4;
        m.rammets_on = true;
        const Index chaser = m.teams[0].chasers[0];
        if (absent_active) {
            m.players[chaser].present = false;
            // The absent player is parked far below the pitch. If the Rammet followed it, the
            // frame would sit near y = -1000 and fail the -100 bound below.
            m.players[chaser].pos = {0, -1000, 0};
            m.teams[0].active = chaser;
        } else {
            m.teams[0].active.reset();
        }
        m.step();
        EXPECT_EQ(m.rammets[0].state, rammet::State::Ready);
        return m.rammets[0].runner.slot.frame;
    };
    const auto absent = ready(true), none = ready(false);
    ASSERT_TRUE(absent);
    EXPECT_EQ(*absent, *none);
    EXPECT_GT(absent->pos[0][1], -100.0);
}

TEST(Tick, OneKickOffWindowInItsTicks) {
    Match m = tossed(3);
    // 200 steps run far past the opening at 50 ticks, so a count of one also shows that the window
    // is not announced again.
    for (int i = 0; i < 200; ++i) m.step();
    ASSERT_EQ(count(m, EventKind::KickOffWindow), 1u);
    for (const Event& e : m.events) {
        if (e.kind == EventKind::KickOffWindow) {
            EXPECT_EQ(e.tick - m.kick_off->start, 50u);
        }
    }
    EXPECT_TRUE(m.kick_off->window);

    // A toss started later opens its window 50 ticks after its own start.
    Match late(console::Console{}, 3);
    // Seven steps without a toss bring the match to tick 7, so the window is due at 7 + 50 = 57,
    // which the next 80 steps cover.
    for (int i = 0; i < 7; ++i) late.step();
    late.start_toss();
    for (int i = 0; i < 80; ++i) late.step();
    ASSERT_EQ(count(late, EventKind::KickOffWindow), 1u);
    for (const Event& e : late.events) {
        if (e.kind == EventKind::KickOffWindow) {
            EXPECT_EQ(e.tick, 57u);
        }
    }
}

TEST(Tick, ShotScoresThenTheConcedingKeeperRestarts) {
    for (const Index scorer : {Index{0}, Index{1}}) {
        Match m = tossed(11);
        // Clears the toss and puts a shot in its place that starts at tick 0 and has end tick 5.
        // It resolves during the tick before its end, so the goal falls on tick 4.
        m.kick_off.reset();
        m.flight = Flight{false, flight::Shot{2, scorer}, m.tick, m.tick + 5, m.ball_pos, {90, 20, 0}};
        std::uint32_t goal_tick = 0;
        for (int i = 0; i < 60 && count(m, EventKind::Restart) == 0; ++i) {
            m.step();
            // Zero stands for no goal seen yet, which works because this goal falls later than
            // tick 0. The step has already moved the tick on, hence the - 1.
            if (count(m, EventKind::Goal) == 1 && goal_tick == 0) goal_tick = m.tick - 1;
        }
        ASSERT_EQ(count(m, EventKind::Goal), 1u);
        ASSERT_EQ(count(m, EventKind::Restart), 1u);
        EXPECT_EQ(goal_tick, 4u);
        const Index other = 1 - scorer;
        for (const Event& e : m.events) {
            if (e.kind == EventKind::Goal) {
                EXPECT_EQ(e.a, scorer);
                EXPECT_EQ(e.b, 2u);
            }
            if (e.kind == EventKind::Restart) {
                EXPECT_EQ(e.tick, goal_tick + 24);
                EXPECT_EQ(e.a, other);
            }
        }
        EXPECT_EQ(m.teams[scorer].score, 10);
        EXPECT_EQ(m.holder, m.teams[other].keeper);
        EXPECT_EQ(m.last_team, other);
        // The scorers line up at their own end of the restart, mode 2.
        const double x = m.players[m.teams[scorer].chasers[0]].pos[0];
        EXPECT_EQ(x, scorer == 0 ? -28.0 : 28.0);
        // The holding team's formations switch to the keeper lists.
        EXPECT_EQ((*m.formations)[other].next, 10u);
        EXPECT_EQ((*m.formations)[scorer].next, 11u);
    }
}

TEST(Tick, GoalPaysTheComboIntoThePowerBar) {
    Match m(console::Console{}, 1);
    m.teams[1].combo_chain = 9;
    const double before = m.power_bar.main[1];
    m.goal(1, 4);
    const double pay = 20 * m.teams[1].pass_increment * m.teams[1].combo_bar_multiplier;
    EXPECT_DOUBLE_EQ(m.power_bar.main[1] - before, pay);
    EXPECT_EQ(m.teams[1].combo_chain, 0);
    EXPECT_EQ(m.events.front().sub, 1u);
    ASSERT_TRUE(m.flight);
    // goal() was called directly at tick 0, so the flight to the restart has ticks 1 and 25,
    // matching the 24 ticks that the shot case measures between goal and restart.
    EXPECT_EQ(m.flight->start_tick, 1u);
    EXPECT_EQ(m.flight->end_tick, 25u);
}

TEST(Tick, FinishedMatchStandsStill) {
    Match m = tossed(8);
    m.step();
    m.finished = true;
    const auto sum = m.checksum();
    m.step();
    EXPECT_EQ(m.checksum(), sum);
    EXPECT_EQ(m.tick, 1u);
}

TEST(Tick, PassInFlightIsPickedUpOnlyByTheOtherTeam) {
    Match m(console::Console{}, 2);
    m.holder.reset();
    m.last_team = 0;
    m.tick = 20;
    const Vec3 ball{0, 30, 0};
    m.ball_pos = ball;
    m.flight = Flight{false, flight::Pass{m.teams[0].chasers[2]}, 10, 40, ball, {30, 30, 0}};
    const Index own = m.teams[0].chasers[0], opponent = m.teams[1].chasers[0];
    // Both chasers are half a unit from the ball, so distance can't decide between them; what
    // tells them apart is the team that last had it.
    m.players[own].pos = {0, 30, 0.5};
    m.players[opponent].pos = {0.5, 30, 0};
    m.pickup_armed.assign(m.players.size(), true);
    // Nothing in the way of the step's other phases: no formations.
    m.step();
    ASSERT_EQ(count(m, EventKind::Pickup), 1u);
    for (const Event& e : m.events) {
        if (e.kind != EventKind::Pickup) continue;
        EXPECT_EQ(e.sub, 6u);
        EXPECT_EQ(e.a, opponent);
    }
    // Half a unit away the take lasts one tick and ends in a catch.
    EXPECT_EQ(m.holder, opponent);
    EXPECT_EQ(m.events.back().kind, EventKind::Catch);
    // Standing inside the radius triggers once only.
    m.holder.reset();
    // The same pass again with the opponent right on the ball, but pickup_armed is not refilled.
    // The first pickup is still in the events, so a count of one means this step added none.
    m.last_team = 0;
    m.flight = Flight{false, flight::Pass{m.teams[0].chasers[2]}, 10, 40, m.ball_pos, {30, 30, 0}};
    m.players[opponent].pos = m.ball_pos;
    m.step();
    EXPECT_EQ(count(m, EventKind::Pickup), 1u);
}

TEST(Tick, HandOversSwitchTheFormationLists) {
    Match m = tossed(4);
    auto& f = *m.formations;
    // The current lists are set by hand and no step runs, so each next below comes from set_holder
    // alone.
    f[0].list = 3;
    f[1].list = 4;
    m.set_holder(m.teams[1].chasers[0]);  // the ball changes team
    EXPECT_EQ(f[1].next, 3u);             // attack table of 4
    EXPECT_EQ(f[0].next, 4u);             // defence table of 3
    f[1].list = 2;
    f[0].list = 5;
    m.set_holder(m.teams[1].chasers[1]);  // a completed pass
    EXPECT_EQ(f[1].next, 3u);             // list 2 keeps its next
    EXPECT_EQ(f[0].next, 8u);
    f[0].list = 25;
    m.set_holder(m.teams[0].chasers[1]);
    EXPECT_EQ(f[0].next, 18u);
}

}  // namespace
