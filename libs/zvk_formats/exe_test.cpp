/*
 * Checks the executable reader against images built in memory by the test writer, and checks the
 * writer itself against objdump. The PeSections tests cover header reading, address mapping and
 * the exact error for files cut or patched at chosen bytes. The CardNumbers tests do the same for
 * the card table and its content rules. The last test runs an outside program, so that reader and
 * writer are not merely agreeing with each other.
 */
#include "zvk_formats/exe.hpp"

#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/byte_buffer.hpp"
#include "testing/exe_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"

namespace {

using zvk_formats::exe::card_numbers;
using zvk_formats::exe::pe_sections;
namespace writer = zvk_testing::exe;
using Bytes = std::vector<std::uint8_t>;

// Turns a result into text that can be compared. A read that unexpectedly succeeds becomes
// "(read)", so it shows up as an ordinary mismatch and error() is not called on a good result.
template <class T>
std::string error_of(const T& result) {
    return result ? std::string("(read)") : result.error().text();
}

writer::Image small_image() {
    writer::Image image;
    image.sections.push_back({.name = ".text", .virtual_address = 0x1000, .data = Bytes(0x300, 0x90),
                              .characteristics = 0x60000020});
    image.sections.push_back({.name = ".rdata", .virtual_address = 0x3000, .data = Bytes(0x10, 1)});
    // Has a virtual size but no data, so it takes up addresses without any file bytes behind them.
    image.sections.push_back({.name = ".bss", .virtual_address = 0x4000, .virtual_size = 0x800,
                              .characteristics = 0xC0000080});
    return image;
}

TEST(PeSections, ReadsTheHeaderAndMapsAddresses) {
    auto s = pe_sections(writer::write(small_image()));
    ASSERT_TRUE(s) << s.error().text();
    EXPECT_EQ(s->image_base, 0x400000u);
    // The writer pads raw data to 0x200-byte steps: 0x300 bytes of .text become 0x400, and 0x10
    // bytes of .rdata become 0x200. That puts .rdata at 0x200 + 0x400 = 0x600.
    const std::vector<zvk_formats::exe::Section> want = {{0x1000, 0x400, 0x200}, {0x3000, 0x200, 0x600}, {0x4000, 0, 0}};
    EXPECT_EQ(s->sections, want);
    EXPECT_EQ(s->offset_of(0x401000), 0x200u);
    // The last raw byte of .text: 0x13FF - 0x1000 + 0x200 = 0x5FF. The next address is already
    // outside.
    EXPECT_EQ(s->offset_of(0x4013FF), 0x5FFu);
    EXPECT_EQ(s->offset_of(0x401400), std::nullopt);
    // Just past the 0x10 bytes given for .rdata but inside its padded raw range, so it still maps.
    EXPECT_EQ(s->offset_of(0x403010), 0x610u);
    EXPECT_EQ(s->offset_of(0x404000), std::nullopt) << "a section without raw data holds nothing";
    EXPECT_EQ(s->offset_of(0x3FFFFF), std::nullopt);
}

TEST(PeSections, RangesAndOffsetsDoNotWrap) {
    // The first section's range ends past 4 GiB; the second's raw data
    // lies near 4 GiB in the file.
    const zvk_formats::exe::Sections s{0x400000, {{0xFFBFF000, 0x500000, 0x200}, {0x1F1000, 0x1000, 0xFFFFF800}}};
    // The relative address is 0xFFBFFFFF, which lies 0xFFF into the first section, and 0xFFF +
    // 0x200 = 0x11FF. A section end computed in 32 bits would wrap to 0xFF000 and miss it.
    EXPECT_EQ(s.offset_of(0xFFFFFFFF), 0x11FFu);
    EXPECT_EQ(s.offset_of(0x400500), std::nullopt);
    // The table lies 0x988 into the second section, and 0xFFFFF800 + 0x988 needs a 33rd bit.
    EXPECT_EQ(s.offset_of(zvk_formats::exe::kCardTableAddress), 0x100000188u);
}

TEST(PeSections, HeaderErrors) {
    const Bytes good = writer::write(small_image());
    // Where the writer puts the PE header; the offsets expected below are counted from it.
    const std::uint64_t h = 0x80;
    auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
    auto patched = [&](std::size_t at, std::uint32_t v) {
        zvk_testing::ByteBuffer b{good};
        b.put32(at, v);
        return b.bytes;
    };
    // The cases follow the order in which pe_sections reads. Each cut leaves the wanted field one
    // or more bytes short, so the error names that field's offset: cut(63) holds three of the four
    // bytes at 60. The two long cuts use a 224-byte optional header and end inside the second and
    // third section records.
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {{'M'}, "read of 2 bytes at 0x0 past end of data"},
        {{'Z', 'M', 0}, "not an exe"},
        {cut(63), "read of 4 bytes at 0x3c past end of data"},
        {cut(h + 3), "read of 4 bytes at 0x80 past end of data"},
        {patched(h, 0x4551), "no PE header"},
        {cut(h + 7), "read of 2 bytes at 0x86 past end of data"},
        {cut(h + 21), "read of 2 bytes at 0x94 past end of data"},
        {cut(h + 55), "read of 4 bytes at 0xb4 past end of data"},
        {cut(h + 24 + 224 + 40 + 15), fmt::format("read of 4 bytes at {:#x} past end of data", h + 24 + 224 + 40 + 12)},
        {cut(h + 24 + 224 + 40 * 2 + 23), fmt::format("read of 4 bytes at {:#x} past end of data", h + 24 + 224 + 80 + 20)},
        // Offsets are formed in 64 bits: a header offset near 4 GiB is read
        // where it points, not wrapped to the start of the file.
        {patched(60, 0xFFFFFFFE), "read of 4 bytes at 0xfffffffe past end of data"},
    };
    // The size printed on failure tells which case broke.
    for (const auto& [bytes, want] : cases) EXPECT_EQ(error_of(pe_sections(bytes)), want) << bytes.size();
}

