/*
 * Checks Vso::parse and the methods of its result against objects made by the test assembler.
 * Source text goes through assemble to bytes plus a Layout of section offsets. The tests then
 * compare the parsed tables, damage the bytes at those offsets and compare the error text, or turn
 * the record back into a listing. Many expected numbers are counted by hand from kBase, so
 * changing its instructions, symbols or strings moves them in both the first parse test and the
 * mutation table. Messages are compared whole, so rewording one in the parser needs the same edit
 * here.
 */
#include "zvk_formats/vso.hpp"

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/vso_assembler.hpp"
#include "testing/vso_listing.hpp"
#include "zvk_formats/budget.hpp"
#include "zvk_formats/name_hash.hpp"

namespace {

using zvk_formats::vso::Function;
using zvk_formats::vso::Reloc;
using zvk_formats::vso::Vso;
using zvk_testing::vso::assemble;
using zvk_testing::vso::Layout;
using Bytes = std::vector<std::uint8_t>;

// Two functions, a relocated pointer in data, an import called twice, lit
// and bss. Code is 39 bytes, so data starts after one byte of padding.
constexpr const char* kBase = R"(
.header 0x12345678
.func main
    ENTER 8 4
    ADDRG table
    INDIRI4
    ARGI
    ADDRG @Print
    CALLI
    POP
    CNSTI4 0
    RETI
    END
    ENTER 0 0
    ADDRG @Print
    CALLV
    RETV
    END
.data
table: .word msg
.global counter
    .word 7
.lit
msg: .string "hi"
.bss
.global buffer
    .space 16
)";

// A failed assembly is recorded but doesn't stop the test; the caller goes on with an empty object
// rather than reading a value that isn't there. The error is streamed when the expectation fails,
// which is also when it exists.
zvk_testing::vso::Object built(const char* source) {
    auto obj = assemble(source);
    EXPECT_TRUE(obj) << obj.error();
    return obj ? *obj : zvk_testing::vso::Object{};
}

// Folds both outcomes into one string, so a case that parses against expectation shows up as
// "(parsed)" in the failure text.
std::string parse_error(const Bytes& bytes) {
    auto v = Vso::parse(bytes);
    return v ? std::string("(parsed)") : v.error().text();
}

// Writes lowest byte first: 0xC40 becomes 40 0C 00 00. The caller keeps at + 4 within the vector,
// since operator[] doesn't check.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// A byte is promoted to int before it is shifted. The top one is made unsigned first, because 0xFF
// shifted left by 24 doesn't fit a signed int.
std::uint32_t get32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(Vso, ParsesEveryTableOfAnAssembledObject) {
    const auto obj = built(kBase);
    auto v = Vso::parse(obj.bytes);
    ASSERT_TRUE(v) << v.error().text();
    EXPECT_EQ(v->header_word, 0x12345678u);
    ASSERT_EQ(v->symbols.size(), 3u);
    EXPECT_EQ(v->symbols[0], (zvk_formats::vso::Symbol{"main", "code", zvk_formats::flow::name_hash("main"), 0, 0x440}));
    EXPECT_EQ(v->symbols[1].section, "data");
    // The one word of table comes first, so counter sits 4 bytes into data.
    EXPECT_EQ(v->symbols[1].value, 4u);
    EXPECT_EQ(v->symbols[2].section, "bss");
    ASSERT_EQ(v->imports.size(), 1u);
    EXPECT_EQ(v->imports[0].name, "Print");
    EXPECT_EQ(v->imports[0].hash, zvk_formats::flow::name_hash("Print"));
    // ENTER takes 5 bytes, an opcode and 4 of operands, so the first ADDRG is at 5 and its operand
    // at 6. The second reloc is table's own word, which points to msg at the start of lit.
    EXPECT_EQ(v->relocs, (std::vector<Reloc>{{"code", "data", 6, 0}, {"data", "lit", 0, 0}}));
    ASSERT_EQ(v->import_refs.size(), 2u);
    // INDIRI4 and ARGI fill 10 and 11, which puts main's second ADDRG at 12 and its operand at 13.
    // The next function starts at 26, so its ADDRG is at 31 and the operand at 32. Both refs lead
    // to the single import.
    EXPECT_EQ(v->import_refs[0].offset, 13u);
    EXPECT_EQ(v->import_refs[1].offset, 32u);
    EXPECT_EQ(v->code.size(), 39u);
    EXPECT_EQ(v->data.size(), 8u);
    EXPECT_EQ(v->lit, (Bytes{'h', 'i', 0}));
    EXPECT_EQ(v->bss_size, 16u);
    auto f = v->functions();
    ASSERT_TRUE(f) << f.error().text();
    // Ends are exclusive: 26 closes main and opens the next function. That one has no symbol, so
    // its name is made from its start in hex, 26 being 1a.
    EXPECT_EQ(*f, (std::vector<Function>{{"main", 0, 26}, {"sub_1a", 26, 39}}));
}

