#pragma once
// A small skinned model for the model viewer and shot tests: a body on the
// root bone and an arm on a second bone one unit up, with an animation set
// of three clips that move the arm or the body.

#include <cstdint>
#include <vector>

#include "testing/fas_writer.hpp"

namespace zvk_testing::viewer_data {

// "root" and "arm" (parent root, translated by (0, 0.8, 0)).
std::vector<std::uint8_t> skeleton_bytes();
inline constexpr std::uint32_t kBones = 2;

// A 1 x 2 body skinned to the root and a 1.2 x 0.2 arm skinned to the arm
// bone, both two-sided, the arm's material textured "bot". Written to sit
// beside `skeleton_bytes` in one folder.
std::vector<std::uint8_t> model_bytes();

// "SPIN": 60 frames at 30 fps, the arm turning 6.178 radians about z
// evenly over frames 0 to 59 (about 6 degrees a frame); "WAVE": 30 frames
// at 30 fps, the arm up 1 radian at frame 15 and back; "WALK": 20 frames
// at 20 fps, the body turning 1.5 radians about y.
fas::Set animation_set();
std::vector<std::uint8_t> animation_set_bytes();

}  // namespace zvk_testing::viewer_data
