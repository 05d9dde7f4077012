/*
 * Checks the sound map reader against files built by a test writer from one small sample map. Most
 * tests change a single field of that map, or a few bytes of the written file, and compare the
 * exact error text. Byte positions are worked out from the record sizes, so a change to the sample
 * or the layout shifts them. The last test covers the hash of a bank's file name.
 */
#include "zvk_formats/sound_map.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/byte_buffer.hpp"
#include "testing/sound_map_writer.hpp"
#include "zvk_formats/audio.hpp"

namespace {

namespace sm = zvk_formats::sound_map;
namespace wm = zvk_testing::sound_map;
using Bytes = std::vector<std::uint8_t>;

// Builds a variant from its choices and links and leaves the remaining part empty for a test to
// fill.
wm::Variant plays(std::vector<wm::Choice> c, std::vector<wm::Link> l = {}) { return {std::move(c), std::move(l), {}}; }

// Two banks, two groups, an event without variants and one whose variant has
// no choices.
wm::Map sample() {
    wm::Map m;
    m.banks = {{"sfx\\Crowd", 3}, {"gui", 7}};
    m.table_value = 0xABCD;
    // Bank 2 and variant 2 are the highest numbers this map allows, so a limit that is one too low
    // would refuse the sample.
    wm::Variant linked = plays({{5, 1000, 2, 9, 4}, {6, 65535, 1}}, {{2, 77}});
    // Marking the first and last of the 34 bytes shows a copy that is shifted or cut short.
    linked.rest[0] = 0x11;
    linked.rest[33] = 0x22;
    m.groups = {{{{7, {linked, plays({})}, {1, 2, 3}}, {8, {}}}, {1, 2, 3, 4, 5}}, {{{9, {plays({{1, 0, 1}})}}}}};
    return m;
}

// Gives "ok" when the map parses, so valid and faulty files can be compared in the same way.
std::string text_of(const Bytes& b) {
    const auto r = sm::SoundMap::parse(b);
    return r ? "ok" : r.error().text();
}

TEST(SoundMap, ReadsEveryField) {
    const auto r = sm::SoundMap::parse(wm::write_map(sample()));
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(r->banks.size(), 2u);
    EXPECT_EQ(r->banks[0].name, "sfx\\Crowd");
    EXPECT_EQ(r->banks[0].bank_byte, 3);
    EXPECT_EQ(r->banks[1].name, "gui");
    EXPECT_EQ(r->table_value, 0xABCDu);
    ASSERT_EQ(r->groups.size(), 2u);
    EXPECT_EQ(r->groups[0].kept, (std::array<std::uint32_t, 5>{1, 2, 3, 4, 5}));
    const auto events = r->events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]->number, 7u);
    EXPECT_EQ(events[0]->kept, (std::array<std::uint32_t, 3>{1, 2, 3}));
    // Event 8 has no variants, yet it still takes its place between events 7 and 9.
    EXPECT_TRUE(events[1]->variants.empty());
    EXPECT_EQ(events[2]->number, 9u);
    const auto& v = events[0]->variants[0];
    ASSERT_EQ(v.choices.size(), 2u);
    EXPECT_EQ(v.choices[0].sound, 5u);
    EXPECT_EQ(v.choices[0].bound, 1000u);
    EXPECT_EQ(v.choices[0].bank, 2);
    EXPECT_EQ(v.choices[0].kept, 9u);
    EXPECT_EQ(v.choices[0].kept16, 4);
    ASSERT_EQ(v.links.size(), 1u);
    EXPECT_EQ(v.links[0].variant, 2u);
    EXPECT_EQ(v.links[0].kept, 77u);
    EXPECT_EQ(v.rest[0], 0x11);
    EXPECT_EQ(v.rest[33], 0x22);
    EXPECT_TRUE(events[0]->variants[1].choices.empty());
}

