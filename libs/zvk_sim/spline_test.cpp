// The flight spline: lookups, the trail point, frames, segments, the level
// start and the quaternion blend.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/trail_builder.hpp"
#include "zvk_sim/fmath.hpp"
#include "zvk_sim/spline.hpp"

namespace {

using namespace zvk_sim;
using spline::Point;
using spline::Quat;
using spline::Spline;

constexpr Quat identity{0, 0, 0, 1};
// A quarter roll about z: up leans fully sideways, so not level.
constexpr Quat rolled{0, 0, 0.7071067811865476, 0.7071067811865476};

Spline line(std::vector<std::array<double, 3>> places, double scale = 1.0) {
    Spline s;
    s.scale = scale;
    for (const auto& p : places) s.points.push_back({identity, p});
    return s;
}

TEST(Spline, SplitSaturatesAndTrailInterpolates) {
    EXPECT_EQ(spline::split(std::nan("")).i, 0);
    EXPECT_EQ(spline::split(1e300).i, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(spline::split(-1e300).i, std::numeric_limits<std::int64_t>::min());
    const auto s = spline::split(-2.5);
    EXPECT_EQ(s.i, -2);
    EXPECT_EQ(s.f, -0.5);

    const Spline sp = line({{0, 0, 0}, {2, 0, 0}, {2, 4, 0}}, 0.5);
    EXPECT_EQ(sp.trail(-0.5), (Vec3{0, 0, 0}));         // no interpolation below 0
    EXPECT_EQ(sp.trail(2.5), (Vec3{0.5, 1, 0}));        // half-way from the last point to point 0
    EXPECT_EQ(sp.trail(1e300), sp.trail(1e300 + 1));     // saturated, never reading outside
    EXPECT_EQ(sp.trail(std::nan("")), (Vec3{0, 0, 0}));  // NaN splits to point 0
}

TEST(Spline, Slerp) {
    // |d| exactly 0.7999999 takes the spherical branch.
    const Quat a{1, 0, 0, 0}, b{0.7999999, 0.6000000666666, 0, 0};
    const double d = a[0] * b[0];
    ASSERT_EQ(d, 0.7999999);
    const double omega = fmath::acos(d), s = fmath::sin(omega);
    const Quat r = spline::slerp(a, b, 0.25);
    EXPECT_EQ(r[0], a[0] * (fmath::sin(0.75 * omega) / s) + b[0] * (fmath::sin(0.25 * omega) / s));
    EXPECT_NE(r[0], 0.75 + 0.25 * 0.7999999);

    // d = -0.9 blends linearly towards -b.
    const Quat c{-0.9, 0.4358898943540674, 0, 0};
    const Quat q = spline::slerp(a, c, 0.25);
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(q[j], a[j] * 0.75 + c[j] * -0.25);

    // NaN takes the linear blend.
    const Quat n = spline::slerp(a, {std::nan(""), 0, 0, 0}, 0.5);
    EXPECT_EQ(n[3], 0.0);
}

TEST(Spline, FrameUsesTheOwnQuaternionAtWholeParameters) {
    Spline s = line({{0, 0, 0}, {1, 0, 0}});
    s.points[0].rot = {0, 0, 0, 2};  // not a unit quaternion
    s.points[1].rot = rolled;
    const spline::Frame f = s.frame(0.0);
    EXPECT_EQ(f, spline::frame_of({0, 0, 0, 2}));
    EXPECT_EQ(f[1], (Vec3{0, 1, 0}));  // w alone leaves the axes
    const spline::Frame h = s.frame(0.5);
    EXPECT_EQ(h, spline::frame_of(spline::slerp({0, 0, 0, 2}, rolled, 0.5)));
    EXPECT_EQ(s.frame(1.0), spline::frame_of(rolled));
}

TEST(Spline, Segment) {
    const Spline s = line({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, 2.0);
    // The last point takes B from point 0.
    const auto [a, b] = s.segment(2.0);
    EXPECT_EQ(a, (Vec3{6, 0, 0}));
    EXPECT_EQ(b, (Vec3{0, 0, 0}));

    // A repeated point widens by 0.1 until B differs.
    const Spline r = line({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {4, 0, 0}});
    const auto [ra, rb] = r.segment(0.0);
    EXPECT_EQ(ra, (Vec3{0, 0, 0}));
    EXPECT_GT(rb[0], 0.0);
    EXPECT_LT(rb[0], 1.0);

    // All points in one place: stops once v reaches n.
    const Spline one = line({{5, 5, 5}, {5, 5, 5}});
    const auto [oa, ob] = one.segment(0.0);
    EXPECT_EQ(oa, ob);
    const Spline single = line({{1, 2, 3}});
    EXPECT_EQ(single.segment(0.0).second, (Vec3{1, 2, 3}));
}

TEST(Spline, LevelStart) {
    auto with = [](std::string pattern) {  // L level, T tilted
        Spline s;
        for (char c : pattern) s.points.push_back({c == 'L' ? identity : rolled, {0, 0, 0}});
        return s;
    };
    struct Case {
        const char* pattern;
        double min;
        double want;
    };
    const Case cases[] = {
        {"LLLLLL", 3, 3},        // all level: the open run is never chosen
        {"", 10, 10},            // empty
        {"TTLLLT", 3, 5},        // exactly min points from 2, then tilted
        {"LLTLLLLT", 3, 6},      // the first long enough stretch wins
        {"LTLLTLLT", 5, 7},      // equally long short runs: the first of them
        {"LTLLLTLL", 5, 7},      // the longest closed short run
        {"LLLLLLLLTLLLLT", 3, 3},  // a long run ends at the first tilted point
    };
    for (const Case& c : cases) EXPECT_EQ(with(c.pattern).level_start(c.min, 0.15), c.want) << c.pattern;

    // A NaN quaternion is not level; tolerance bounds are inclusive.
    Spline n = with("LLLL");
    n.points[1].rot = {std::nan(""), 0, 0, 1};
    EXPECT_EQ(n.level_start(1, 0.15), 1.0);
}

TEST(Spline, TrailCourseStartsTheWhisketOnItsLongLevelStretch) {
    const Spline s = zvk_testing::trail_course();
    ASSERT_EQ(s.points.size(), zvk_testing::trail_points);
    EXPECT_EQ(s.level_start(10, 0.15), 16.0);
    // Frames are near unit (close neighbours blend linearly) and the
    // forward vector follows the course.
    for (double u : {0.0, 4.5, 30.25, 48.0, 74.5}) {
        const spline::Frame f = s.frame(u);
        for (const Vec3& v : f) EXPECT_NEAR(len(v), 1.0, 1e-3);
        const Vec3 ahead = unit(sub(s.trail(u + 0.5), s.trail(u - 0.5)));
        EXPECT_GT(dot(ahead, f[2]), 0.99) << u;
    }
}

}  // namespace
