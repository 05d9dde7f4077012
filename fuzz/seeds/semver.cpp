/*
 * Gives texts with a version on the first line and a requirement on the second, such as 1.2.3
 * against ^1.2.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_semver() {
    std::vector<Seed> out;
    out.push_back(seed_text("caret", "1.2.3\n^1.2"));
    out.push_back(seed_text("pre", "1.0.0-alpha.1+build.5\n>=1.0.0-alpha, <2"));
    out.push_back(seed_text("mixed", "0.1.4\n~0.1.2, =0.1.4, *, 0.x"));
    return out;
}

}  // namespace zvk_fuzz
