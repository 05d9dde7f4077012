/*
 * Drives whole matches through step and checks what the team update leaves behind: commands,
 * calls, team state and the growing event list. Small builders put a match at the start of a
 * kick-off, or clear the kick-off and hand one player the ball, so a test can begin in the
 * situation it needs. Pad input and team fields are written before a step, and counts, positions
 * or event totals to compare with are copied before it too. Other tests call a single match method
 * with no step at all. Fixed seeds keep the draws repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "testing/formotion_writer.hpp"
#include "testing/match_console.hpp"
#include "testing/trail_builder.hpp"
#include "zvk_sim/walls.hpp"
#include "zvk_sim/world.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::world;

// Formations and spline are loaded before the toss starts. No step has run when the match is
// returned, so callers can still change teams, hits or inputs ahead of the first update.
Match tossed(std::uint32_t seed) {
    Match m(console::Console{}, seed);
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.use_spline(zvk_testing::trail_course());
    m.start_toss();
    return m;
}

// Needed before a position goes into a comparison: std::max(worst, x) keeps worst when x is NaN,
// so a broken position would slip past the depth check below.
bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

TEST(TeamUpdate, ComputerMatchPlaysToTheCatch) {
    Match m = tossed(7);
    // The oval wall is 225 wide and 85 deep; its depth is the distance beyond it.
    const walls::Wall oval = walls::Walls::pitch(225, 85).list.back();
    double worst = -1e9;
    // The limit turns a match that does not end into a failed assertion after the loop instead of
    // a hang.
    for (int i = 0; i < 40000 && !m.finished; ++i) {
        m.step();
        for (const Player& p : m.players) {
            ASSERT_TRUE(finite(p.pos) && finite(p.vel)) << "tick " << m.tick;
            if (p.role == Role::Chaser) worst = std::max(worst, walls::measure(oval, p.pos[0], p.pos[2]).depth);
        }
        ASSERT_TRUE(finite(m.ball_pos));
    }
    ASSERT_TRUE(m.finished);
    // worst is the greatest depth of a chaser over the whole match, so anything under half a unit
    // beyond the oval is tolerated. Other roles are not measured.
    EXPECT_LT(worst, 0.5);
    std::set<int> kinds;
    bool caught = false;
    for (const Event& e : m.events) {
        kinds.insert(static_cast<int>(e.kind));
        // The value looked for sits in the low byte of a: 258 % 256 is 2 and counts, while 256
        // leaves 0 and does not.
        caught = caught || (e.kind == EventKind::SeekerRace && e.a % 256 == 2);
    }
    EXPECT_TRUE(caught);
    // The numbers are the underlying values of EventKind, so inserting or reordering enumerators
    // changes what is checked here.
    for (int k : {0, 1, 2, 3, 4, 6, 11, 12, 13, 14}) EXPECT_TRUE(kinds.count(k)) << "event kind " << k;
}

// update_team clears the call, then returns before its timers when nobody of the team is present.
// That is why dodge_cool stays at 5; a normal update would have lowered it to 4.
TEST(TeamUpdate, TeamWithoutPresentPlayersOnlyClearsItsCall) {
    Match m = tossed(3);
    for (Player& p : m.players)
        if (p.team == 1) p.present = false;
    m.teams[1].call = handling::Call{};
    m.teams[1].tackle.dodge_cool = 5;
    m.step();
    EXPECT_FALSE(m.teams[1].call);
    EXPECT_EQ(m.teams[1].tackle.dodge_cool, 5);
}

// The victim is knocked down and the Rammet turned round whoever has the ball. Penalty, loose
// flight and KnockLoose belong to the branch for a victim who holds it, so none of them may show
// up here.
TEST(TeamUpdate, RammetHitOnAPlayerWithoutTheBall) {
    Match m = tossed(3);
    const Index v = m.teams[0].chasers[2];
    m.teams[0].hit = std::pair{v, Vec3{3, 0, 0}};
    m.rammets[1].vel = {24, 0, 0};
    const auto bar = m.power_bar;
    const auto events = m.events.size();
    const auto fl = m.flight;
    m.step();
    EXPECT_FALSE(m.teams[0].hit);
    // The hit is handled at tick 0 and knocks for 48 ticks; the command that carries the victim
    // ends on the same tick.
    EXPECT_EQ(m.players[v].knocked, 48u);
    ASSERT_TRUE(m.players[v].cmd);
    EXPECT_EQ(m.players[v].cmd->end, 48u);
    EXPECT_LT(m.rammets[1].vel[0], 0);  // bounced back
    EXPECT_EQ(m.power_bar, bar);
    EXPECT_EQ(m.flight, fl);
    // Starts at the old size, so events from before the step are not looked at.
    for (std::size_t i = events; i < m.events.size(); ++i) EXPECT_NE(m.events[i].kind, EventKind::KnockLoose);
}

// Who wins the kick when team 0 pushes at tick e of the kick-off.
std::optional<Index> kick_after_push(std::uint32_t e, bool other_human) {
    Match m = tossed(11);
    m.teams[0].human = true;
    m.teams[1].human = other_human;
    // Taken before the first step, so later movement of the active player does not change the
    // direction pushed.
    const Vec3 fwd = m.players[*m.teams[0].active].fwd;
    for (std::uint32_t i = 0; i <= e && !m.kick_off->kick; ++i) {
        // Input stays in the team until it is overwritten. Clearing it each tick makes the push
        // last for a single tick, the last one of the loop.
        m.teams[0].input = human::Input{};
        if (i == e) {
            m.teams[0].input.action_pressed = true;
            // A zero fwd gives no direction to push in, so the x axis stands in. The kick is still
            // decided then, because with action pressed kick_off_step decides whichever way the
            // stick points.
            m.teams[0].input.stick = len(fwd) > 0 ? fwd : Vec3{1, 0, 0};
        }
        m.step();
    }
    return m.kick_off ? m.kick_off->kick : std::nullopt;
}

// Covers both edges of the window. At 49 the push is too early and gives the kick to team 1, 50
// and 59 win it, and at 60 the pusher wins because the other team is human too; against a computer
// it would go to the opponent.
TEST(TeamUpdate, KickOffPushWindow) {
    EXPECT_EQ(kick_after_push(49, true), 1u);
    EXPECT_EQ(kick_after_push(50, false), 0u);
    EXPECT_EQ(kick_after_push(59, false), 0u);
    EXPECT_EQ(kick_after_push(60, true), 0u);
}

TEST(TeamUpdate, ComputerClaimsTheKickAtSixty) {
    Match m = tossed(11);
    // Sixty steps cover ticks 0 to 59 of the kick-off, so the claim at 60 falls into the step
    // after the loop.
    for (int i = 0; i < 60; ++i) m.step();
    EXPECT_FALSE(m.kick_off->kick);
    m.step();
    ASSERT_TRUE(m.kick_off->kick);
    std::size_t engaged = 0;
    // The comparison adds 0 or 1. One event is expected although both teams engage, since the
    // losing team sends none.
    for (const Event& e : m.events) engaged += e.kind == EventKind::KickOffEngaged;
    EXPECT_EQ(engaged, 1u);
}

TEST(PlayerCalls, OffBallActiveReturnsAKnockedReceiver) {
    Match m = tossed(3);
    const Index r = m.teams[1].chasers[0];
    // knocked holds the tick at which the knock ends, so 1000 keeps the receiver down at the tick
    // 0 of this call.
    m.players[r].knocked = 1000;
    m.flight = Flight{false, flight::Pass{r}, 0, 10, {}, {}};
    EXPECT_EQ(m.off_ball_active(1), r);
}

TEST(PlayerCalls, ChaseCallGain) {
    Match m = tossed(3);
    const Index p = m.teams[0].chasers[0];
    // Half a unit from the player the call has full gain. The second position, 10 to the side and
    // at height -100, must bring it to exactly 0.
    m.ball_pos = add(m.players[p].pos, Vec3{0.5, 0, 0});
    EXPECT_EQ(m.chase_call(p, {}).gain, 1.0);
    m.ball_pos = {m.players[p].pos[0] + 10, -100, m.players[p].pos[2]};
    EXPECT_EQ(m.chase_call(p, {}).gain, 0.0);
}

TEST(PlayerCalls, ThrowWithoutReceiverFliesToTheThrower) {
    Match m = tossed(3);
    const Index h = m.teams[0].chasers[0];
    m.holder = h;
    m.teams[0].receiver.reset();
    m.teams[0].target = m.players[h].pos;
    // Cleared first, so that a command found after the throw could only have been given by the
    // throw itself.
    for (Player& p : m.players) p.cmd.reset();
    m.throw_after(0, h, false, false, 0.0);
    ASSERT_TRUE(m.flight);
    EXPECT_EQ(std::get<flight::Pass>(m.flight->kind).receiver, h);
    EXPECT_FALSE(m.holder);
    for (const Player& p : m.players) EXPECT_FALSE(p.cmd);
}

TEST(PlayerCalls, GuardWithoutKeeperSpeedSettlesAtOnce) {
    Match m = tossed(3);
    m.last_team = 1;
    m.teams[0].keeper_speed = 0;
    m.teams[0].settle = keeper::Settle{7, 7, 0};
    const auto [point, n] = m.guard(0, m.teams[0].keeper);
    EXPECT_TRUE(finite(point));
    EXPECT_EQ(n, 3);
    // Compares the two fields with each other, not with a number, so the test does not fix which
    // spot the keeper chooses.
    EXPECT_EQ(m.teams[0].settle.settled, m.teams[0].settle.chosen);
}

TEST(PlayerCalls, KeeperEntersPassWithOneDraw) {
    Match m = tossed(3);
    const Index k = m.teams[0].keeper;
    // A copy of the generator, advanced by hand once and compared with the match's own. One draw
    // more or less in enter_pass would shift every later draw of a seeded match.
    rng::Rand r = m.rand;
    const CarrierState s = m.enter_pass(0, k);
    r.next();
    EXPECT_EQ(m.rand, r);
    EXPECT_TRUE(std::holds_alternative<carrier::Pass>(s));
}

// Ticks of a computer carrier until the ball leaves him, or -1.
int ticks_to_throw(Match& m, Index h, int limit) {
    // With a kick-off still pending and no last team, update_team would run the kick-off step
    // instead of the computer carrier.
    m.kick_off.reset();
    m.set_holder(h);
    for (int i = 0; i < limit; ++i) {
        m.step();
        // Counts from 1: a ball gone after the first step gives 1.
        if (m.holder != h) return i + 1;
    }
    return -1;
}

TEST(Carrier, KeeperAtSideTargetZeroPassesAtTwentyFive) {
    Match m = tossed(3);
    m.keeper_side = 0;
    const Index k = m.teams[0].keeper;
    const int n = ticks_to_throw(m, k, 80);
    // Also catches the -1 of a keeper who keeps the ball for all 80 ticks. Together the bounds
    // accept ticks 26 to 54.
    EXPECT_GT(n, 25);
    EXPECT_LT(n, 25 + 30);
}

TEST(Carrier, PassStateAboveTwentyFourClearsWithoutThrow) {
    Match m = tossed(3);
    m.kick_off.reset();
    const Index h = m.teams[1].chasers[0];
    m.set_holder(h);
    // The timer starts beyond 24, the last tick at which a wind-up throws, so the state has to run
    // out with the ball still in hand.
    m.teams[1].state = carrier::Pass{27, {1, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        m.step();
        // The holder test keeps the state from being read once the ball is gone; losing it is
        // reported after the loop.
        if (i < 3 && m.holder == h) {
            EXPECT_TRUE(std::holds_alternative<carrier::Pass>(*m.teams[1].state));
        }
    }
    EXPECT_EQ(m.holder, h);
    // Having no state, another state or a newly entered Pass with a low timer are all accepted;
    // what is ruled out is the old timer running on past 31. The && order matters, as an empty
    // state must not be dereferenced.
    EXPECT_FALSE(m.teams[1].state && std::holds_alternative<carrier::Pass>(*m.teams[1].state) &&
                 std::get<carrier::Pass>(*m.teams[1].state).timer > 31);
}

}  // namespace

namespace {

using namespace zvk_sim;
using namespace zvk_sim::world;

// A match in play with team 0 human and player h of team 0 holding the ball.
Match human_carrier(Vec3 at) {
    Match m(console::Console{}, 5);
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.kick_off.reset();
    m.teams[0].human = true;
    const Index h = m.teams[0].chasers[0];
    m.players[h].pos = at;
    m.set_holder(h);
    return m;
}

// Null when team 0 has no human state, is not attacking, or is attacking without a throw. The
// pointer leads into the match, so fetch it again after each step rather than keep it.
const human::Throw* throw_of(const Match& m) {
    if (!m.teams[0].human_state) return nullptr;
    const auto* a = std::get_if<human::Attack>(&*m.teams[0].human_state);
    return a ? std::get_if<human::Throw>(&a->sub) : nullptr;
}

TEST(HumanTeam, ThrowStarts) {
    // Second stick with action: a throw that is not a shot, even in the zone.
    Match m = human_carrier({-130, 10, 0});
    m.teams[0].input.stick2 = {1, 0, 0};
    m.teams[0].input.action_pressed = true;
    m.step();
    ASSERT_TRUE(throw_of(m));
    EXPECT_FALSE(throw_of(m)->began_as_shot);

    // Shoot held alone inside the zone: a shot throw.
    Match s = human_carrier({-130, 10, 0});
    s.teams[0].input.shoot_held = true;
    s.step();
    ASSERT_TRUE(throw_of(s));
    EXPECT_TRUE(throw_of(s)->began_as_shot);

    // Outside the zone shoot starts nothing.
    Match f = human_carrier({0, 10, 0});
    f.teams[0].input.shoot_held = true;
    f.step();
    EXPECT_FALSE(throw_of(f));
}

TEST(HumanTeam, SpecialWhileCarryingLeavesCarry) {
    Match m = human_carrier({0, 10, 0});
    m.teams[0].input.special = true;
    m.step();
    ASSERT_TRUE(m.teams[0].human_state);
    // std::get throws when the team is in another state, which gtest reports as a failure of this
    // test.
    const auto& a = std::get<human::Attack>(*m.teams[0].human_state);
    EXPECT_TRUE(std::holds_alternative<human::Carry>(a.sub));
}

TEST(HumanTeam, DodgesDoNothingDuringAThrow) {
    Match m = human_carrier({0, 10, 0});
    m.power_bar.pots[0][0] = 0;
    m.teams[0].input.stick2 = {1, 0, 0};
    m.teams[0].input.action_pressed = true;
    m.step();
    ASSERT_TRUE(throw_of(m));
    // The first step has started the throw. Now the second stick is let go, action stays held and
    // dodge is pressed, so the dodge meets a throw in progress.
    m.teams[0].input = human::Input{};
    m.teams[0].input.action_held = true;
    m.teams[0].input.dodge_pressed = true;
    const auto before = m.events.size();
    m.step();
    for (std::size_t k = before; k < m.events.size(); ++k) EXPECT_NE(m.events[k].kind, EventKind::DodgeStart);
}

TEST(HumanTeam, ChallengeDefenderSummonsWithBoostAlone) {
    Match m(console::Console{}, 5);
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.kick_off.reset();
    m.challenge = 4;
    m.teams[0].human = true;
    m.set_holder(m.teams[1].chasers[0]);
    m.teams[0].tackle.recharge = 100;  // blocks every summon outside a challenge
    m.teams[0].input.boost_pressed = true;
    m.step();
    std::size_t summons = 0;
    for (const Event& e : m.events) summons += e.kind == EventKind::RammetSummon;
    EXPECT_EQ(summons, 1u);
    ASSERT_TRUE(m.teams[0].human_state);
    EXPECT_EQ(std::get<human::Defend>(*m.teams[0].human_state).sub, human::DefendSub::Summon);
}

}  // namespace

namespace {

using namespace zvk_sim;
using namespace zvk_sim::world;

TEST(TeamUpdate, WeightsScriptBringsEveryDefence) {
    // Run for both sides: the dodge chance is a team entry.
    Match m(zvk_testing::match_console(true), 7);
    // Checked before play, so a script that did not load shows up here and not as a missing event
    // kind after a whole match.
    for (const Team& t : m.teams) EXPECT_EQ(t.evade_probs.dodge, 1.0);
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.use_spline(zvk_testing::trail_course());
    m.start_toss();
    for (int i = 0; i < 40000 && !m.finished; ++i) m.step();
    std::set<int> kinds;
    for (const Event& e : m.events) kinds.insert(static_cast<int>(e.kind));
    // The set does not record which side sent an event, so one team showing a defence is enough
    // for its kind.
    for (int k : {17, 19, 21, 23}) EXPECT_TRUE(kinds.count(k)) << "event kind " << k;
}

}  // namespace

namespace {

using namespace zvk_sim;
using namespace zvk_sim::world;

// A match in play (no kick-off) with the formations and `h` holding the ball.
Match holding(Index h) {
    // Callers need h before this match exists, so they read it from a probe match with the same
    // console and seed. Keep the two alike, or the index may name another player.
    Match m(console::Console{}, 9);
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.kick_off.reset();
    m.set_holder(h);
    return m;
}

// update_team returns early for a team with nobody present, so its players neither press nor
// tackle and its plan is left as it stands.
void leave_pitch(Match& m, Index team) {
    for (Player& p : m.players)
        if (p.team == team) p.present = false;
}

// The team must have an active player. A zero fwd gives the x axis, as unit needs a length to
// divide by.
Vec3 forward_of(const Match& m, Index team) {
    const Vec3& f = m.players[*m.teams[team].active].fwd;
    return len(f) > 0 ? unit(f) : Vec3{1, 0, 0};
}

// Both teams human, so that nobody claims the kick at 60: team 0 holds its
// stick forward over ticks [from, to), and pushes it forward again at `again`.
TEST(TeamUpdate, KickOffHeldStickPushesOnce) {
    struct Case {
        std::uint32_t from, to, again;
        // Empty when nobody has won the kick within the 90 ticks played.
        std::optional<Index> kick;
    };
    // Lies beyond the last tick played, so the second push does not happen.
    constexpr std::uint32_t never = 1000;
    // A push counts when the stick goes from not forward to forward at 45 or later. Held from 40,
    // it is noted too early to decide and is an old push from then on. Released at 70 it is
    // forgotten, so 72 is new, and past 60 it wins against a human.
    const Case cases[] = {
        {40, 90, never, std::nullopt},  // held through the window: no push
        {40, 70, 72, 0u},               // released, then pushed at 72
        {47, 90, never, 1u},            // first forward inside the window, before 50
        {52, 90, never, 0u},
    };
    for (const Case& c : cases) {
        Match m = tossed(11);
        m.teams[0].human = m.teams[1].human = true;
        for (std::uint32_t e = 0; e < 90 && !m.kick_off->kick; ++e) {
            m.teams[0].input = human::Input{};
            if ((e >= c.from && e < c.to) || e == c.again) m.teams[0].input.stick = forward_of(m, 0);
            m.step();
        }
        EXPECT_EQ(m.kick_off->kick, c.kick) << "held from " << c.from;
    }
}

// The team that loses the kick sends no event; its active player gets the
// run to the toss and one queued command after it.
TEST(TeamUpdate, KickOffLoserGetsTwoCommands) {
    // Early, team 0 pushes at 49 and hands the kick to team 1. Otherwise both teams are computers
    // and team 0 claims at 60, before team 1 has its update.
    for (const bool early : {false, true}) {
        Match m = tossed(11);
        m.teams[0].human = early;
        const std::uint32_t e = early ? 49 : 60;
        for (std::uint32_t i = 0; i < e; ++i) m.step();
        ASSERT_FALSE(m.kick_off->kick);
        if (early) {
            m.teams[0].input.action_pressed = true;
            m.teams[0].input.stick = forward_of(m, 0);
        }
        const Index winner = early ? 1 : 0, loser = 1 - winner;
        const Index a = *m.teams[loser].active;
        // Read before the step, because the loser's run is aimed at where the winner stands during
        // it, 2 units up.
        const Vec3 P = add(m.players[*m.teams[winner].active].pos, Vec3{0, 2, 0});
        const std::uint32_t toss = m.kick_off->toss, now = m.tick;
        m.step();
        ASSERT_EQ(m.kick_off->kick, winner);
        // Both teams engage within the one step: the loser takes its commands as soon as the kick
        // is decided.
        EXPECT_TRUE(m.kick_off->engaged[loser]);
        std::size_t engaged = 0;
        for (const Event& ev : m.events)
            if (ev.kind == EventKind::KickOffEngaged) {
                ++engaged;
                EXPECT_EQ(ev.a, winner);
            }
        EXPECT_EQ(engaged, 1u);

        const Player& p = m.players[a];
        ASSERT_TRUE(p.cmd);
        ASSERT_EQ(p.queue.size(), 1u);
        const double s = m.attack_sign(loser), f = m.pitch.floor(Vec3{0, 0, 0});
        if (early) {
            EXPECT_EQ(p.cmd->to, P);
            EXPECT_EQ(p.cmd->end, toss);
            EXPECT_EQ(p.queue[0].to, (Vec3{P[0], f, P[2] + 1}));
            EXPECT_EQ(p.queue[0].start, toss);
            EXPECT_EQ(p.queue[0].end, toss + 12);
        } else {
            // With a toss at tick 70 and now at 60 this is max(77, 80) = 80, so the run takes at
            // least 20 ticks.
            const std::uint32_t t1 = std::max(toss + 7, now + 20);
            EXPECT_EQ(p.cmd->to, (Vec3{0, f - 2, 0}));
            EXPECT_EQ(p.cmd->to_vel, (Vec3{8 * s, 0, 0}));
            EXPECT_EQ(p.cmd->end, t1);
            EXPECT_EQ(p.queue[0].to, (Vec3{3 * s, f, 1}));
            EXPECT_EQ(p.queue[0].start, t1);
            EXPECT_EQ(p.queue[0].end, t1 + 12);
        }
    }
}

// Team 0's carrier stands still (a human with an idle pad); the computer
// defenders press a slow chaser but never the keeper.
TEST(TeamUpdate, DefenderNeverPressesTheKeeper) {
    // The chaser case shows that this setup does raise the press count, without which the zero for
    // the keeper would prove nothing.
    for (const bool keeper : {true, false}) {
        Match probe(console::Console{}, 9);
        const Index h = keeper ? probe.teams[0].keeper : probe.teams[0].chasers[1];
        Match m = holding(h);
        m.teams[0].human = true;
        std::int32_t most = 0;
        for (int i = 0; i < 30 && m.holder == h; ++i) {
            m.step();
            // The count can fall back to 0 within the run, so its peak is kept.
            most = std::max(most, m.teams[1].press);
        }
        if (keeper) EXPECT_EQ(most, 0);
        else EXPECT_GT(most, 0);
    }
}

TEST(TeamUpdate, RunBackNeedsPursuitRules) {
    for (const bool pursuit : {false, true}) {
        Match probe(console::Console{}, 9);
        const Index h = probe.teams[0].chasers[1];
        Match m = holding(h);
        m.teams[0].human = true;
        // At a pitch scale of 1 the carrier is 10 from the centre of team 1's end at -150, far
        // under the 1.2 * 84 = 100.8 at which defence_plan starts the run back.
        m.players[h].pos = {-140, m.players[h].pos[1], 0};  // just behind team 1's hoops
        m.pursuit_rules = pursuit;
        m.step();
        EXPECT_EQ(m.teams[1].keeper_run.has_value(), pursuit);
    }
}

// Team 1 holds the ball while team 0's Rammet move runs.
TEST(TeamUpdate, BeaterStepWithoutBeaters) {
    for (const bool present : {true, false}) {
        Match probe(console::Console{}, 9);
        Match m = holding(probe.teams[1].chasers[1]);
        m.teams[0].rammet = rammet::Move{};
        // Mode 2 with a running move makes defence_plan keep the Rammet; without an entry it would
        // roll a mode, and another mode cancels the move.
        m.teams[0].defence = std::pair{2u, 0};
        m.teams[1].block_count = 120;
        for (Index b : m.teams[1].beaters) m.players[b].present = present;
        const auto modes = m.teams[1].beater_modes;
        m.step();
        if (present) {
            // Each present beater adds one per tick, so two of them take 120 to 122. Absent ones
            // are skipped before the count.
            EXPECT_EQ(m.teams[1].block_count, 122);
        } else {
            EXPECT_EQ(m.teams[1].block_count, 120);
            EXPECT_EQ(m.teams[1].beater_modes, modes);
            for (const Event& e : m.events) EXPECT_NE(e.kind, EventKind::BatAway);
        }
    }
}

TEST(PlayerCalls, ApproachOfKindTwoClaimsWithoutACall) {
    Match probe(console::Console{}, 9);
    const Index a = probe.teams[0].chasers[1], p = probe.teams[1].chasers[0];
    Match m = holding(a);
    // Puts the whole selection on the third entry, so the kind is 2 at each call.
    m.approach_table.select = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        // Cleared each time, so that a call found afterwards would come from approach_tick.
        // Returning true without one makes chase end its tick with no handling.
        m.teams[1].call.reset();
        EXPECT_TRUE(m.approach_tick(1, p, a));
        EXPECT_EQ(m.teams[1].approach.kind, 2u);
        EXPECT_FALSE(m.teams[1].call);
        EXPECT_FALSE(m.approach_poses[p].set);
    }
}

// Ticks until team 0's computer carrier, winding up from `Pass` 1 with
// team 1 off the pitch, releases the ball.
int throw_tick(std::int32_t wind_up_base) {
    Match probe(console::Console{}, 9);
    const Index h = probe.teams[0].chasers[1];
    Match m = holding(h);
    leave_pitch(m, 1);
    m.teams[0].ai.wind_up_base = wind_up_base;
    m.teams[0].ai.prob_throw = 1;
    m.teams[0].state = carrier::Pass{1, {-1, 0, 0}};
    for (int i = 1; i <= 40; ++i) {
        m.step();
        // Negative when the ball went without a Release as the last event, so a lost ball cannot
        // pass for a throw on the same tick.
        if (m.holder != h) return m.events.back().kind == EventKind::Release ? i : -i;
    }
    return 0;
}

TEST(Carrier, WindUpBaseSetsTheThrowTick) {
    // A sure early throw comes on the first tick above the base; a base of
    // 24 or more leaves only the throw at 24.
    const std::pair<std::int32_t, int> cases[] = {{0, 1}, {10, 11}, {23, 24}, {24, 24}, {100, 24}};
    for (const auto& [base, tick] : cases) EXPECT_EQ(throw_tick(base), tick) << "wind_up_base " << base;
}

TEST(Carrier, RammetWeaveStick) {
    Match probe(console::Console{}, 9);
    const Index h = probe.teams[0].chasers[1];
    Match m = holding(h);
    leave_pitch(m, 1);
    // Team 1 is off the pitch, so its defence_plan does not run and cannot cancel this move. Team
    // 0's beaters count at most 2 a tick, 34 over the 17 steps, short of the 97 needed to bat the
    // Rammet away.
    m.teams[1].rammet = rammet::Move{};
    for (int i = 0; i < 3; ++i) {
        m.step();
        ASSERT_EQ(m.holder, h);
        ASSERT_TRUE(m.teams[0].call);
        EXPECT_EQ(m.teams[0].call->stick, (Vec3{0, 0, 0}));
        EXPECT_EQ(m.teams[0].state, CarrierState{carrier::RammetWeave{0}});
    }
    m.teams[1].rammet->flying = true;
    // The count rises by 2 a step once the Rammet flies. Counts 0 to 24 run straight at -x, and 26
    // is the first with a sideways part.
    for (std::int32_t n = 0; n <= 26; n += 2) {
        m.step();
        ASSERT_EQ(m.holder, h);
        EXPECT_EQ(m.teams[0].state, CarrierState{carrier::RammetWeave{n + 2}});
        const Vec3 stick = m.teams[0].call->stick;
        if (n < 25) EXPECT_EQ(stick, (Vec3{-1, 0, 0})) << "count " << n;
        else EXPECT_NE(stick[2], 0.0) << "count " << n;
    }
}

// A human pass charged for eight ticks and let go: it leaves only towards
// a receiver other than the thrower.
TEST(HumanTeam, PassReleaseNeedsAnotherReceiver) {
    enum class To { Nobody, Thrower, Mate };
    for (const To to : {To::Nobody, To::Thrower, To::Mate}) {
        Match m = human_carrier({0, 10, 0});
        leave_pitch(m, 1);
        const Index h = *m.holder;
        m.teams[0].input.stick2 = {-1, 0, 0};
        m.teams[0].input.action_pressed = true;
        for (int i = 0; i < 8; ++i) {
            m.step();
            // A press lasts one tick; the second stick, left as it is, keeps the throw charging
            // over the other seven.
            m.teams[0].input.action_pressed = false;
        }
        ASSERT_TRUE(throw_of(m));
        ASSERT_FALSE(throw_of(m)->done);
        // Letting go of everything is the release. The receiver is set after the charging steps,
        // so they cannot replace the one under test.
        m.teams[0].input = human::Input{};
        if (to == To::Nobody) m.teams[0].receiver.reset();
        if (to == To::Thrower) m.teams[0].receiver = h;
        if (to == To::Mate) m.teams[0].receiver = m.teams[0].chasers[2];
        const std::size_t before = m.events.size();
        m.step();
        // The throw ends in all three cases; what differs is whether the ball leaves with it.
        ASSERT_TRUE(throw_of(m) && throw_of(m)->done);
        bool released = false;
        for (std::size_t k = before; k < m.events.size(); ++k) released |= m.events[k].kind == EventKind::Release;
        EXPECT_EQ(released, to == To::Mate);
        EXPECT_EQ(m.holder == h, to != To::Mate);
    }
}

// The second stick aimed straight at the opposing hoops: a shot only
// inside the shooting zone (radius 84 around x = -150 for team 0).
TEST(HumanTeam, ConeTestOnlyInsideTheZone) {
    // Measured from -150, x = -70 is 80 away and inside the radius of 84, while -60 is 90 away and
    // outside.
    for (const double x : {-70.0, -60.0}) {
        Match m = human_carrier({x, 10, 0});
        leave_pitch(m, 1);
        m.teams[0].input.stick2 = {-1, 0, 0};
        m.step();
        ASSERT_TRUE(throw_of(m));
        const bool inside = x == -70.0;
        EXPECT_EQ(throw_of(m)->shot, inside) << "x " << x;
        EXPECT_EQ(m.aim_hoop.has_value(), inside) << "x " << x;
    }
}

}  // namespace
