/*
 * Seeds a full team description, and a bare one whose key has no value or an empty one.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/game_data/team_description.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_uber_cutscene() {
    return text_seeds({{"teamdescription.txt", zvk_testing::game_data::kEnglandDescription},
                       {"bare.txt", "uber\nuber=\"\"\n"}});
}

}  // namespace zvk_fuzz
