// The match camera on matches and input records set up directly.

#include "zvk_game/matchcam/camera.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "zvk_game/matchcam/inputs.hpp"
#include "zvk_sim/console.hpp"
#include "zvk_sim/world.hpp"

namespace {

using zvk_game::matchcam::held_zoom;
using zvk_game::matchcam::Inputs;
using zvk_game::matchcam::limit_vertical;
using zvk_game::matchcam::MatchCamera;
using zvk_game::scene_math::Vec3;
using zvk_sim::world::Match;

// Expected values are worked out in double with separate helpers, so that they don't lean on the
// float vector code under test.
struct D3 {
    double x, y, z;
};
D3 d3(Vec3 v) { return {v.x, v.y, v.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator*(D3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Has no guard for a zero vector, so callers must pass a direction with some length.
D3 unit(D3 a) { return a * (1 / std::sqrt(dot(a, a))); }

// A tolerance of 0 demands equal values.
void expect_near(Vec3 got, D3 want, double tol = 1e-5) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Runs one real step with the debug line switched on, so the camera advances by a tick just as
// with a plain step. The variable is removed afterwards so that later steps stay quiet.
std::string stderr_of_step(MatchCamera& cam, const Inputs& in) {
    setenv("ZVK_CAM_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    cam.step(in);
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("ZVK_CAM_DEBUG");
    return err;
}

bool ends_with(const std::string& s, const std::string& tail) {
    // The size test comes first because the unsigned subtraction would wrap for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Checks the first, hard step against a placement computed by hand from the mode for the own
// keeper: distance 9, height 4.5, pitch -0.4. It then counts the hard steps up to the first eased
// one.
TEST(MatchCamera, NewCameraOnAKeeperHoldingTheLobbetPlacesItselfDirectly) {
    Match m(zvk_sim::console::Console{}, 7);
    const auto keeper = m.teams[0].keeper;
    m.players[keeper].pos = {60, 3, -4};
    m.holder = keeper;
    m.ball_pos = m.players[keeper].pos;
    const auto in = Inputs::of(m, 0);
    ASSERT_TRUE(in.has_value());
    ASSERT_TRUE(in->keeper_holds);

    MatchCamera cam;
    const std::string line = stderr_of_step(cam, *in);
    // A second new camera takes the same first step, so its view matches the one behind the logged
    // line.
    const auto view = MatchCamera{}.step(*in);

    const D3 f = d3(in->subject);
    // Exact, because a hard step copies the follow point and clears the velocity, leaving the
    // spring no pull.
    expect_near(cam.point, f, 0);
    D3 d = unit(d3(in->attack_hoops) - f);
    // Repeats the vertical limit in double: the height is clamped and the level part rescaled to
    // unit length.
    if (d.y > 0.342 || d.y < -0.707) {
        const double y = std::min(std::max(d.y, -0.707), 0.342);
        const double h = std::sqrt(d.x * d.x + d.z * d.z), k = std::sqrt(1 - y * y);
        d = {d.x / h * k, y, d.z / h * k};
    }
    // The level side axis, at right angles to d; crossing d with it gives the up vector, which for
    // d = (0, 0, 1) is (0, 1, 0).
    const D3 s = unit({d.z, 0, -d.x});
    const D3 u = unit(cross(d, s));
    D3 eye = f - d * 9 + u * 4.5;
    // The floor limit moves only the eye, so the look and up expected below don't depend on it.
    eye.y = std::max(eye.y, double(in->floor) + 1);
    expect_near(view.eye, eye);
    // A tilt of 0.4 about the side axis (Rodrigues' formula).
    const double c = std::cos(0.4), sn = std::sin(0.4);
    expect_near(view.dir, d * c + cross(s, d) * sn + s * (dot(s, d) * (1 - c)));
    expect_near(view.up, u * c + cross(s, u) * sn + s * (dot(s, u) * (1 - c)));
    EXPECT_EQ(view.fov, 70);

    EXPECT_TRUE(line.rfind("cam team 0 possession 0 held true follow Vec3(60.0, 3.0, -4.0) target Vec3(", 0) == 0)
        << line;
    EXPECT_TRUE(ends_with(line, "dist 9.0 h 4.5 pitch -0.40 roll 0.000 lag 0.05 zoom 1.50\n")) << line;

    // Four more hard steps, then the first smooth one.
    for (int i = 0; i < 4; ++i) {
        // Moves the point away so that the check shows each hard step putting it back on the
        // subject.
        cam.point = {1, 1, 1};
        cam.step(*in);
        EXPECT_EQ(cam.point, in->subject) << i;
        EXPECT_EQ(cam.blend, 0);
    }
    cam.step(*in);
    // The first eased step takes blend from 0 a twentieth of the way to 1.
    EXPECT_FLOAT_EQ(cam.blend, 0.05f);
}

TEST(MatchCameraInputs, HoopCentresRefusedTeamsAndKeptChasers) {
    Match m(zvk_sim::console::Console{}, 3);
    // With the hoops off, the centres come from fixed places at x = 97.5 and -97.5, swapped
    // between the teams.
    m.hoops_on = false;
    const auto out = Inputs::of(m, 0);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->attack_hoops, (Vec3{-97.5f, 15, 0}));
    EXPECT_EQ(out->own_hoops, (Vec3{97.5f, 15, 0}));
    EXPECT_EQ(Inputs::of(m, 1)->attack_hoops, (Vec3{97.5f, 15, 0}));

    m.hoops_on = true;
    // Gives every hoop a sideways offset, to show that the centres still have z = 0.
    for (auto& h : m.hoops) h.pos[2] = 9;
    for (const zvk_sim::Index t : {0, 1}) {
        const auto in = Inputs::of(m, t);
        EXPECT_EQ(in->attack_hoops.z, 0);
        EXPECT_EQ(in->own_hoops.z, 0);
        // The factor flips the sign for team 1, so one check covers both ends: team 0 attacks
        // toward negative x, team 1 toward positive x.
        EXPECT_LT(in->attack_hoops.x * (t == 0 ? 1 : -1), 0);
    }

    const auto bad = Inputs::of(m, 2);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().team, 2u);

    // Outside the passing challenge nothing is kept; inside it, the two
    // present chasers other than the subject.
    EXPECT_FALSE(Inputs::of(m, 0)->keep[0]);
    m.challenge = 1;
    const auto c = m.teams[0].chasers;
    m.holder = c[0];
    // With one chaser absent, the remaining one must fill the first slot and leave the second
    // empty.
    m.players[c[1]].present = false;
    m.players[c[2]].pos = {1, 2, 3};
    auto in = Inputs::of(m, 0);
    ASSERT_TRUE(in->keep[0]);
    EXPECT_EQ(*in->keep[0], (Vec3{1, 2, 3}));
    EXPECT_FALSE(in->keep[1]);
    m.players[c[1]].present = true;
    in = Inputs::of(m, 0);
    EXPECT_TRUE(in->keep[0] && in->keep[1]);
}

TEST(MatchCameraInputs, SubjectsTackleTargetAndRammets) {
    Match m(zvk_sim::console::Console{}, 5);
    // With neither a holder nor an active player, the subject has to be chosen by distance to the
    // ball.
    m.holder.reset();
    m.teams[0].active.reset();
    m.teams[1].active.reset();
    m.ball_pos = {3, 2, 1};
    const auto c = m.teams[0].chasers;
    for (std::size_t i = 0; i < 3; ++i) m.players[c[i]].pos = {40.0 + 10 * i, 2, 0};
    // Moves the third chaser to 1 from the ball while the other two stay at x = 40 and 50, so the
    // nearest is beyond doubt.
    m.players[c[2]].pos = {4, 2, 1};
    m.players[c[2]].vel = {1, 0, 0};
    auto in = Inputs::of(m, 0);
    EXPECT_FALSE(in->held);
    EXPECT_FALSE(in->holder_team);
    EXPECT_EQ(in->subject, (Vec3{4, 2, 1}));  // the chaser nearest the ball
    EXPECT_EQ(in->subject_vel, (Vec3{1, 0, 0}));

    // An active player wins over a nearer chaser.
    m.teams[0].active = c[0];
    EXPECT_EQ(Inputs::of(m, 0)->subject, (Vec3{40, 2, 0}));

    // Team 1 holds: team 0's rival is the holder; a special tackle of
    // team 0 aims at it.
    const auto h = m.teams[1].chasers[1];
    m.players[h].pos = {-7, 3, 2};
    m.holder = h;
    in = Inputs::of(m, 0);
    EXPECT_EQ(in->holder_team, 1u);
    EXPECT_EQ(in->rival, (Vec3{-7, 3, 2}));
    EXPECT_FALSE(in->tackle_target);
    // The same holder gave no tackle target just before, so the special tackle alone brings it in.
    m.teams[0].special_tackle = zvk_sim::world::SpecialRun{};
    in = Inputs::of(m, 0);
    ASSERT_TRUE(in->tackle_target);
    EXPECT_EQ(*in->tackle_target, (Vec3{-7, 3, 2}));
    EXPECT_FALSE(Inputs::of(m, 1)->tackle_target);  // its own holder

    EXPECT_FALSE(in->rammet);
    zvk_sim::rammet::Move mv;
    mv.flying = true;
    // The move sits on the team and the position in the match's rammets, and the input record has
    // to join the two. Seen from team 1, the same move appears as rival_rammet.
    m.teams[0].rammet = mv;
    m.rammets[0].pos = {9, 9, 9};
    in = Inputs::of(m, 0);
    ASSERT_TRUE(in->rammet);
    EXPECT_TRUE(in->rammet->flying);
    EXPECT_EQ(in->rammet->pos, (Vec3{9, 9, 9}));
    EXPECT_TRUE(Inputs::of(m, 1)->rival_rammet);
    EXPECT_FALSE(in->rival_rammet);

    m.teams[0].boost_hold = 1;
    EXPECT_TRUE(Inputs::of(m, 0)->boosting);
    // The floor is sampled under the ball, not under the subject.
    EXPECT_FLOAT_EQ(Inputs::of(m, 0)->floor, static_cast<float>(m.pitch.floor(m.ball_pos)));
}

TEST(MatchCamera, VerticalLimit) {
    // Straight up has no heading, so the result falls back to the x axis.
    const Vec3 up = limit_vertical({0, 1, 0});
    EXPECT_EQ(up.y, 0.342f);
    EXPECT_NEAR(up.x, std::sqrt(1 - 0.342 * 0.342), 1e-6);
    const Vec3 down = limit_vertical({0, -1, 0});
    EXPECT_EQ(down.y, -0.707f);
    const Vec3 inside{0.6f, 0.3f, -0.74162f};
    const Vec3 same = limit_vertical(inside);
    // Compares bytes, since even a harmless renormalizing could change the last bits of a
    // direction inside the limits.
    EXPECT_EQ(std::memcmp(&same, &inside, sizeof same), 0);
}

// Feeds random records through 500 cameras. The floor is drawn independently of the players'
// heights, so the eye is often pushed against its limit.
TEST(MatchCamera, TheEyeNeverGoesBelowTheFloorUnderTheBallPlusOne) {
    std::mt19937 gen(42);
    std::uniform_real_distribution<float> pos(-100, 100), small(-30, 30), fl(-5, 20), coin(0, 1);
    for (int c = 0; c < 500; ++c) {
        MatchCamera cam;
        // Twenty steps cover the five hard ones after the initial cut and fifteen eased ones.
        for (int s = 0; s < 20; ++s) {
            Inputs in;
            in.team = c % 2;
            in.held = coin(gen) < 0.5f;
            // A loose ball leaves holder_team empty, and the camera then keeps the last
            // possession.
            if (in.held) in.holder_team = coin(gen) < 0.5f ? 0 : 1;
            in.keeper_holds = in.held && coin(gen) < 0.2f;
            in.ball = {pos(gen), fl(gen), pos(gen) * 0.4f};
            in.ball_vel = {small(gen), small(gen), small(gen)};
            in.subject = {pos(gen), fl(gen), pos(gen) * 0.4f};
            in.subject_vel = {small(gen), small(gen), small(gen)};
            in.rival = {pos(gen), fl(gen), pos(gen) * 0.4f};
            in.rival_rammet = coin(gen) < 0.2f;
            in.attack_hoops = {in.team == 0 ? -97.5f : 97.5f, 15, 0};
            in.own_hoops = {-in.attack_hoops.x, 15, 0};
            in.floor = fl(gen);
            in.boosting = coin(gen) < 0.3f;
            if (coin(gen) < 0.2f) in.tackle_target = in.subject;
            if (coin(gen) < 0.2f) in.rammet = {coin(gen) < 0.5f, in.rival, in.ball_vel};
            // Kept points bring the framing, with its extra distance and height, into the check.
            if (coin(gen) < 0.2f) in.keep = {in.rival, in.subject};
            const auto v = cam.step(in);
            ASSERT_GE(v.eye.y, in.floor + 1) << c << " " << s;
            ASSERT_TRUE(std::isfinite(v.dir.x) && std::isfinite(v.up.y));
        }
    }
}

// Team 0's chaser carries the Lobbet, then team 1 takes it.
Inputs carried(zvk_sim::Index holder) {
    Inputs in;
    in.held = true;
    in.holder_team = holder;
    in.ball = {10, 3, 5};
    // The carrier and the ball share one place and one velocity.
    in.subject = in.ball;
    in.subject_vel = {2, 0, 1};
    in.rival = {30, 3, -5};
    in.ball_vel = in.subject_vel;
    in.attack_hoops = {-97.5f, 15, 0};
    in.own_hoops = {97.5f, 15, 0};
    return in;
}

TEST(MatchCamera, APossessionChangeSwingsSlowlyAndSoftensTheRivalSpring) {
    MatchCamera cam;
    Inputs in = carried(0);
    // Five hard and seven eased steps. Team 0 is also the possession a new camera starts with, so
    // no swing begins.
    for (int i = 0; i < 12; ++i) cam.step(in);
    EXPECT_EQ(cam.swing, 0);

    in = carried(1);
    in.subject = {-20, 4, 10};  // a new look target pulls the desired direction away
    const Vec3 before = cam.dir;
    cam.step(in);
    EXPECT_EQ(cam.swing, 24);  // 25 during the step
    // At swing 25 the turn has weight 0, so the look stays where it was despite the new target.
    expect_near(cam.dir, d3(before), 1e-6);

    std::string line;
    // The change step counts as 0, so the first six steps here are still fresh and use the zoom
    // from the subject's speed, about 0.56. The seventh is the first in the rival mode, with swing
    // 18 and so 1 - 18 / 50 = 0.64.
    for (int i = 0; i < 7; ++i) {
        line = stderr_of_step(cam, in);
        if (i < 6) {
            EXPECT_FALSE(ends_with(line, "zoom 0.64\n")) << i << line;
        }
    }
    EXPECT_TRUE(ends_with(line, " zoom 0.64\n")) << line;
}

TEST(MatchCamera, TheRammetViewOfTheCameraTeamsStrike) {
    MatchCamera cam;
    Inputs in = carried(1);  // the rival holds, long enough to be past fresh
    for (int i = 0; i < 10; ++i) cam.step(in);
    in.rammet = zvk_game::matchcam::RammetMove{false, {0, 5, 0}, {8, 0, 6}};
    const auto hard_step = [&] {
        // A cut leaves the strike state alone, so the phases go on while distance, height and lag
        // take the mode's values without easing.
        cam.cut = true;  // the targets are taken directly
        cam.step(in);
    };
    hard_step();
    EXPECT_TRUE(cam.strike_active);
    EXPECT_EQ(cam.strike_phase, 1);  // the one-step timer ran out on this step
    EXPECT_EQ(cam.strike_timer, 30);
    EXPECT_EQ(cam.dist, 11);
    EXPECT_EQ(cam.lag, 0.1f);
    // The first 30 steps use up the timer; the other ten show that phase 1 then holds at 0.
    for (int i = 0; i < 40; ++i) hard_step();
    EXPECT_EQ(cam.strike_phase, 1);
    EXPECT_EQ(cam.strike_timer, 0);

    // Going from striking to flying starts the chase view, whatever is left on the timer.
    in.rammet->flying = true;
    hard_step();
    EXPECT_EQ(cam.strike_phase, 2);
    // d = |ball - R| = |(10, -2, 5)|; the chase point is min(0.4 d, 10) toward the ball.
    const double d = std::sqrt(100.0 + 4 + 25);
    EXPECT_NEAR(cam.dist, std::max(11.0, 1.2 * d), 1e-5);
    EXPECT_NEAR(cam.height, 1.2 * d > 11 ? 8 * 1.2 * d / 11 : 8, 1e-5);
    const D3 chase = D3{0, 5, 0} + D3{10, -2, 5} * (std::min(0.4 * d, 10.0) / d);
    expect_near(cam.last_follow, chase);

    in.rammet.reset();
    cam.step(in);
    EXPECT_FALSE(cam.strike_active);
}

TEST(MatchCamera, HeldZoomStartsAt075AndReachesTheSpeedZoomAfter30Steps) {
    const Vec3 fast{4.8f, 0, 0};  // speed zoom 1.2
    // Exact, since at 0 ticks the speed zoom has weight 0.
    EXPECT_EQ(held_zoom(fast, 0), 0.75f);
    EXPECT_NEAR(held_zoom(fast, 15), 1.2 + (0.75 - 1.2) * 0.5, 1e-6);
    EXPECT_EQ(held_zoom(fast, 30), 1.2f);
    EXPECT_EQ(held_zoom(fast, 31), 1.2f);
    EXPECT_EQ(held_zoom({1, 0, 0}, 0), 0.25f);  // at most 1: no easing
    // Twice the speed is 0.2, which is raised to 1 before the factor 0.125.
    EXPECT_EQ(held_zoom({0.1f, 0, 0}, 0), 0.125f);

    MatchCamera cam;
    Inputs in = carried(0);
    in.subject_vel = fast;
    EXPECT_TRUE(ends_with(stderr_of_step(cam, in), "zoom 0.75\n"));
    // With the step before, these use the held counts 0 to 29. The next step has count 30, where
    // the easing ends.
    for (int i = 0; i < 29; ++i) cam.step(in);
    EXPECT_TRUE(ends_with(stderr_of_step(cam, in), "zoom 1.20\n"));
}

}  // namespace

namespace {

// The spring's acceleration is divided by 25: multiplying by the float
// nearest 1/25 rounds differently in about a quarter of the steps.
TEST(MatchCamera, TheFollowSpringDividesItsAccelerationBy25) {
    using zvk_game::matchcam::follow_spring;
    using zvk_game::scene_math::Vec3;
    std::mt19937 rng(25);
    // Random points lie both inside and beyond the distance of 15 where the pull stops growing.
    std::uniform_real_distribution<float> coord(-40.0f, 40.0f);
    const auto any = [&] { return Vec3{coord(rng), coord(rng), coord(rng)}; };
    for (int i = 0; i < 400; ++i) {
        Vec3 point = any(), point_vel = any();
        const Vec3 lead = any(), vel = any();
        const float zoom = 0.75f + static_cast<float>(i % 4) * 0.25f;

        // Works out the expected result before the call, because follow_spring changes point and
        // point_vel in place.
        const Vec3 e = point - lead;
        const float el = zvk_game::scene_math::length(e);
        const Vec3 force = el > 0 ? e * (-400.0f * zoom * std::min(el, 15.0f) / el) : Vec3{};
        const Vec3 sum = force - point_vel * 50.0f - (point_vel - vel) * 100.0f;
        // Divides each component on its own. The operations keep the order used in follow_spring,
        // since the checks below ask for equal floats.
        const Vec3 acc{sum.x / 25.0f, sum.y / 25.0f, sum.z / 25.0f};
        const Vec3 want_vel = point_vel + acc * 0.04f;
        const Vec3 want_point = point + want_vel * 0.04f;

        follow_spring(point, point_vel, lead, vel, zoom);
        ASSERT_EQ(point_vel, want_vel) << i;
        ASSERT_EQ(point, want_point) << i;
    }
}

}  // namespace
