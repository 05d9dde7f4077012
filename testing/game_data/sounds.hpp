#pragma once
// The match's synthesized sounds: crowd beds that swell, cheers, a goal
// roar, a whistle, ball strikes and a Rammet's clang, in one bank "match"
// of the sound table with the sound maps that the match sounds read.

#include <cstdint>
#include <vector>

#include "testing/audio_tree.hpp"

namespace zvk_testing::game_data {

// The tree's files with "Audio/banks.dat" and its table grown by the bank
// "match", and the maps "Audio/Stadium/england/crowd.map", "stadium.map"
// beside it, "Audio/cats/lobbet.map", "Audio/cats/rammet.map" and
// "Audio/cats/chaser.map", and the cutscene cues' "Audio/cats/UEng.map",
// "Audio/cats/cutcrowd.map" and "Audio/Stadium/Brk_Sum/stadium.map".
std::vector<audio_tree::File> with_match_sounds(std::vector<audio_tree::File> tree);

}  // namespace zvk_testing::game_data
