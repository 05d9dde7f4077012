/*
 * Assembles three programs with layer data and joins the first two with four frames of pad input.
 * One covers the record kinds, one is a small menu whose handlers are real functions in the same
 * program, and one has an extra word before the end. The assembler keeps its place between calls,
 * so the order of the calls sets the nesting.
 */
#include <vector>

#include "fuzz/seeds/seeds.hpp"
#include "testing/vso_assembler.hpp"
#include "zvk_formats/name_hash.hpp"

namespace zvk_fuzz {

// Layer data with every object kind and every chunk kind, children nested
// two deep, and an animated sprite whose program uses every opcode.
std::vector<std::uint8_t> every_layer_record() {
    using Words = std::vector<std::uint32_t>;
    // Packs the opcode into the top byte and the operands into the two below it, with the lowest
    // byte zero: ins(1, 3, 1) is 0x01030100.
    const auto ins = [](std::uint32_t op, std::uint32_t b, std::uint32_t high = 0) {
        return op << 24 | (b & 0xFF) << 16 | (high & 0xFF) << 8;
    };
    Words program;
    for (std::uint32_t op = 1; op <= 22; ++op) {
        // Opcodes 2 and 4 are held back here and added near the end of the program.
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
    // A chunk belongs to the object that is open at that point, and close() returns to its parent.
    // The SPRT sits in the TEXT, which sits in the BMNU, so the COL after the first close() is the
    // TEXT's, and SIZE, HEAD and UDTA are the BMNU's.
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

// Four frames of both pads' input words: accept, down, nothing, back.
std::vector<std::uint8_t> pad_frames() {
    std::vector<std::uint8_t> out(4 * 64, 0);
    // The first pair is spelled out so that the compiler can tell the list's type.
    for (const auto& [frame, word] : {std::pair{0, 4}, {1, 1}, {3, 7}}) {
        // A frame is 64 bytes, 32 for each pad and two for each word. Frame 3, word 7 lands at 192
        // + 14 = 206, and at 238 for the second pad.
        out[64 * frame + 2 * word] = 1;
        out[64 * frame + 32 + 2 * word] = 1;
    }
    return out;
}

// A menu of two entries and a button whose handlers print, a timer and a
// size action; the handlers' keys are the functions' name hashes.
std::vector<std::uint8_t> menu_screen() {
    using Words = std::vector<std::uint32_t>;
    using zvk_testing::vso::Op;
    zvk_testing::vso::Assembler a;
    // The format is passed first and then the handler's own first argument, in the order the print
    // call takes them.
    a.func("handler").enter(0, 8).op(Op::ADDRG, "format").op(Op::ARGP).op(Op::ADDRF, 0).op(Op::INDIRI4);
    a.op(Op::ARGI).call("@VRELL_Printf", Op::CALLV).op(Op::RETV).end();
    a.section(zvk_testing::vso::Section::Lit).label("format").string("%x");
    // This must be the hash of the very name given to func above, or the records would hold a key
    // that fits no function.
    const std::uint32_t h = zvk_formats::flow::name_hash("handler");
    a.layer_data().object("BMNU", Words{4}, 1, 0x90).chunk("BMNE", Words{3, h}).chunk("BMNE", Words{1, h});
    // Both entries are added before the menu is closed, which makes them its children; the button
    // with id 4 comes after and stands beside the menu.
    for (std::uint32_t id : {2, 3}) {
        // Parentheses give ten zero words, as many as the SPRT above has; braces would give the
        // two words 10 and 0.
        a.object("SPRT", Words(10, 0), id, 0x10).chunk("OVNT", Words{3, h}).chunk("OVNT", Words{4, h}).close();
    }
    a.close();
    a.object("SPRT", Words(10, 0), 4, 0x180);
    for (std::uint32_t n : {1, 5, 6, 9, 10}) a.chunk("OVNT", Words{n, h});
    a.close().word(0);
    return a.bytes();
}

std::vector<Seed> seeds_fe_layer() {
    std::vector<Seed> out;
    const std::vector<std::uint8_t> pads = pad_frames();
    out.push_back(seed("every_record", join(every_layer_record(), pads)));
    out.push_back(seed("menu_screen", join(menu_screen(), pads)));
    zvk_testing::vso::Assembler ended;
    // The word 1 stands after the closed object, where the other seeds go straight to the final 0.
    ended.layer_data().object("NULL", {}, 1, 0).close().word(1).word(0);
    out.push_back(seed("stray_one", join(ended.bytes(), {})));
    return out;
}

}  // namespace zvk_fuzz