TEST(Vso, EmptyObjectIsTheBareHeader) {
    const Bytes bytes = zvk_testing::vso::Assembler().bytes();
    ASSERT_EQ(bytes.size(), 88u);
    auto v = Vso::parse(bytes);
    ASSERT_TRUE(v) << v.error().text();
    EXPECT_TRUE(v->symbols.empty());
    EXPECT_TRUE(v->functions()->empty());
}

TEST(Vso, DataWordWithAllOnesAddendPointsOneBeforeLit) {
    auto v = Vso::parse(built(".data\n.word lit-1\n.lit\n.string \"x\"\n").bytes);
    ASSERT_TRUE(v) << v.error().text();
    ASSERT_EQ(v->relocs.size(), 1u);
    // The addend is the upper 24 bits of the word taken as signed, so 0xFFFFFF means -1 and not
    // 16,777,215.
    EXPECT_EQ(v->relocs[0], (Reloc{"data", "lit", 0, -1}));
    // Assembled: low byte 3, upper bits 0xFFFFFF.
    EXPECT_EQ(get32(v->data, 0), 0xFFFFFF03u);
}

TEST(Vso, SymbolAtZeroOfEmptySectionIsAcceptedAtItsSizeRefused) {
    EXPECT_EQ(parse_error(built(".bss\n.global zero\n").bytes), "(parsed)");
    // The word makes data 4 bytes long and at_end has the value 4. A value has to be below the
    // section's size; 0 in an empty section is the exception tested above.
    EXPECT_EQ(parse_error(built(".data\n.word 1\n.global at_end\n").bytes), "symbol 0 points outside its section");
}

TEST(Vso, FunctionNamesComeFromTheLastSymbolAtTheirStart) {
    zvk_testing::vso::Assembler a;
    // Both symbols have the value 0, and the later one gives the name. ENTER, RETV and END take 5
    // + 1 + 1 = 7 bytes, so the unnamed function starts at 7.
    a.func("first").global("second").enter(0, 0).op(zvk_testing::vso::Op::RETV).end();
    a.enter(0, 0).op(zvk_testing::vso::Op::RETV).end();
    auto v = Vso::parse(a.bytes());
    ASSERT_TRUE(v) << v.error().text();
    EXPECT_EQ(*v->functions(), (std::vector<Function>{{"second", 0, 7}, {"sub_7", 7, 14}}));
}

TEST(Vso, SymbolsAndImportsSharingOneNameStayWithinTheBudget) {
    // Every symbol and import points at symbol 0's name, the first string.
    const auto shared = [](std::size_t symbols, std::size_t length) {
        zvk_testing::vso::Assembler a;
        a.section(zvk_testing::vso::Section::Data).word(0);
        a.symbol(std::string(length, 'n'), 0, zvk_formats::vso::kFlagData);
        for (std::size_t k = 1; k < symbols; ++k) a.symbol("s", 0, zvk_formats::vso::kFlagData);
        a.import("one");
        a.import("two");
        auto obj = a.build();
        EXPECT_TRUE(obj) << obj.error();
        // A symbol entry is 16 bytes and an import entry 12, and both begin with the offset of
        // their name in the strings. Writing 0 there redirects the name and leaves the value and
        // flags as built.
        for (std::size_t k = 0; k < symbols; ++k) put32(obj->bytes, obj->layout.symbols + 16 * k, 0);
        for (std::size_t k = 0; k < 2; ++k) put32(obj->bytes, obj->layout.imports + 12 * k, 0);
        return obj->bytes;
    };
    auto v = Vso::parse(shared(3, 5));
    ASSERT_TRUE(v) << v.error().text();
    for (const auto& s : v->symbols) EXPECT_EQ(s.name, "nnnnn");
    for (const auto& i : v->imports) EXPECT_EQ(i.name, "nnnnn");

    // 10,000 copies of a 50,000-byte name.
    const Bytes hostile = shared(10000, 50000);
    // The symbol entries take 160,000 bytes, yet their names would expand to 10,000 x 50,000 =
    // 500,000,000. The limit depends on the file's size, so the expected text asks Budget for it
    // instead of fixing a number.
    EXPECT_EQ(parse_error(hostile), fmt::format("symbol and import names expand past {} bytes",
                                                zvk_formats::util::Budget::for_size(hostile.size()).limit));
}

