/*
 * Gives the full pack_files folder as one seed, with a Gameplay manifest.
 */
#include "fuzz/seeds/pack_files.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_pack_slots() {
    std::vector<Seed> out;
    out.push_back(Seed{"every_part", folder(pack_files("", {.id = "demo.pack", .kind = "Gameplay"}))});
    return out;
}

}  // namespace zvk_fuzz
