// The team update: the players' calls, the ball carrier, the keeper and the
// beaters. Until it is built a team's players act only through their paths,
// the formations and the fallback moves of the tick.

#include "zvk_sim/world.hpp"

namespace zvk_sim::world {

void Match::update_team(Index) {}

}  // namespace zvk_sim::world
