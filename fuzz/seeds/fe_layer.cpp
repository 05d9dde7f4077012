#include <vector>

#include "fuzz/seeds/seeds.hpp"
#include "testing/vso_assembler.hpp"

namespace zvk_fuzz {

// Layer data with every object kind and every chunk kind, children nested
// two deep, and an animated sprite whose program uses every opcode.
std::vector<std::uint8_t> every_layer_record() {
    using Words = std::vector<std::uint32_t>;
    const auto ins = [](std::uint32_t op, std::uint32_t b, std::uint32_t high = 0) {
        return op << 24 | (b & 0xFF) << 16 | (high & 0xFF) << 8;
    };
    Words program;
    for (std::uint32_t op = 1; op <= 22; ++op) {
        if (op != 2 && op != 4) program.push_back(ins(op, 3, 1));
    }
    program.push_back(ins(5, 255));
    program.push_back(ins(9, 1));
    program.push_back(ins(6, 0));
    program.push_back(ins(2, 50));
    program.push_back(ins(4, 3));
    program.push_back(zvk_testing::vso::tag_word("ASPd"));
    Words camera(14, 0x10000);
    camera[12] = 1;
    camera[13] = 3;

    zvk_testing::vso::Assembler a;
    a.layer_data()
        .object("BMNU", Words{4}, 1, 0x10)
        .chunk("POS ", Words{0x10000, 0x20000, 0})
        .chunk("BMNE", Words{1, 0xAB})
        .chunk("BMNP", Words{1, 3})
        .chunk("BMNP", Words{0, 2})
        .chunk("BMNP", Words{4})
        .chunk("OVNT", Words{5, 0x1234})
        .object("TEXT", Words{1, 2, 3, 4}, 2, 0)
        .chunk("TEXt", Words{7})
        .chunk("COL ", Words{4, 0x8000, 0x8000, 0x8000, 0x10000})
        .object("SPRT", Words{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFFFF}, 3, 0)
        .chunk("POSX", Words{0x10000})
        .chunk("POSY", Words{0x10000})
        .chunk("POSZ", Words{0x10000})
        .close()
        .chunk("COL ", Words{2, 0x4000})
        .close()
        .chunk("SIZE", Words{64, 32})
        .chunk("HEAD", Words{0x5A0000})
        .chunk("UDTA", Words{2, 0x41424344, 5, 6})
        .close()
        .object("CMRA", camera, 4, 0)
        .close()
        .object("MODL", Words{1, 2}, 5, 0)
        .close()
        .object("PUPT", Words(5, 1), 6, 0)
        .close()
        .object("ASPT", Words{0, 8, 0, 1, 2, 3, 1, 0, 7, 16, 16}, 7, 0)
        .chunk("ASPD", program)
        .close()
        .object("PTCL", {}, 8, 0)
        .close()
        .object("KHHC", Words{1, 2, 3}, 9, 0)
        .close()
        .object("SLDR", Words{0, 0xA0000, 11, 0x50000}, 10, 0)
        .chunk("SLDE", Words{2, 9})
        .close()
        .object("PMNU", Words(4, 0), 11, 0)
        .close()
        .object("NULL", {}, 12, 0)
        .close()
        .word(0);
    return a.bytes();
}

std::vector<Seed> seeds_fe_layer() {
    std::vector<Seed> out;
    out.push_back(seed("every_record", every_layer_record()));
    zvk_testing::vso::Assembler ended;
    ended.layer_data().object("NULL", {}, 1, 0).close().word(1).word(0);
    out.push_back(seed("stray_one", ended.bytes()));
    return out;
}

}  // namespace zvk_fuzz
