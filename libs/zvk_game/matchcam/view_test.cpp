/*
 * Checks the vector and rotation helpers first, then slerp and View::blend, which build on them.
 * The weight falls on the edges: lengths that cannot be normalised, opposite directions, and the
 * two ends of each blend. Tolerances are mostly given in multiples of the float spacing at 1, so a
 * small loss of precision shows up.
 */
#include "zvk_game/matchcam/view.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "zvk_game/arena/scene_math.hpp"

namespace {

using zvk_game::matchcam::slerp;
using zvk_game::matchcam::View;
using zvk_game::scene_math::Vec3;
namespace sm = zvk_game::scene_math;

constexpr float ulp = std::numeric_limits<float>::epsilon();

void expect_near(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(SceneMath, NormaliseTakesTheFallbackOnZeroInfiniteAndNaNLengths) {
    const Vec3 fb{0, 0, 7};
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last vector has finite parts, but squaring 3e38 overflows a float, so its length is
    // infinite as well.
    for (const Vec3 v : {Vec3{0, 0, 0}, Vec3{inf, 0, 0}, Vec3{nan, 1, 0}, Vec3{3e38f, 3e38f, 0}})
        EXPECT_EQ(sm::normalize_or(v, fb), fb);
    expect_near(sm::normalize_or({3, 0, 4}, fb), {0.6f, 0, 0.8f}, ulp);
}

TEST(SceneMath, ArcRotationCarriesOneUnitVectorOntoTheOther) {
    const Vec3 cases[][2] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 0, 1}, {0.6f, 0, 0.8f}},
        {{1, 0, 0}, {-1, 0, 0}},  // opposite: a half turn
        {{0, 1, 0}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        const Vec3 r = sm::rotate(sm::from_rotation_arc(c[0], c[1]), c[0]);
        expect_near(r, c[1], 4 * ulp);
    }
    // Axis and angle: a quarter turn about y carries z onto x.
    expect_near(sm::rotate(sm::from_axis_angle({0, 1, 0}, 1.5707964f), {0, 0, 1}), {1, 0, 0}, 4 * ulp);
}

TEST(Slerp, EndsGiveFromAndToAndOppositesPassAPerpendicular) {
    const Vec3 pairs[][2] = {
        {{1, 0, 0}, {0, 0, 1}},
        {{0.6f, 0, 0.8f}, {0, 0.6f, -0.8f}},
        {{0, 0, 1}, {0, 0, 1}},
        {{1, 0, 0}, {-1, 0, 0}},
    };
    // The pairs include equal and opposite vectors, so both ends must hold even where the arc has
    // no length or no unique axis.
    for (const auto& p : pairs) {
        expect_near(slerp(p[0], p[1], 0), p[0], ulp);
        expect_near(slerp(p[0], p[1], 1), p[1], 2 * ulp);
    }
    // Many half turns join two opposite vectors, so the test asks only for a unit vector at right
    // angles and not for a certain one.
    const Vec3 half = slerp({1, 0, 0}, {-1, 0, 0}, 0.5f);
    EXPECT_NEAR(sm::dot(half, {1, 0, 0}), 0, 1e-6);
    EXPECT_NEAR(sm::length(half), 1, 1e-6);
    // Half-way along a quarter turn is the diagonal, in double precision.
    const double r = 1.0 / std::sqrt(2.0);
    expect_near(slerp({1, 0, 0}, {0, 0, 1}, 0.5f), {float(r), 0, float(r)}, 1e-6f);
    // Nearly equal vectors go the linear way and stay unit.
    const Vec3 b = sm::normalize_or({1, 1e-4f, 0}, {});
    EXPECT_NEAR(sm::length(slerp({1, 0, 0}, b, 0.3f)), 1, 1e-6);
}

TEST(ViewBlend, EndsOppositesAndUnnormalisedUp) {
    const View a{{1, 2, 3}, {0, 0, 1}, {0, 2, 0}, 70};
    const View b{{-5, 0, 9}, {1, 0, 0}, {1, 0, 0}, 40};
    const View at0 = View::blend(a, b, 0);
    // With weights of exactly 0 and 1 nothing is rounded, so the ends are compared exactly.
    EXPECT_EQ(at0.eye, b.eye);
    EXPECT_EQ(at0.dir, b.dir);
    EXPECT_EQ(at0.up, b.up);
    EXPECT_EQ(at0.fov, b.fov);
    const View at1 = View::blend(a, b, 1);
    EXPECT_EQ(at1.eye, a.eye);
    EXPECT_EQ(at1.dir, a.dir);
    EXPECT_EQ(at1.up, a.up);
    EXPECT_EQ(at1.fov, a.fov);

    const View mid = View::blend(a, b, 0.5f);
    // The mean of (0, 2, 0) and (1, 0, 0), with a length of about 1.12.
    expect_near(mid.up, {0.5f, 1, 0}, ulp);  // not renormalised
    EXPECT_FLOAT_EQ(mid.fov, 55);
    const double r = 1.0 / std::sqrt(2.0);
    expect_near(mid.dir, {float(r), 0, float(r)}, 1e-6f);

    View c = a;
    c.dir = {0, 0, -1};
    // Half-way between opposite directions the sum is zero, which leads to the fallback, a's
    // direction.
    EXPECT_EQ(View::blend(a, c, 0.5f).dir, a.dir);
}

}  // namespace
