/*
 * Writes two bone chains, of four and two bones, the second with 40 as the writer's extra
 * argument.
 */
#include "fuzz/seeds/seeds.hpp"
#include "fuzz/seeds/skl_bones.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_skl() {
    std::vector<Seed> out;
    out.push_back(seed("chain", zvk_testing::skl::write(skl_bones(4))));
    out.push_back(seed("far_table", zvk_testing::skl::write(skl_bones(2), 40)));
    return out;
}

}  // namespace zvk_fuzz
