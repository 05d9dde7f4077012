#pragma once
// The areas of the synthetic game data, one file each.

#include "testing/game_data/sink.hpp"

namespace zvk_testing::game_data {

// The "sum_fe" stadium and its sky, the normal hoop, their texture banks
// and render stages.
void write_stadium(Sink& sink);

// A short movie of the old format where the front end asks for its intro.
void write_movies(Sink& sink);

// The match effects: texture groups, effect blocks and goal settings in
// the effect folders of "sum_fe" and "hoopnorm".
void write_effects(Sink& sink);

}  // namespace zvk_testing::game_data
