#pragma once
// The riders' keyframed clips: every clip of the flyer's table and every
// clip the arena asks a player for, and the Whisket's flutter.

#include <string>
#include <vector>

#include "testing/fas_writer.hpp"

namespace zvk_testing::game_data::clips {

// Every clip rotates bones of the rider's skeleton (figure::Bone) only.
fas::Set rider_set();

// The clip names the arena's requests use, each quadrant and side spelled out.
std::vector<std::string> request_names();

// "Whisket_Flutter", beating the two wings of `whisket_skeleton`.
fas::Set whisket_set();

// Bones "root", "wingL", "wingR".
std::vector<std::uint8_t> whisket_skeleton();

}  // namespace zvk_testing::game_data::clips
