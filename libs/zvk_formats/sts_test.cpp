/*
 * Checks both parsers against files built by writer helpers that can also spoil single fields,
 * such as a magic, a count, an offset or a terminator. The refusal tests pair bytes with exact
 * error text, so they pin which check fires first as well as that one fires. Two further tests
 * limit memory: one for a count the file cannot back, one for many names sharing one string.
 */
#include "zvk_formats/sts.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/alloc_counter.hpp"
#include "testing/sts_writer.hpp"

namespace {

using zvk_formats::sts::Sdx;
using zvk_formats::sts::Sts;
namespace writer = zvk_testing::sts;
using writer::units;

// Turns success into the text "(parsed)", so a case list can hold accepted and refused inputs side
// by side.
template <class T>
std::string error_of(const std::vector<std::uint8_t>& bytes) {
    auto r = T::parse(bytes);
    return r ? std::string("(parsed)") : r.error().text();
}

TEST(StsParse, ReadsRecordsAtTheirAlignedPlaces) {
    // The middle string has its insert at position 2, equal to its length, the highest the parser
    // takes.
    writer::Table t{.value8 = 7, .table = 3, .value20 = 9};
    t.strings = {
        {.id = 0x10, .text = units("A")},
        {.id = 0x11, .text = units("BC"), .inserts = {{.position = 2, .flags = 1, .key = 0xAA, .format = 0xBB}}},
        {.id = 0x12, .text = units("D")},
    };
    const auto bytes = writer::write(t);
    auto s = Sts::parse(bytes);
    ASSERT_TRUE(s) << s.error().text();
    EXPECT_EQ(s->value8, 7u);
    EXPECT_EQ(s->table, 3u);
    EXPECT_EQ(s->value20, 9u);
    ASSERT_EQ(s->entries.size(), 3u);
    EXPECT_EQ(s->entries[0].text, units("A"));
    EXPECT_EQ(s->entries[1].id, 0x11u);
    ASSERT_EQ(s->entries[1].inserts.size(), 1u);
    EXPECT_EQ(s->entries[1].inserts[0], (zvk_formats::sts::Insert{0xAA, 0xBB, 2, 1}));
    // One unit takes 8 bytes; two units and an insert take 4 + 12 + 6 = 22,
    // so the next record starts 24 bytes later.
    const std::size_t first = 24 + 8 * 3;
    // Index entries are 8 bytes with the offset in their second half. The offsets are 48, 56 and
    // 80, so each fits in the lowest byte.
    EXPECT_EQ(bytes[24 + 4], first);
    EXPECT_EQ(bytes[32 + 4], first + 8);
    EXPECT_EQ(bytes[40 + 4], first + 8 + 24);
}

TEST(StsParse, RefusesBrokenTables) {
    // The unchanged table is 40 bytes: a 24-byte header, one 8-byte index entry, and a record at
    // 0x20 with its text unit at 0x24 and its terminator at 0x26.
    auto with = [](auto change) {
        writer::Table t;
        t.strings = {{.id = 1, .text = units("A")}};
        change(t);
        return writer::write(t);
    };
    // The first record belongs at 24 + 8 * count: a count of 2 gives 0x28, and 0x20000000 gives
    // 0x100000018, which 32-bit arithmetic would wrap to 0x18.
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
        {with([](writer::Table& t) { t.magic = 0x3F8443A2; }), "not an STS string table"},
        {with([](writer::Table& t) { t.strings[0].inserts = {{.position = 2}}; }), "string 0: insert position 2 > 1"},
        {with([](writer::Table& t) { t.strings[0].terminator = 0x20; }), "string 0 not NUL-terminated"},
        {with([](writer::Table& t) { t.strings[0].offset = 0x24; }), "string 0 at 0x24, expected 0x20"},
        {with([](writer::Table& t) { t.tail = {0}; }), "table ends at 0x28, file is 0x29"},
        {with([](writer::Table& t) { t.strings.clear(); t.tail = {0}; }), "table ends at 0x18, file is 0x19"},
        // The expected place of a huge count's first record is past 4 GiB.
        {with([](writer::Table& t) { t.count = 0x20000000; }), "string 0 at 0x20, expected 0x100000018"},
        {with([](writer::Table& t) { t.count = 2; }), "string 0 at 0x20, expected 0x28"},
    };
    for (const auto& [bytes, want] : cases) EXPECT_EQ(error_of<Sts>(bytes), want);

    // A table without strings is valid: the header alone ends at the expected 24.
    EXPECT_EQ(error_of<Sts>(writer::write(writer::Table{})), "(parsed)");
    auto cut = with([](writer::Table&) {});
    // This leaves 37 bytes (0x25), so only one of the two bytes at 0x24 remains and that read
    // fails.
    cut.resize(cut.size() - 3);  // inside the terminator
    EXPECT_EQ(error_of<Sts>(cut), "read of 2 bytes at 0x24 past end of data");
    cut.resize(6);
    EXPECT_EQ(error_of<Sts>(cut), "read of 4 bytes at 0x4 past end of data");
}

