#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "testing/formotion_writer.hpp"
#include "testing/trail_builder.hpp"
#include "zvk_sim/world.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::world;

Match tossed(std::uint32_t seed) {
    Match m(console::Console{}, seed);
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.use_spline(zvk_testing::trail_course());
    m.start_toss();
    return m;
}

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

TEST(TeamUpdate, ComputerMatchPlaysToTheCatch) {
    Match m = tossed(7);
    double worst = 0;
    for (int i = 0; i < 40000 && !m.finished; ++i) {
        m.step();
        for (const Player& p : m.players) {
            ASSERT_TRUE(finite(p.pos) && finite(p.vel)) << "tick " << m.tick;
            if (p.role != Role::Chaser) continue;
            const double ex = p.pos[0] / 225, ez = p.pos[2] / 85;
            worst = std::max(worst, std::sqrt(ex * ex + ez * ez) - 1);
        }
        ASSERT_TRUE(finite(m.ball_pos));
    }
    ASSERT_TRUE(m.finished);
    EXPECT_LT(worst * 85, 0.5);
    std::set<int> kinds;
    bool caught = false;
    for (const Event& e : m.events) {
        kinds.insert(static_cast<int>(e.kind));
        caught = caught || (e.kind == EventKind::SeekerRace && e.a % 256 == 2);
    }
    EXPECT_TRUE(caught);
    for (int k : {0, 1, 2, 3, 4, 6, 11, 12, 13, 14}) EXPECT_TRUE(kinds.count(k)) << "event kind " << k;
}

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
    EXPECT_EQ(m.players[v].knocked, 48u);
    ASSERT_TRUE(m.players[v].cmd);
    EXPECT_EQ(m.players[v].cmd->end, 48u);
    EXPECT_LT(m.rammets[1].vel[0], 0);  // bounced back
    EXPECT_EQ(m.power_bar, bar);
    EXPECT_EQ(m.flight, fl);
    for (std::size_t i = events; i < m.events.size(); ++i) EXPECT_NE(m.events[i].kind, EventKind::KnockLoose);
}

// Who wins the kick when team 0 pushes at tick e of the kick-off.
std::optional<Index> kick_after_push(std::uint32_t e, bool other_human) {
    Match m = tossed(11);
    m.teams[0].human = true;
    m.teams[1].human = other_human;
    const Vec3 fwd = m.players[*m.teams[0].active].fwd;
    for (std::uint32_t i = 0; i <= e && !m.kick_off->kick; ++i) {
        m.teams[0].input = human::Input{};
        if (i == e) {
            m.teams[0].input.action_pressed = true;
            m.teams[0].input.stick = len(fwd) > 0 ? fwd : Vec3{1, 0, 0};
        }
        m.step();
    }
    return m.kick_off ? m.kick_off->kick : std::nullopt;
}

TEST(TeamUpdate, KickOffPushWindow) {
    EXPECT_EQ(kick_after_push(49, true), 1u);
    EXPECT_EQ(kick_after_push(50, false), 0u);
    EXPECT_EQ(kick_after_push(59, false), 0u);
    EXPECT_EQ(kick_after_push(60, true), 0u);
}

TEST(TeamUpdate, ComputerClaimsTheKickAtSixty) {
    Match m = tossed(11);
    for (int i = 0; i < 60; ++i) m.step();
    EXPECT_FALSE(m.kick_off->kick);
    m.step();
    ASSERT_TRUE(m.kick_off->kick);
    std::size_t engaged = 0;
    for (const Event& e : m.events) engaged += e.kind == EventKind::KickOffEngaged;
    EXPECT_EQ(engaged, 1u);
}

TEST(PlayerCalls, OffBallActiveReturnsAKnockedReceiver) {
    Match m = tossed(3);
    const Index r = m.teams[1].chasers[0];
    m.players[r].knocked = 1000;
    m.flight = Flight{false, flight::Pass{r}, 0, 10, {}, {}};
    EXPECT_EQ(m.off_ball_active(1), r);
}

TEST(PlayerCalls, ChaseCallGain) {
    Match m = tossed(3);
    const Index p = m.teams[0].chasers[0];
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
    EXPECT_EQ(m.teams[0].settle.settled, m.teams[0].settle.chosen);
}

TEST(PlayerCalls, KeeperEntersPassWithOneDraw) {
    Match m = tossed(3);
    const Index k = m.teams[0].keeper;
    rng::Rand r = m.rand;
    const CarrierState s = m.enter_pass(0, k);
    r.next();
    EXPECT_EQ(m.rand, r);
    EXPECT_TRUE(std::holds_alternative<carrier::Pass>(s));
}

// Ticks of a computer carrier until the ball leaves him, or -1.
int ticks_to_throw(Match& m, Index h, int limit) {
    m.kick_off.reset();
    m.set_holder(h);
    for (int i = 0; i < limit; ++i) {
        m.step();
        if (m.holder != h) return i + 1;
    }
    return -1;
}

TEST(Carrier, KeeperAtSideTargetZeroPassesAtTwentyFive) {
    Match m = tossed(3);
    m.keeper_side = 0;
    const Index k = m.teams[0].keeper;
    const int n = ticks_to_throw(m, k, 80);
    EXPECT_GT(n, 25);
    EXPECT_LT(n, 25 + 30);
}

TEST(Carrier, PassStateAboveTwentyFourClearsWithoutThrow) {
    Match m = tossed(3);
    m.kick_off.reset();
    const Index h = m.teams[1].chasers[0];
    m.set_holder(h);
    m.teams[1].state = carrier::Pass{27, {1, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        m.step();
        if (i < 3 && m.holder == h) {
            EXPECT_TRUE(std::holds_alternative<carrier::Pass>(*m.teams[1].state));
        }
    }
    EXPECT_EQ(m.holder, h);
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

// The defence weights and the dodge chance raised, so that the Rammet,
// the special tackle and the tackles all come up in a computer match.
constexpr std::string_view weights_script =
    "TeamOPs.RammetWeight 0.3\nTeamOPs.SpecialMoveWeight 0.3\nEvading.DodgeProb 1\n";

TEST(TeamUpdate, WeightsScriptBringsEveryDefence) {
    console::Console c;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(weights_script.data());
    ASSERT_TRUE(c.run_script({bytes, weights_script.size()}).empty());
    Match m(c, 7);
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.use_spline(zvk_testing::trail_course());
    m.start_toss();
    for (int i = 0; i < 40000 && !m.finished; ++i) m.step();
    std::set<int> kinds;
    for (const Event& e : m.events) kinds.insert(static_cast<int>(e.kind));
    for (int k : {17, 21, 23}) EXPECT_TRUE(kinds.count(k)) << "event kind " << k;
}

}  // namespace
