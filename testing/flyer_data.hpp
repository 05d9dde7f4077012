#pragma once
// A player's animation data for the flyer and face tests: an animation set
// holding every clip of the flyer's table plus a few request clips, with
// known lengths, frame rates and morph tracks; a skeleton whose face bones
// carry morphs; and a model of two morph meshes on that skeleton.

#include <cstdint>
#include <string>
#include <vector>

#include "testing/fas_writer.hpp"

namespace zvk_testing::flyer_data {

// Every clip lasts 24 frames at 24 frames a second (1 s), except:
// "throw_a" 12 frames at 24 (0.5 s), "throw_b" 30 frames at 30 (1 s),
// "med_na_kpch_throw_ph_lb" 48 frames at 24 (2 s) and "face_talk", 10
// frames at 10, whose morph tracks drive bone 2 ("Jaw", offsets 0 and 2)
// to 0.5 and 1, bone 3 ("Brow", offset 1) to 1, and bone 4 ("head", which
// has no morphs) and bone 9 (none) to 1. The hover clips hold bone 1 at its
// bind rotation; the brake clips of row 5 turn it by -0.6 radians about z.
fas::Set animation_set();
std::vector<std::uint8_t> animation_set_bytes();

// Bones: "root", "spine", "Jaw" (3 morphs), "Brow" (2 morphs), "head"; so
// the morph bases are 0, 0, 0, 3, 5.
std::vector<std::uint8_t> skeleton_bytes();
inline constexpr std::uint32_t kBones = 5;

// Two primary draws of 500 and 4 vertices, each skinned to bone 0 and
// carrying morphs: the first moves vertex 7 by (0, 2, 0) under morph 1 and
// vertex 1 by (1, 0, 0) under morph 3; the second moves its vertex 0 by
// (0, 0, 1) under morph 0. Written to sit beside `skeleton_bytes` in one
// folder.
std::vector<std::uint8_t> face_model_bytes();

}  // namespace zvk_testing::flyer_data
