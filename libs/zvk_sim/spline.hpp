#pragma once
// The Whisket's flight spline as the match keeps it until the seeker race
// takes it over. Building it from a stadium's spline file belongs to the
// flight spline; the match only counts its points.

#include <array>
#include <vector>

namespace zvk_sim::spline {

struct Point {
    std::array<double, 4> rot{};  // quaternion x, y, z, w
    std::array<double, 3> pos{};
};

struct Spline {
    std::vector<Point> points;
    bool looped = true;
};

}  // namespace zvk_sim::spline