TEST(PeSections, OptionalHeaderSizePlacesTheSectionTable) {
    zvk_testing::ByteBuffer b{writer::write(small_image())};
    // The largest 16-bit size moves the first section record to 0x80 + 24 + 0xFFFF = 0x10097,
    // beyond the file. The error offset shows that the stated size is used, not a fixed 224.
    b.put16(0x80 + 20, 0xFFFF);  // optional header size
    b.put16(0x80 + 6, 2);
    auto s = pe_sections(b.bytes);
    EXPECT_EQ(error_of(s), fmt::format("read of 4 bytes at {:#x} past end of data", 0x80 + 24 + 0xFFFF + 12));
}

TEST(CardNumbers, ReadsTheTable) {
    const auto cards = writer::card_table();
    auto t = card_numbers(writer::game_exe({.cards = cards}));
    ASSERT_TRUE(t) << t.error().text();
    EXPECT_EQ(*t, cards);
}

TEST(CardNumbers, Errors) {
    EXPECT_EQ(error_of(card_numbers(Bytes{'M'})), "read of 2 bytes at 0x0 past end of data");
    // Has the right two-byte signature but is one byte too short for the header offset at 60.
    Bytes mz(63, 0);
    mz[0] = 'M';
    mz[1] = 'Z';
    EXPECT_EQ(error_of(card_numbers(mz)), "read of 4 bytes at 0x3c past end of data");

    auto short_section = writer::game_image({.cards = writer::card_table()});
    // The table starts 0x988 bytes into this section, so a raw size of 0x988 stops just before it,
    // while 0x989 below takes in its first byte, which is all that offset_of looks at.
    short_section.sections[1].raw_size = 0x988;
    EXPECT_EQ(error_of(card_numbers(writer::write(short_section))), "no card table");
    auto just_holds = writer::game_image({.cards = writer::card_table()});
    just_holds.sections[1].raw_size = 0x989;
    EXPECT_TRUE(card_numbers(writer::write(just_holds))) << "the table may run past the section";
    writer::Image no_rdata = writer::game_image({});
    no_rdata.sections.erase(no_rdata.sections.begin() + 1);
    EXPECT_EQ(error_of(card_numbers(writer::write(no_rdata))), "no card table");
    auto high_base = writer::game_image({.cards = writer::card_table()});
    // One above the table's address, so offset_of refuses it before looking at any section.
    high_base.image_base = 0x5F1989;
    EXPECT_EQ(error_of(card_numbers(writer::write(high_base))), "no card table");

    // The table's bytes past the end of the file.
    auto end_image = writer::game_image({.cards = writer::card_table()});
    end_image.sections[1].raw_size = 0x100000;
    const auto ends = writer::write(end_image);
    const auto at = pe_sections(ends)->offset_of(zvk_formats::exe::kCardTableAddress);
    // Keeps 149 of the table's 150 bytes. The address still maps, but the length check fails and
    // reports the whole 150-byte read.
    auto cut = Bytes(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(*at + 149));
    EXPECT_EQ(error_of(card_numbers(cut)), fmt::format("read of 150 bytes at {:#x} past end of data", *at));

    struct Case {
        const char* what;
        void (*edit)(writer::CardTable&);
        const char* text;
    };
    // The first three edits break a rule on a single slot. The last one empties the slot of card
    // 104, which passes the slot checks and is caught by the final count.
    const std::vector<Case> cases = {
        {"twice", [](writer::CardTable& t) { t[1] = t[0]; }, "the card table does not read as expected"},
        {"zero", [](writer::CardTable& t) { t[1] = 0; }, "the card table does not read as expected"},
        {"105", [](writer::CardTable& t) { t[1] = 105; }, "the card table does not read as expected"},
        {"103 numbers", [](writer::CardTable& t) { std::replace(t.begin(), t.end(), std::uint8_t{104}, std::uint8_t{255}); },
         "the card table lacks a card"},
    };
    for (const auto& c : cases) {
        auto table = writer::card_table();
        c.edit(table);
        EXPECT_EQ(error_of(card_numbers(writer::game_exe({.cards = table}))), c.text) << c.what;
    }
}

