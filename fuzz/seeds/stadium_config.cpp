/*
 * Gives a config with hoops and far changed, then one of defaults, both as to_text writes them.
 */
#include "fuzz/seeds/seeds.hpp"
#include "zvk_packs/stadium_config.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_stadium_config() {
    zvk_packs::StadiumConfig c;
    c.hoops = true;
    c.far = 12000;
    std::vector<Seed> out;
    out.push_back(seed_text("changed", c.to_text()));
    out.push_back(seed_text("defaults", zvk_packs::StadiumConfig{}.to_text()));
    return out;
}

}  // namespace zvk_fuzz