TEST(Vso, ListingReadsBackAsItsSource) {
    // Every operand form the listing prints: plain, signed, float, bits,
    // relocated, imported, branch targets.
    const std::string source = R"(.func main
    ENTER 16 8
    CNSTI1 255
    CV26 1
    CNSTU2 65535
    CNSTI4 -7
    CNSTU4 0xfffffff9
    CNSTF4 1.5
    CNSTF4 -0
    CNSTF4 0x7fc00000
    CNSTP4 lit+0x3
    ADDRL 4
    ADDRF 0
    ASGNB 6
    ADDRG data+0x4
    ADDRG bss
    ADDRG @Native
    CALLV
    LTI code+0x5
    EQF code-0x10
    RETV
    END
.global helper
    ENTER 0 0
    ADDRG main
    ADDRG code+0x1
    CALLI
    RETI
    END
; sub_62
    ENTER 4 0
    RETV
    END
)";
    // A relocated word holds a section and an addend but no symbol name, so "ADDRG main" comes
    // back as "ADDRG code": main is at offset 0. The rest of the source has to match character for
    // character.
    const std::string canonical = [&] {
        std::string s = source;
        s.replace(s.find("ADDRG main"), 10, "ADDRG code");
        return s;
    }();
    // These sections give the data, bss and lit operands something to point at. The listing covers
    // code alone, so they are added here and not to the text it is compared with.
    auto obj = assemble(source + ".data\n.space 8\n.lit\n.string \"abc\"\n.bss\n.space 4\n");
    ASSERT_TRUE(obj) << obj.error();
    auto v = Vso::parse(obj->bytes);
    ASSERT_TRUE(v) << v.error().text();
    EXPECT_EQ(zvk_testing::vso::listing(*v), canonical);
}

TEST(Vso, DisassembleStopsAtTheRangeEnd) {
    auto v = Vso::parse(built(".func f\nENTER 0 0\nRETV\nEND\n").bytes);
    ASSERT_TRUE(v);
    auto list = v->disassemble(0, 7);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[1].name, "RETV");
    EXPECT_EQ((*list)[1].offset, 5u);
    // ENTER needs 5 bytes, so an end of 3 cuts through it, while 9 lies beyond the 7 bytes of
    // code. Both give the same message.
    EXPECT_EQ(v->disassemble(0, 3).error().text(), "function at 0x0 runs past its end");
    EXPECT_EQ(v->disassemble(0, 9).error().text(), "function at 0x0 runs past its end");
}

// One kind of damage and the whole message it must cause. The Layout passed to mutate describes
// the undamaged object, so its offsets don't follow bytes that the mutation adds or removes.
struct Mutation {
    std::string what;
    std::function<void(Bytes&, const Layout&)> mutate;
    std::string expect;
};

