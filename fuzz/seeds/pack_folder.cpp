/*
 * Gives two pack folders spelled out by hand, one with a manifest and one without. folder() turns
 * the entries into one byte string of length-prefixed names and contents.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_pack_folder() {
    std::vector<Seed> out;
    // The last name ends in a slash, which marks an empty folder, so its bytes are empty too.
    out.push_back(Seed{"small", folder({text_file("pack.ron", "Pack(id: \"demo.pack\", name: \"Demo\", version: \"1.0.0\")"),
                                        text_file("textures/textures.txt", "wood.png = stadium/wood.fsh\n"),
                                        text_file("textures/wood.png", "not a picture"),
                                        text_file("disc/stadium/england/x.fsh", "x"),
                                        text_file("looks/england.ron", "(exposure: 1.5)"),
                                        text_file("empty/", "")})});
    out.push_back(Seed{"no_manifest", folder({text_file("notes.txt", "n")})});
    return out;
}

}  // namespace zvk_fuzz