TEST(SoundMap, RecordLayoutAndCrossChecks) {
    using R = wm::Record;
    auto bank0 = sample();
    // With two banks the allowed numbers are 1 and 2, so 0 and 3 test both sides; the links below
    // do the same for an event with two variants.
    bank0.groups[0].events[0].variants[0].choices[1].bank = 0;
    auto bank3 = sample();
    bank3.groups[0].events[0].variants[0].choices[1].bank = 3;
    auto link3 = sample();
    link3.groups[0].events[0].variants[0].links[0].variant = 3;
    auto link0 = sample();
    link0.groups[0].events[0].variants[0].links[0].variant = 0;
    auto version = sample();
    version.version = 3;
    const struct {
        Bytes bytes;
        std::string text;
    } cases[] = {
        {wm::write_map(sample(), {R::BankList, R::SoundTable, R::SoundTable}), "unexpected record layout"},
        {wm::write_map(sample(), {R::SoundTable, R::BankList}), "unexpected record layout"},
        {wm::write_map(sample(), {R::BankList}), "unexpected record layout"},
        {wm::write_map(sample(), {}), "unexpected record layout"},
        {wm::write_map(bank0), "event 7: bank out of range"},
        {wm::write_map(bank3), "event 7: bank out of range"},
        {wm::write_map(link3), "event 7: link out of range"},
        {wm::write_map(link0), "event 7: link out of range"},
        {wm::write_map(version), "sound table version 3"},
        {Bytes(15, 0), sm::Error::truncated(0, 16).text()},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(c.bytes), c.text);
}

TEST(SoundMap, HeaderAndRecordFraming) {
    const Bytes good = wm::write_map(sample());
    Bytes wrong_id = good;
    // The twelfth byte is where the file's id differs from the bank list's.
    wrong_id[11] = 0xB0;
    Bytes nonzero = good;
    nonzero[16] = 1;
    // Leaves two of the four bytes of the first record's size, which starts at 20.
    Bytes short_size(good.begin(), good.begin() + 22);
    // The size is complete, but only 6 of the 16 id bytes from 24 on remain.
    Bytes short_id(good.begin(), good.begin() + 30);
    // A size that would wrap back into the header in 32 bits.
    Bytes huge = good;
    zvk_testing::ByteBuffer b{huge};
    // In 32 bits 20 + 4 + 0xFFFFFFF0 would come to 8. In 64 bits it lies far past the end, so the
    // walk stops after one record.
    b.put32(20, 0xFFFFFFF0u);
    EXPECT_EQ(text_of(wrong_id), "not a .map file");
    EXPECT_EQ(text_of(nonzero), "not a .map file");
    EXPECT_EQ(text_of(Bytes(good.begin(), good.begin() + 18)), sm::Error::truncated(16, 4).text());
    EXPECT_EQ(text_of(short_size), sm::Error::truncated(20, 4).text());
    EXPECT_EQ(text_of(short_id), sm::Error::truncated(24, 16).text());
    EXPECT_EQ(text_of(b.bytes), "unexpected record layout");
}

