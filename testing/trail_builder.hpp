#pragma once
// A synthetic flight spline for the seeker race: a looped oval course of
// 96 points about 5 world units apart, with level stretches, two banked
// turns and a hill climb, each point's quaternion built from its heading.
//
//   points  0-2   level (a stretch too short to start the Whisket on)
//   points  3-5   banked 25 degrees
//   points  6-39  level: the Whisket starts at point 16
//   points 40-55  a hill 12 units high, climbing then diving
//   points 56-67  level
//   points 68-79  banked 35 degrees
//   points 80-95  level

#include "zvk_sim/spline.hpp"

namespace zvk_testing {

inline constexpr std::size_t trail_points = 96;

// Positions in file units, so that the given scale gives world units.
zvk_sim::spline::Spline trail_course(double scale = 0.015);

// A straight, level trail of n points `step` world units apart along +x.
zvk_sim::spline::Spline straight_trail(std::size_t n, double step, double scale = 1.0);

}  // namespace zvk_testing