// The section lines of `objdump -h` as "index name vma file-offset", one
// per line.
std::string section_lines(const std::string& output) {
    std::istringstream in(output);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // Section rows have seven columns and start with an index: index, name, size, VMA, LMA,
        // file offset, alignment. The digit test drops the heading row and the flag lines beneath
        // each section.
        if (w.size() >= 7 && std::isdigit(static_cast<unsigned char>(w[0][0])))
            out += fmt::format("{} {} {} {}\n", w[0], w[1], w[3], w[5]);
    }
    return out;
}

// binutils reads the writer's files as Windows executables: their sections
// at the addresses and file offsets the writer gave them, and the load-set
// function as the x86 instructions it means.
TEST(ExeWriter, ObjdumpReadsTheImage) {
    if (!zvk_testing::have_program("objdump")) GTEST_SKIP() << "no objdump";
    zvk_testing::TempDir dir;
    // Two slots far apart, so that the listing below shows how the slot number moves the store
    // address; the second set has no entries.
    const writer::Game game{.load_sets = {{.slot = 0, .name = "Menus", .entries = {{"a", "b"}}},
                                          {.slot = 40, .name = "Cards", .entries = {}}},
                            .cards = writer::card_table()};
    const auto exe = dir.write("game.exe", writer::game_exe(game));
    auto headers = zvk_testing::run_command("objdump -h " + zvk_testing::shell_quoted(exe.string()));
    ASSERT_EQ(headers.status, 0) << headers.output;
    EXPECT_NE(headers.output.find("pei-i386"), std::string::npos) << headers.output;
    auto sections = pe_sections(writer::game_exe(game));
    ASSERT_TRUE(sections);
    const auto image = writer::game_image(game);
    ASSERT_EQ(sections->sections.size(), image.sections.size());
    for (std::size_t i = 0; i < image.sections.size(); ++i) {
        const auto& s = sections->sections[i];
        // objdump prints full addresses, while pe_sections keeps them relative to the image base,
        // so the base is added back.
        const auto want = fmt::format("{} {} {:08x} {:08x}", i, image.sections[i].name, 0x400000 + s.virtual_address,
                                      s.raw_offset);
        EXPECT_NE(section_lines(headers.output).find(want), std::string::npos) << want << "\n" << headers.output;
    }

    const auto code = dir.write("code.bin", writer::load_set_code(game));
    // A raw binary carries no architecture or load address, so both are given here. The address
    // matters for the call, whose printed target is worked out from where the instruction sits.
    auto listing = zvk_testing::run_command("objdump -D -b binary -m i386 -M intel --adjust-vma=0x4c1370 " +
                                            zvk_testing::shell_quoted(code.string()));
    ASSERT_EQ(listing.status, 0) << listing.output;
    // Slots 0 and 40 are stored at addresses 0xa0 apart, which is 40 times four bytes. Addresses
    // beginning 0x5f1 are matched by prefix, so their last digits may vary.
    for (const char* want : {"mov    eax,0x5f1", "mov    ds:0x68d530,eax", "mov    ds:0x68d5d0,eax",
                             "mov    DWORD PTR [esi+0x4],0x5f1", "mov    DWORD PTR [esi+0xa4],0x5f1", "push   0x5f1",
                             "call   0x4c1370", "ret"})
        EXPECT_NE(listing.output.find(want), std::string::npos) << want << "\n" << listing.output.substr(0, 3000);
}

}  // namespace
