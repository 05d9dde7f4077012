#pragma once
// A synthetic flight spline for the seeker race: a looped oval course of
// 240 points about 2 world units apart, with level stretches, two banked
// turns and a hill climb, each point's quaternion built from its heading.
//
//   points   0-5    level (a stretch too short to start the Whisket on)
//   points   6-11   banked 25 degrees
//   points  12-99   level: the Whisket starts at point 22
//   points 100-139  a hill 12 units high, climbing then diving
//   points 140-169  level
//   points 170-199  banked 35 degrees
//   points 200-239  level

#include "zvk_sim/spline.hpp"

namespace zvk_testing {

inline constexpr std::size_t trail_points = 240;

// Positions in file units, so that the given scale gives world units.
zvk_sim::spline::Spline trail_course(double scale = 0.015);

// A straight, level trail of n points `step` world units apart along +x.
zvk_sim::spline::Spline straight_trail(std::size_t n, double step, double scale = 1.0);

}  // namespace zvk_testing
