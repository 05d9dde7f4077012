/*
 * Gives one full Gameplay pack and one folder without a pack.ron, holding a text and an empty
 * folder.
 */
#include "fuzz/seeds/pack_files.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_pack_build() {
    std::vector<Seed> out;
    out.push_back(Seed{"builds", folder(pack_files("", {.id = "demo.pack", .kind = "Gameplay"}))});
    out.push_back(Seed{"bare", folder({text_file("notes/a.txt", "a"), text_file("empty/", "")})});
    return out;
}

}  // namespace zvk_fuzz
