#pragma once
// The Whisket's flight spline: a looped chain of control points, each with
// a position in file units and an orientation. The match flies the seekers
// along its trail before the race; the race and the Whisket take it over.
// A position along the trail is a parameter u in control-point units.
//
// Every lookup needs at least one point; callers treat an empty spline as
// none. Nothing here allocates.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "zvk_sim/vec.hpp"

namespace zvk_formats::qsp {
struct Spline;
}

namespace zvk_sim::spline {

using Quat = std::array<double, 4>;  // x, y, z, w, never normalised

struct Point {
    Quat rot{};
    std::array<double, 3> pos{};
};

// A parameter split into its control point and the fraction beyond it.
struct Split {
    std::int64_t i = 0;  // saturated; 0 for NaN
    double f = 0;        // 0 or negative for a negative u
};
Split split(double u);

// Side, up and forward.
using Frame = std::array<Vec3, 3>;

struct Spline {
    std::vector<Point> points;
    double scale = 1.0;  // world units per file unit
    bool looped = true;

    // One spline of a spline file with `scale` world units per file unit;
    // values widened, nothing checked. Defined in spline_qsp.cpp.
    static Spline from_qsp(const zvk_formats::qsp::Spline& file, double scale);

    // Point i of the loop: i mod n at or above n; below 0, point
    // max(i + n, 0), without a second wrap.
    const Point& point(std::int64_t i) const;
    // The trail point at parameter u, in world units: the one trail rule of
    // the match, the race and the Whisket.
    Vec3 trail(double u) const;
    // The frame at u, from the blended orientation of its two points; at a
    // whole parameter the point's own quaternion, unnormalised.
    Frame frame(double u) const;
    // The trail points at u and u + 1; the end moves on by 0.1 while it
    // repeats the start, until it has spanned the whole loop.
    std::pair<Vec3, Vec3> segment(double u) const;
    // min points into the first level stretch of at least min points that
    // a point that is not level ends; failing that, into the longest
    // shorter such stretch; failing that, min. An empty spline gives min.
    double level_start(double min, double tol) const;
};

// The orientation blend of the frame: spherical unless the quaternions are
// nearly parallel (|d| above 0.7999999) or d is NaN, towards -b when d < 0.
Quat slerp(const Quat& a, const Quat& b, double t);

// The frame of one quaternion.
Frame frame_of(const Quat& q);

}  // namespace zvk_sim::spline
