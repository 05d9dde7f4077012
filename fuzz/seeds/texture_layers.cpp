/*
 * Seeds pairs of folders joined into one input, the packs with their texture lists first and the
 * game's own banks second.
 */
#include "fuzz/seeds/seeds.hpp"
#include "fuzz/seeds/texture_banks.hpp"
#include "testing/pack_writer.hpp"
#include "testing/png_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_texture_layers() {
    const auto png = zvk_testing::write_png({.width = 1, .height = 1, .samples = {1, 2, 3, 255}});
    // Pack a keeps its list under textures and pack b at its root. The lists also vary in slashes,
    // case and line endings, and b includes a file that is not in the folder.
    const auto lists = folder({text_file("a/pack.ron", zvk_testing::pack_ron({.id = "a.pack"})),
                               text_file("a/textures/textures.txt", "# first\nwood.png = stadium/wood.fsh sky.fsh\n"
                                                                    "include more/more.txt\n"),
                               text_file("a/textures/more/more.txt", "../grass.png = stadium\\grass.fsh\r\n"),
                               {"a/textures/wood.png", png},
                               text_file("b/textures.txt", "wood2.png = STADIUM/WOOD.FSH\ninclude ../a/x.txt\n")});
    const auto game = folder({{"stadium/wood.fsh", bank_with_mips()}, {"sky.fsh", bank_with_palette()}});
    std::vector<Seed> out;
    out.push_back(seed("two_packs", join(lists, game)));
    // The list includes itself before its one entry, and the game part is empty.
    out.push_back(seed("loop", join(folder({text_file("l/a.txt", "include a.txt\nx.png = y.fsh\n")}), {})));
    return out;
}

}  // namespace zvk_fuzz