TEST(StsParse, AHugeCountReservesNothingTheFileDoesNotHold) {
    writer::Table t;
    // The file is just a header, yet its count claims 2^29 strings; the first index read, at 0x18,
    // must fail.
    t.count = 0x20000000;
    const auto bytes = writer::write(t);
    ASSERT_EQ(bytes.size(), 24u);
    // Counting starts after the file is built, so the total covers the parse and its error text,
    // not the writer.
    zvk_testing::start_counting();
    const std::string error = error_of<Sts>(bytes);
    const auto counted = zvk_testing::stop_counting();
    EXPECT_EQ(error, "read of 4 bytes at 0x18 past end of data");
    if (!zvk_testing::counts_allocations()) GTEST_SKIP() << "allocations are not counted under the sanitizers";
    EXPECT_LT(counted.bytes, 4096u);
}

TEST(SdxParse, ReadsEntriesAndNamesOneNamePerId) {
    writer::Index x;
    x.entries = {{.id = 5, .table = 2, .flags = 0x6, .string = 1}, {.id = 6, .table = 1, .flags = 0, .string = 0}};
    // Id 5 comes twice: the later name takes over the first one's slot, leaving two names in the
    // order 5, 6.
    x.names = {{.id = 5, .name = "FIRST"}, {.id = 6, .name = "caf\xE9"}, {.id = 5, .name = "LATER"}};
    auto s = Sdx::parse(writer::write(x));
    ASSERT_TRUE(s) << s.error().text();
    ASSERT_EQ(s->entries.size(), 2u);
    EXPECT_EQ(s->entries[0], (zvk_formats::sts::SdxEntry{5, 2, 6, 1}));
    ASSERT_EQ(s->names.size(), 2u);
    EXPECT_EQ(s->names[0], (zvk_formats::sts::SdxString{5, "LATER"}));
    EXPECT_EQ(s->names[1].name, "caf\u00e9");
}

TEST(SdxParse, RefusesBrokenIndexes) {
    // The unchanged index has its entry at 0x10, name records at 0x20 and 0x28, "A" at 0x30 and
    // "BC" at 0x32, and ends at 0x35.
    auto with = [](auto change) {
        writer::Index x;
        x.entries = {{.id = 5, .table = 0, .flags = 0, .string = 0}};
        x.names = {{.id = 5, .name = "A"}, {.id = 6, .name = "BC"}};
        change(x);
        return writer::write(x);
    };
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
        {with([](writer::Index& x) { x.magic = 1; }), "not an SDX index"},
        {with([](writer::Index& x) { x.tail = {0}; }), "SDX has 1 trailing bytes"},
        {with([](writer::Index& x) { x.terminate_last = false; }), "unterminated string at 0x32"},
        {with([](writer::Index& x) { x.names[1].offset = 0x100; }), "read of 1 bytes at 0x100 past end of data"},
        {with([](writer::Index& x) { x.names[1].offset = 0x32; }), "unterminated string at 0x32"},
        // Two names over one text: the data ends with the furthest name.
        {with([](writer::Index& x) { x.names[1].offset = 0x2F; }), "(parsed)"},
        {with([](writer::Index& x) { x.entry_count = 0x10000000; }), "read of 4 bytes at 0x34 past end of data"},
        {with([](writer::Index& x) { x.name_count = 0xFFFFFFFF; }), "read of 4 bytes at 0x34 past end of data"},
        // Every name record is read before the first name: the cut record
        // list is the fault, not the first record's offset.
        {with([](writer::Index& x) {
             // The third record would start at 0x20 + 2 * 8 = 0x30.
             x.name_count = 3;
             x.names[0].offset = 0x100;
         }),
         "read of 4 bytes at 0x30 past end of data"},
    };
    for (const auto& [bytes, want] : cases) EXPECT_EQ(error_of<Sdx>(bytes), want);
}

TEST(SdxParse, ManyNamesOverOneLongStringStayInTheFilesBudget) {
    // Records over one 2,000-byte name: 2,000 of them would expand an 18 KB
    // file into 4 MB of names, past the budget (1 MiB for a small file);
    // 200 of them fit.
    auto over_one_name = [](std::uint32_t records) { return writer::write(writer::names_over_one(records, 2000)); };
    EXPECT_EQ(error_of<Sdx>(over_one_name(2000)), "SDX names expand past 1048576 bytes");
    auto s = Sdx::parse(over_one_name(200));
    ASSERT_TRUE(s) << s.error().text();
    ASSERT_EQ(s->names.size(), 200u);
    // Names start at varying places in the string: 199 % 7 is 3, so this one has 1,997 characters.
    EXPECT_EQ(s->names[199].name, std::string(2000 - 199 % 7, 'N'));
}

}  // namespace
