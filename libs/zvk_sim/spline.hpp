#pragma once
// The Whisket's flight spline as the match keeps it until the seeker race
// takes it over. Building it from a stadium's spline file belongs to the
// flight spline; the match counts its points and, before the race, flies
// the seekers along its trail.

#include <array>
#include <cstdint>
#include <vector>

namespace zvk_formats::qsp {
struct Spline;
}

namespace zvk_sim::spline {

struct Point {
    std::array<double, 4> rot{};  // quaternion x, y, z, w
    std::array<double, 3> pos{};
};

struct Spline {
    std::vector<Point> points;
    double scale = 1.0;  // world units per file unit
    bool looped = true;

    // One spline of a spline file with `scale` world units per file unit;
    // values widened, nothing checked. Defined in spline_qsp.cpp.
    static Spline from_qsp(const zvk_formats::qsp::Spline& file, double scale);

    // Point i of the loop: i mod n at or above n; below 0, point
    // max(i + n, 0), without a second wrap. Needs at least one point.
    const Point& point(std::int64_t i) const;
    // The trail point at parameter u, in world units.
    std::array<double, 3> trail(double u) const;
};

}  // namespace zvk_sim::spline
