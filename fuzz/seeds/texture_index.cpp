/*
 * Seeds whole folders of texture banks and .gro text, so that names are looked up across files.
 */
#include "fuzz/seeds/gro_blocks.hpp"
#include "fuzz/seeds/seeds.hpp"
#include "fuzz/seeds/texture_banks.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_texture_index() {
    std::vector<Seed> out;
    // The name wood.fsh stands both in stadium and in its england subfolder, with a .gro file
    // beside each.
    out.push_back(Seed{"stadium", folder({{"stadium/wood.fsh", bank_with_mips()},
                                          {"stadium/england/wood.fsh", bank_with_mips()},
                                          {"stadium/w1.fsh", bank_with_palette()},
                                          {"sky.fsh", bank_with_palette()},
                                          text_file("stadium/stadium.gro", gro_text()),
                                          text_file("stadium/england/more.gro", gro_text())})});
    // Block one maps to two and two maps back to one, so following the names goes round in a ring.
    out.push_back(Seed{"ring", folder({text_file("a.gro", zvk_testing::write_gro({{"one", {{"map two"}}},
                                                                                    {"two", {{"map one"}}}}))})});
    return out;
}

}  // namespace zvk_fuzz
