/*
 * Stores the shared render-stage text, unchanged, as a single text seed.
 */
#include "fuzz/seeds/gro_blocks.hpp"
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_gro() {
    std::vector<Seed> out;
    out.push_back(seed_text("blocks", gro_text()));
    return out;
}

}  // namespace zvk_fuzz
