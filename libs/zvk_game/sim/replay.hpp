#pragma once
// The JSON replay of a match: players, hoops, events and 12 frames a
// second, in one line that other tools can read and draw.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_game/sim/play_by_play.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::sim {

// The team label of a script path: "England (team_1)" for
// "teams/England/team_1.cli", the path itself without a "/".
std::string team_label(std::string_view script);

// Two decimals with trailing zeros and point stripped; "null" when the
// number is not finite, which JSON has no word for.
std::string replay_number(double value);

// A JSON string, quotes included, of the text's bytes read as UTF-8 with
// broken sequences replaced.
std::string json_string(std::string_view text);

// One frame: each player's x and z, the ball's x, z, y, whether it is held,
// then the race flag and the Whisket's x, z, y.
void add_frame(const zvk_sim::world::Match& match, std::vector<double>& out);

// The replay's text in the order it is written, so that none of a long
// match need be held: the head ("hz" to the opening of "events"), one
// `event_text` per event record, `frames_start`, one `frame_text` per
// frame, then `replay_tail`.
std::string replay_head(const std::array<std::string, 2>& teams, const zvk_sim::world::Match& match);
std::string event_text(const Line& line, bool first);
inline constexpr std::string_view frames_start = "],\"frames\":[";
// One frame of the "frames" array; a comma in front of all but the first.
std::string frame_text(const std::vector<double>& frame, bool first);
inline constexpr std::string_view replay_tail = "]}";

}  // namespace zvk_game::sim
