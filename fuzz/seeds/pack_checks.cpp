/*
 * Makes two full packs with differing kind and engine, and a third folder of loose parts.
 */
#include "fuzz/seeds/pack_files.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_pack_checks() {
    std::vector<Seed> out;
    out.push_back(Seed{"visual", folder(pack_files("", {.id = "demo.pack", .engine = "0.1"}))});
    out.push_back(Seed{"gameplay", folder(pack_files("", {.id = "play.pack", .kind = "Gameplay"}))});
    // There is no pack.ron here, though shaders.ron is present with both its lists empty.
    out.push_back(Seed{"own_manifest", folder({text_file("textures/", ""), text_file("scripts/a.vso", "x"),
                                               text_file("shaders/shaders.ron", "(materials: [], post: [])")})});
    return out;
}

}  // namespace zvk_fuzz
