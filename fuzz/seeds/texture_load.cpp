/*
 * Seeds one bank with a smaller level and one of palette indices.
 */
#include "fuzz/seeds/seeds.hpp"
#include "fuzz/seeds/texture_banks.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_texture_load() {
    std::vector<Seed> out;
    out.push_back(seed("mips", bank_with_mips()));
    out.push_back(seed("palette", bank_with_palette()));
    return out;
}

}  // namespace zvk_fuzz
