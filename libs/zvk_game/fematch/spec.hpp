#pragma once
// The match the front-end flow chose, read from its load sets and data
// store: stadium, hoops, teams, skill, music, stadium sounds and match
// description. A value or load set the flow never set takes its default.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zvk_formats/loadset.hpp"
#include "zvk_frontend/session/flow.hpp"
#include "zvk_game/arena/match_spec.hpp"

namespace zvk_game::fematch {

arena::MatchSpec spec(const zvk_frontend::session::Flow& flow);

// The data store's 32-bit value of the entry of that name, or of that key.
std::optional<std::uint32_t> stored(const zvk_frontend::session::Flow& flow, std::string_view name);
std::optional<std::uint32_t> stored_key(const zvk_frontend::session::Flow& flow, std::uint32_t key);

// The load set that the data-store value of that name refers to (0 when
// the value is absent).
const zvk_formats::flow::LoadSet* load_set_of(const zvk_frontend::session::Flow& flow, std::string_view name);

// Words of a load set's folder path: the second is the text between the
// first "\" and the next (or the end), in ASCII lower case, none without a
// "\"; the last piece is what follows the last "\" (the whole path without
// one).
std::optional<std::string> second_word(std::string_view folder);
std::string_view last_piece(std::string_view folder);

}  // namespace zvk_game::fematch
