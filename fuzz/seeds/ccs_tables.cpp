/*
 * Gives two text seeds, the tests' crowd tables and a short script with doubled and unclosed
 * quotes.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/game_data/crowd_tables.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_ccs_tables() {
    return text_seeds({{"CSCrowd.cli", zvk_testing::game_data::kCrowdTables},
                       {"quotes.cli", "ccs.addccsitem \"a b\"\"c\" \"open\nccs.clearalltables\n"}});
}

}  // namespace zvk_fuzz