TEST(SoundMap, BankListChecks) {
    const Bytes good = wm::write_map(sample());
    // A body starts at 40 in the first record: 20 bytes of file header, 4 of size and 16 of id.
    const auto at = [&](std::size_t body_offset) { return 40 + body_offset; };
    Bytes header = good;
    header[at(4)] = 1;
    Bytes entry = good;
    // Byte 3 of the first entry, one of those that must be zero.
    entry[at(12) + 3] = 1;
    Bytes unterminated = good;
    unterminated[at(12 + 22 + 4 + 9)] = 'x';  // the first name's final byte
    wm::Map empty_name = sample();
    empty_name.banks[1].name.clear();
    Bytes zero_length = wm::write_map(empty_name);
    zvk_testing::ByteBuffer z{zero_length};
    // The first name takes 4 + 10 bytes, so this is the second name's length. Zero leaves no room
    // even for a terminator.
    z.put32(at(12 + 22 + 4 + 10), 0);
    EXPECT_EQ(text_of(header), "bank list header is not zero");
    EXPECT_EQ(text_of(entry), "unexpected bank entry bytes");
    EXPECT_EQ(text_of(unterminated), "bank name is not NUL-terminated");
    EXPECT_EQ(text_of(z.bytes), "bank name is not NUL-terminated");

    // Names ending on a multiple of 4 take four pad bytes; one pad byte short
    // leaves the list short of its record.
    wm::Map four;
    four.banks = {{"ab"}};  // 12 + 11 + 4 + 3 = 30 bytes from 40: ends at 70, two pad bytes
    EXPECT_EQ(wm::bank_list_body(four, 40).size(), 32u);
    wm::Map exact;
    exact.banks = {{"abcdefg"}};  // 12 + 11 + 4 + 8 = 35 from 40: ends at 75, one pad byte
    EXPECT_EQ(wm::bank_list_body(exact, 40).size(), 36u);
    wm::Map multiple;
    multiple.banks = {{"abcdefgh"}};  // ends at 76, a multiple of 4: four pad bytes
    EXPECT_EQ(wm::bank_list_body(multiple, 40).size(), 40u);
    EXPECT_EQ(text_of(wm::write_map(multiple)), "ok");
    // A record that ends after three of the four pad bytes.
    const auto bytes = wm::write_map(multiple);
    EXPECT_EQ(sm::padded_end(bytes, 76).value(), 80u);
    // All four zero bytes are in the file, so the padding itself reads well and ends at 80; only
    // the comparison with 79 fails.
    EXPECT_EQ(sm::banks(bytes, 40, 79).error().text(), "bank list does not fill its record");
    // The file ends on a multiple of 4, so four more bytes are wanted and none are left.
    EXPECT_EQ(sm::padded_end(bytes, bytes.size()).error(), sm::Error::truncated(bytes.size(), 4));
}

TEST(SoundMap, SoundTableEndsAtItsRecord) {
    wm::Map m = sample();
    Bytes bytes = wm::write_map(m);
    // The table's record claims 8 bytes more, and the file has them.
    const auto list = wm::bank_list_body(m, 40);
    // The second record starts after the file header, the first record's size and id, and its
    // body.
    const std::size_t rec = 20 + 20 + list.size();
    zvk_testing::ByteBuffer b{bytes};
    // The size covers the 16 id bytes, the real body and the 8 zero bytes appended next, so the
    // record still ends with the file.
    b.put32(rec, static_cast<std::uint32_t>(16 + wm::sound_table_body(m, rec + 20).size() + 8));
    b.zeros(8);
    // 12 header bytes, 2 group headers, 3 event headers, 3 variant headers,
    // 3 choices and a link.
    const std::size_t content_end = rec + 20 + 12 + 48 + 60 + 126 + 48 + 8;
    EXPECT_EQ(text_of(b.bytes), fmt::format("sound table ends at {:#x}, record at {:#x}", content_end, b.size()));

    // A group count that claims more than is there is a truncation, not an allocation.
    Bytes many = wm::write_map(m);
    zvk_testing::ByteBuffer g{many};
    // The body starts at rec + 20 and the group count is its third word, 8 bytes in.
    g.put32(rec + 28, 0x40000000u);
    EXPECT_EQ(sm::SoundMap::parse(g.bytes).error().kind, sm::Error::Kind::Truncated);

    Bytes padding = wm::write_map(m);
    padding.back() = 1;
    // Searching from position 0 only makes this a test of how the text starts, which leaves the
    // offset open.
    EXPECT_EQ(text_of(padding).rfind("non-zero padding at 0x", 0), 0u);
}

TEST(SoundMap, BankFileHash) {
    // The folder is dropped and upper and lower case hash alike.
    EXPECT_EQ(sm::bank_file_hash("sfx\\Crowd"), sm::bank_file_hash("CROWD"));
    EXPECT_EQ(sm::bank_file_hash("crowd"), sm::bank_file_hash("CROWD"));
    EXPECT_EQ(sm::bank_file_hash("crowd"), zvk_formats::audio::path_hash("crowd.sdt"));
    EXPECT_NE(sm::bank_file_hash("crowd"), sm::bank_file_hash("crowds"));
}

}  // namespace
