#pragma once
// The match's score "Intl": two sections of eight bars' tune with a bass
// line, each bar a segment, looping from the last bar to the first.

#include <vector>

#include "testing/audio_tree.hpp"

namespace zvk_testing::game_data {

// The tree's files with "Audio/Music/Intl/ZVKINT.mpf" and
// "Audio/Music/ZVKINT.mus" replaced by the score; its event 0 goes back to
// the first section, event 1 on to the second at once.
std::vector<audio_tree::File> with_match_score(std::vector<audio_tree::File> tree);

}  // namespace zvk_testing::game_data
