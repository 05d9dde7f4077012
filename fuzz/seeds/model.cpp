/*
 * Joins a model and a skeleton into one input; the plain model gets an empty second part in place
 * of bones.
 */
#include "fuzz/seeds/fpm_models.hpp"
#include "fuzz/seeds/seeds.hpp"
#include "fuzz/seeds/skl_bones.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_model() {
    std::vector<Seed> out;
    out.push_back(seed("skinned", join(zvk_testing::fpm::write(fpm_skinned()), zvk_testing::skl::write(skl_bones(2)))));
    out.push_back(seed("plain", join(zvk_testing::fpm::write(fpm_plain()), {})));
    return out;
}

}  // namespace zvk_fuzz
