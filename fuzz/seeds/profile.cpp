/*
 * Gives two profile texts from profile_ron: one with its folders set and two packs, flagged true
 * and false, and one from a default spec.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/pack_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_profile() {
    std::vector<Seed> out;
    out.push_back(seed_text("packs", zvk_testing::profile_ron({.data = "/games/old", .packs_dir = "packs",
                                                               .packs = {{"a.b", true}, {"c.d", false}}})));
    out.push_back(seed_text("empty", zvk_testing::profile_ron({})));
    return out;
}

}  // namespace zvk_fuzz
