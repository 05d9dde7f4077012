#pragma once
// The seeker race and its tuning, as the match holds them. The race itself
// (its Whisket, seekers and clock) is added with the seeker race; until
// then a match never starts one and the state text prints it as None.

namespace zvk_sim::race {

struct RaceRules {};

struct Race {};

}  // namespace zvk_sim::race
