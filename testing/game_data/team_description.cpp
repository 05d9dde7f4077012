/*
 * Hands the sink England's description text under the path of that team's folder.
 */
#include "testing/game_data/areas.hpp"
#include "testing/game_data/team_description.hpp"

namespace zvk_testing::game_data {

void write_team_descriptions(Sink& sink) {
    sink.put_text("teams/England/teamdescription.txt", kEnglandDescription);
}

}  // namespace zvk_testing::game_data