// The names main, counter and buffer take 5 + 8 + 7 = 20 bytes with their terminators, so Print
// starts at 0x14 in the strings and its terminator is at 25. In the code, byte 25 is main's END
// and byte 19 its CNSTI4. CNSTI4 is 5 bytes long like ENTER, so replacing its opcode with 0 leaves
// the later instructions where they were.
TEST(Vso, MutatedObjectsGiveTheirMessages) {
    const auto base = built(kBase);
    const Layout& l = base.layout;
    const std::size_t code_end = l.code + 39;
    // The padding cases need exactly one byte between code and data; without it they would damage
    // something else.
    ASSERT_EQ(l.data, code_end + 1);
    // Some cases change two fields so that an earlier check still holds and the intended one is
    // reached. Raising the symbol count at 78 from 3 to 4 needs the name total at 76 raised from 4
    // to 5, since 4 symbols and 1 import make 5; the imports are then found one 16-byte entry too
    // early. Likewise the import ref size at 56 grows by 8 along with its count at 84, which
    // leaves the file 8 bytes short.
    const std::vector<Mutation> cases = {
        {"wrong magic", [](Bytes& b, auto&) { b[0] = 'X'; }, "not a JBOF/.vso file"},
        {"three bytes", [](Bytes& b, auto&) { b.resize(3); }, "not a JBOF/.vso file"},
        {"cut header", [](Bytes& b, auto&) { b.resize(40); }, "read of 88 bytes at 0x0 past end of data"},
        {"version 2", [](Bytes& b, auto&) { put16(b, 4, 2); }, "unexpected header values"},
        {"reserved at 36", [](Bytes& b, auto&) { b[36] = 1; }, "unexpected header values"},
        {"reserved at 86", [](Bytes& b, auto&) { b[87] = 1; }, "unexpected header values"},
        {"reloc size vs count", [](Bytes& b, auto&) { put32(b, 48, get32(b, 48) + 8); },
         "header counts disagree with section sizes"},
        {"import ref size vs count", [](Bytes& b, auto&) { put16(b, 84, 3); },
         "header counts disagree with section sizes"},
        {"total names", [](Bytes& b, auto&) { put16(b, 76, 5); }, "header counts disagree with section sizes"},
        {"symbol count vs import offset", [](Bytes& b, auto&) { put16(b, 78, 4); put16(b, 76, 5); },
         fmt::format("section at {:#x}, does not follow the previous one (expected {:#x})", l.imports, l.imports + 16)},
        {"data 4 bytes late", [](Bytes& b, auto& l) { put32(b, 20, static_cast<std::uint32_t>(l.data + 4)); },
         fmt::format("section at {:#x}, does not follow the previous one (expected {:#x})", l.data + 4, code_end)},
        {"non-zero padding", [code_end](Bytes& b, auto&) { b[code_end] = 0xAA; },
         fmt::format("section at {:#x}, does not follow the previous one (expected {:#x})", l.data, code_end)},
        {"section past the end", [](Bytes& b, auto&) { put32(b, 56, get32(b, 56) + 8); put16(b, 84, 3); },
         "file has -8 bytes after the last section"},
        {"file cut short", [](Bytes& b, auto&) { b.resize(b.size() - 4); }, "file has -4 bytes after the last section"},
        {"trailing byte", [](Bytes& b, auto&) { b.push_back(0); }, "file has 1 bytes after the last section"},
        {"symbol with two section bits", [](Bytes& b, auto& l) { put32(b, l.symbols + 12, 0xC40); },
         "symbol 0: bad flags 0xc40 or name"},
        {"symbol without section bit", [](Bytes& b, auto& l) { put32(b, l.symbols + 16 + 12, 0x40); },
         "symbol 1: bad flags 0x40 or name"},
        {"symbol name past strings", [](Bytes& b, auto& l) { put32(b, l.symbols + 16, 0x1000); },
         "symbol 1: bad flags 0x800 or name"},
        {"data symbol at data size", [](Bytes& b, auto& l) { put32(b, l.symbols + 16 + 8, 8); },
         "symbol 1 points outside its section"},
        {"bss symbol at bss size", [](Bytes& b, auto& l) { put32(b, l.symbols + 32 + 8, 16); },
         "symbol 2 points outside its section"},
        {"unterminated name", [](Bytes& b, auto& l) { b[l.strings + 25] = 'x'; }, "unterminated string at 0x14"},
        {"import runtime word", [](Bytes& b, auto& l) { put32(b, l.imports + 8, 1); }, "import 0: unexpected runtime fields"},
        {"import name past strings", [](Bytes& b, auto& l) { put32(b, l.imports, 0x1000000); },
         "import 0: unexpected runtime fields"},
        {"reloc type", [](Bytes& b, auto& l) { b[l.relocs + 4] = 5; }, "reloc 0 malformed"},
        {"reloc held in bss", [](Bytes& b, auto& l) { b[l.relocs + 8 + 5] = 2; }, "reloc 1 malformed"},
        {"reloc reserved", [](Bytes& b, auto& l) { b[l.relocs + 7] = 1; }, "reloc 0 malformed"},
        {"reloc word past its section", [](Bytes& b, auto& l) { put32(b, l.relocs + 8, 5); }, "reloc 1 malformed"},
        {"reloc target byte", [](Bytes& b, auto& l) { b[l.data] = 7; }, "reloc 1: bad target section 7"},
        {"import ref type", [](Bytes& b, auto& l) { put32(b, l.import_refs + 4, 3); },
         "import ref 0 does not hold an import number"},
        {"import index out of range", [](Bytes& b, auto& l) { put32(b, l.code + 13, (3u << 8) | 0xFF); },
         "import ref 0 does not hold an import number"},
        {"import ref word not an import", [](Bytes& b, auto& l) { put32(b, l.import_refs + 8, 6); },
         "import ref 1 does not hold an import number"},
        {"fix-up off its operand", [](Bytes& b, auto& l) { put32(b, l.relocs, 7); },
         "a code fix-up is not on an instruction operand"},
        {"fix-up on an ENTER operand", [](Bytes& b, auto& l) { put32(b, l.code + 27, 0); put32(b, l.relocs, 27); },
         "a code fix-up is not on an instruction operand"},
        {"two fix-ups on one word", [](Bytes& b, auto& l) { put32(b, l.import_refs + 8, 13); },
         "a code fix-up is not on an instruction operand"},
        {"ADDRG without fix-up", [](Bytes& b, auto&) { put16(b, 82, 1); put32(b, 48, 8); put32(b, 52, get32(b, 52) - 8);
                                          // Removes the first reloc, the one on main's ADDRG
                                          // table. The count and size drop to 1 and 8, the import
                                          // refs that follow move up by 8, and the bytes go last,
                                          // at the reloc offset held at 44. Header and file length
                                          // still agree, so the bare operand is what gets
                                          // reported.
                                          b.erase(b.begin() + static_cast<std::ptrdiff_t>(get32(b, 44)),
                                                  b.begin() + static_cast<std::ptrdiff_t>(get32(b, 44)) + 8); },
         "an ADDRG operand has no fix-up"},
        {"unknown opcode", [](Bytes& b, auto& l) { b[l.code + 25] = 23; }, "unknown opcode 0x17 at 0x19"},
        {"second ENTER", [](Bytes& b, auto& l) { b[l.code + 19] = 0; },
         "function at 0x0 is not ENTER ... END"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps the damage from adding up.
        Bytes b = base.bytes;
        c.mutate(b, l);
        EXPECT_EQ(parse_error(b), c.expect) << c.what;
    }
}

TEST(Vso, CodeShapesAreChecked) {
    // The offsets in the messages come from the 5-byte ENTER. With END straight after it the first
    // function is 6 bytes long, so RETV is met at 0x6 where an ENTER is due. The symbol g gets the
    // value 5, inside f. A plain 0x10 after ADDRG assembles without a fix-up, and that is refused.
    const struct {
        const char* source;
        const char* expect;
    } cases[] = {
        {".func f\nENTER 0 0\nRETV\nEND\nPOP\n", "code ends inside a function"},
        {".func f\nENTER 0 0\nRETV\nEND\n.byte 0x17\n", "unknown opcode 0x17 at 0x7"},
        {".func f\nENTER 0 0\nENTER 0 0\nRETV\nEND\n", "function at 0x0 is not ENTER ... END"},
        {".func f\nENTER 0 0\nEND\nRETV\nEND\n", "function at 0x6 is not ENTER ... END"},
        {".func f\nENTER 0 0\n.global g\nRETV\nEND\n", "a code symbol does not point at a function start"},
        {".func f\nENTER 0 0\nADDRG 0x10\nRETV\nEND\n", "an ADDRG operand has no fix-up"},
        {".func f\nENTER 0 0\nADDRF data\nRETV\nEND\n.data\n.word 0\n", "(assembler)"},
    };
    for (const auto& c : cases) {
        auto obj = assemble(c.source);
        // This marker means the assembler itself must refuse the source, so there are no bytes to
        // parse.
        if (std::string(c.expect) == "(assembler)") {
            EXPECT_FALSE(obj) << c.source;
            continue;
        }
        ASSERT_TRUE(obj) << obj.error();
        EXPECT_EQ(parse_error(obj->bytes), c.expect) << c.source;
    }
}

// The record helpers write what the screen readers will look for: layer tags
// as multi-letter constants and resource names behind lit relocations.
TEST(Vso, RecordHelpersBuildParseableData) {
    using zvk_testing::vso::Assembler;
    using zvk_testing::vso::ResourceRecord;
    Assembler a;
    const std::uint32_t pos[] = {0, 0, 0};
    a.layer_data().object("SPRT", std::vector<std::uint32_t>(10, 0), 7, 0).chunk("POS ", pos).close().word(0);
    const ResourceRecord records[] = {{1, "tex.fsh", std::nullopt, 0x04030201, 0xABCD, {{"a", "b", 5}}}};
    zvk_testing::vso::resource_data(a, records);
    auto v = Vso::parse(a.bytes());
    ASSERT_TRUE(v) << v.error().text();
    EXPECT_EQ(v->symbols[0].name, "_LayerData");
    // A tag is one word with its first letter in the highest byte, so little-endian data holds
    // "SPRT" backwards.
    EXPECT_EQ((Bytes{v->data.begin(), v->data.begin() + 4}), (Bytes{'T', 'R', 'P', 'S'}));
    // The object's tag is word 0, followed by the 10 zeros and the two numbers 7 and 0, which puts
    // the first chunk's tag at word 13.
    EXPECT_EQ(get32(v->data, 4 * 13), zvk_testing::vso::tag_word("POS "));
    EXPECT_EQ(v->symbols[1].name, "_ResourceData");
    const std::uint32_t table = v->symbols[1].value;
    // name -> lit "tex.fsh", no second name, choice list -> data, then the
    // choice entry's two names -> lit.
    std::vector<Reloc> want = {{"data", "lit", table + 4, 0},
                               {"data", "data", table + 24, static_cast<std::int32_t>(table + 56)},
                               {"data", "lit", table + 60, 8},
                               {"data", "lit", table + 64, 10}};
    // The addends 8 and 10 are string offsets in lit: "tex.fsh" takes 8 bytes with its terminator,
    // and "a" takes 2 more before "b".
    EXPECT_EQ(v->relocs, want);
    EXPECT_EQ(get32(v->data, table + 56), 0xABCDu);
    EXPECT_EQ(get32(v->data, table + 68), 5u);
}

// Random damage to a valid object must give an error or a record, never a
// crash, a hang or a read out of bounds (the sanitizers watch).
TEST(Vso, RandomMutationsNeverCrash) {
    const Bytes base = built(kBase).bytes;
    // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
    std::mt19937 rng(7);
    int parsed = 0;
    for (int n = 0; n < 20000; ++n) {
        Bytes b = base;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // The size is read again for each edit because an earlier one may have shortened the
            // vector. Cutting to at + 1 leaves at least one byte, so the remainder is never taken
            // by zero.
            const std::size_t at = rng() % b.size();
            switch (rng() % 4) {
                case 0: b[at] = static_cast<std::uint8_t>(rng()); break;
                case 1: b[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
                // Puts a small number into an aligned header word, which gives believable counts,
                // sizes and offsets more often than single-byte noise would. The size test keeps
                // put32 inside a shortened vector.
                case 2: if (at + 4 <= b.size() && at < 88) put32(b, at & ~std::size_t{3}, rng() % 256); break;
                default: b.resize(at + 1); break;
            }
        }
        auto v = Vso::parse(b);
        if (!v) {
            EXPECT_FALSE(v.error().text().empty());
            continue;
        }
        ++parsed;
        if (auto f = v->functions()) {
            // The result is dropped: damaged code may give an error here, and the point is that
            // the call returns.
            for (const auto& fn : *f) (void)v->disassemble(fn.start, fn.end);
        }
        (void)zvk_testing::vso::listing(*v);
    }
    // If no mutant parsed, the calls on a parsed record above would have gone untested.
    EXPECT_GT(parsed, 0);
}

}  // namespace
