/*
 * Serialises the two shared models, one plain and one skinned with a morph, into a seed each.
 */
#include "fuzz/seeds/fpm_models.hpp"
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_fpm() {
    std::vector<Seed> out;
    out.push_back(seed("plain", zvk_testing::fpm::write(fpm_plain())));
    out.push_back(seed("skinned_morphs", zvk_testing::fpm::write(fpm_skinned())));
    return out;
}

}  // namespace zvk_fuzz
