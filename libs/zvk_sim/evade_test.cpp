// The computer carrier's evasion: decisions, manoeuvres and their draws.
#include <gtest/gtest.h>

#include <cmath>

#include "zvk_sim/evade.hpp"
#include "zvk_sim/test_rand.hpp"

namespace {

using namespace zvk_sim;
using namespace zvk_sim::evade;

using zvk_sim::testing::after;

Input carrier_at(const Vec3& k, double sign = -1.0) {
    Input in;
    in.sign = sign;
    in.carrier_pos = k;
    in.carrier_fwd = {sign, 0, 0};
    in.line = 97.5;
    return in;
}

TEST(Evade, NoChaserNoManoeuvre) {
    const Probs probs{1, 1, 1, 1, 1};
    rng::Rand rand{7};
    Evade e;
    const Input in = carrier_at({10, 0, 20});
    const Output out = e.update(rand, probs, in);
    EXPECT_EQ(rand, rng::Rand{7});
    EXPECT_EQ(e.mode, Mode::None);
    EXPECT_EQ(out.dir, unit(Vec3{-97.5 - 10, 0, -20}));  // the middle of the hoop line
    EXPECT_FALSE(out.dodge);

    // The chaser on the attack side far away: the sidestep leaves the direction.
    Evade f;
    EXPECT_EQ(f.update(rand, probs, carrier_at({0, 0, 0}, 1.0)).dir, (Vec3{1, 0, 0}));

    // A manoeuvre that was running resumes.
    Evade g;
    g.prev = Mode::Weave;
    g.counter = 3;
    g.update(rand, probs, in);
    EXPECT_EQ(g.mode, Mode::Weave);
    EXPECT_EQ(g.counter, 4);
    EXPECT_EQ(rand, after(rng::Rand{7}, 2));
}

TEST(Evade, ZeroProbsSpinOnEveryWeaveTest) {
    const Probs zero{};
    for (const double d : {2.0, 10.0}) {
        rng::Rand rand{11};
        Evade e;
        Input in = carrier_at({0, 0, 0});
        in.chaser_pos = {d, 0, 0};
        in.dodge_ok = true;
        const Output out = e.update(rand, zero, in);
        EXPECT_EQ(e.mode, Mode::Spin) << d;
        EXPECT_EQ(e.counter, 1);
        EXPECT_EQ(e.prev, Mode::Spin);
        EXPECT_FALSE(out.dodge);
        EXPECT_EQ(rand, after(rng::Rand{11}, d < 3 ? 2 : 1));  // u1 only within 3 units
        // It runs to its twelfth tick and ends.
        for (int i = 2; i <= 12; ++i) e.update(rand, zero, in);
        EXPECT_EQ(e.mode, Mode::None);
        EXPECT_EQ(e.prev, Mode::None);
    }
}

TEST(Evade, ImmediateDodgeWhenTheChaserIsBehind) {
    const Probs probs{1, 1, 1, 1, 0};
    rng::Rand rand{5};
    Evade e;
    Input in = carrier_at({0, 0, 0});
    in.chaser_pos = {2, 0, 0};  // a dx = -2: well behind
    in.dodge_ok = true;
    const Output out = e.update(rand, probs, in);
    ASSERT_TRUE(out.dodge);
    rng::Rand r{5};
    r.next();
    r.next();
    const double u6 = r.unit();
    EXPECT_EQ(out.dodge_type, u6 < 0.5 ? 6 : u6 < 1 ? 7 : 9);
    EXPECT_EQ(rand, r);
    EXPECT_EQ(e.mode, Mode::None);
    EXPECT_EQ(out.dir, (Vec3{-1, 0, 0}));

    // Without the dodge the carrier runs straight across: no spin starts,
    // and with a weave chance of 1 the weave test neither.
    Evade f;
    Input no = in;
    no.dodge_ok = false;
    rng::Rand r2{5};
    f.update(r2, probs, no);
    EXPECT_TRUE(f.behind);
    EXPECT_EQ(r2, after(rng::Rand{5}, 3));  // u1, u2, u3
}

TEST(Evade, LoopStartsAndItsLegsStepBack) {
    const Probs probs{1, 1, 0, 0, 0};
    rng::Rand rand{9};
    Evade e;
    Input in = carrier_at({0, 0, 0}, 1.0);
    in.chaser_pos = {1, 0, 1};
    e.update(rand, probs, in);
    EXPECT_EQ(e.mode, Mode::Loop);
    EXPECT_EQ(e.sign, -1.0);  // the chaser on the +z side
    EXPECT_EQ(e.counter, 1);
    EXPECT_EQ(e.prev, Mode::Loop);
    EXPECT_EQ(rand, after(rng::Rand{9}, 1));  // u1 alone: starting the loop ends the decision

    // Leg 2 with a chaser cutting in hands back to leg 1 and then to 0 in one tick.
    Evade back;
    back.mode = Mode::Loop;
    back.leg = 2;
    back.counter = 13;
    back.sign = 1.0;
    Input cut = in;
    cut.chaser_pos = {-1, 0, -1};
    Output out = back.update(rand, probs, cut);
    EXPECT_EQ(back.leg, 0u);
    EXPECT_EQ(out.dir, (Vec3{0, 0, 1}));
    // Leg 3 hands back to leg 2 with the turning side flipped.
    Evade three;
    three.mode = Mode::Loop;
    three.leg = 3;
    three.counter = 19;
    three.sign = 1.0;
    cut.chaser_pos = {1.5, 0, -0.5};
    out = three.update(rand, probs, cut);
    EXPECT_EQ(three.leg, 2u);
    EXPECT_EQ(three.sign, -1.0);
    EXPECT_EQ(out.dir, (Vec3{0, 0, 1}));
    EXPECT_EQ(three.counter, 20);

    // Leg 4 draws two values; leg 5 ends the loop.
    Evade four;
    four.mode = Mode::Loop;
    four.leg = 4;
    four.counter = 30;
    const Input far = carrier_at({0, 0, 0}, 1.0);
    const rng::Rand before = rand;
    four.update(rand, probs, far);
    EXPECT_EQ(four.leg, 4u);
    EXPECT_EQ(rand, after(before, 2));
    four.counter = 49;
    four.update(rand, probs, far);
    EXPECT_EQ(four.mode, Mode::None);
    EXPECT_EQ(four.prev, Mode::None);
}

TEST(Evade, WeaveDrawsTwiceEveryTickAndRunsTwelve) {
    const Probs probs{0, 1, 0, 0, 0};
    rng::Rand rand{3};
    Evade e;
    e.mode = Mode::Weave;
    e.counter = 0;
    const Input in = carrier_at({0, 0, 0});
    for (int i = 0; i < 12; ++i) {
        const rng::Rand before = rand;
        const Output out = e.update(rand, probs, in);
        EXPECT_EQ(rand, after(before, 2));
        EXPECT_FALSE(out.dodge);
    }
    EXPECT_EQ(e.mode, Mode::None);
    EXPECT_EQ(e.counter, 12);
}

TEST(Evade, Avoid) {
    Input in = carrier_at({0, 0, 0});
    in.chaser_pos = {5, 0, 0};
    in.chaser_vel = {-10, 0, 0};
    auto [dir, left] = avoid({1, 0, 0}, in);
    EXPECT_EQ(dir, (Vec3{0.5, 0, -0.5}));
    EXPECT_FALSE(left);
    in.chaser_vel = {-10, 0, -1};  // drifting to -z: step to +z
    std::tie(dir, left) = avoid({1, 0, 0}, in);
    EXPECT_TRUE(left);
    EXPECT_EQ(dir, (Vec3{0.5, 0, 0.5}));
    in.chaser_vel = {-1, 0, 0};  // arrives in over a second
    EXPECT_EQ(avoid({1, 0, 0}, in).first, (Vec3{1, 0, 0}));
    in.chaser_pos = {0, 2, 0};  // straight above
    in.chaser_vel = {0, -10, 0};
    const Vec3 up = avoid({1, 0, 0}, in).first;
    EXPECT_TRUE(std::isfinite(up[0]) && std::isfinite(up[2]));
}

}  // namespace
