/*
 * Builds music files with a test writer, parses them, and compares the fields or the error text.
 * `sample` supplies one small valid file; the tests vary its description before writing, or patch
 * single bytes of the written result. The writer also reports where it put the records and tables,
 * so expected offsets and patch positions are not fixed by hand. Between them the tests cover the
 * chain of positions, the limits of counts and references, and reads that run past the end.
 */
#include "zvk_formats/mpf.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/byte_buffer.hpp"
#include "testing/mpf_writer.hpp"

namespace {

namespace mpf = zvk_formats::mpf;
namespace wp = zvk_testing::mpf;
using Bytes = std::vector<std::uint8_t>;

// Gives "ok" or the error text, so good and bad files can share one table of cases.
std::string text_of(const Bytes& b) {
    const auto r = mpf::MusicFile::parse(b);
    return r ? "ok" : r.error().text();
}

// Two tracks of samples, three nodes, two events.
wp::Music sample() {
    wp::Music m;
    // Each pair is the stored position, in units of 128 bytes, and the extra value. The two tracks
    // hold three samples in all, so segment 3 below is the first sample of the second track.
    m.tracks = {{{1, 10}, {2, 20}}, {{0x02000000, 30}}};
    // A node starts with its segment and its branches, and each branch here is code first, then
    // target. 0xFFFF stands for no target or no segment.
    m.nodes = {{1, {{0x0500, 1}, {0x7F00, 2}}, {}, {}}, {3, {{0, 0xFFFF}}, {}, {}}, {0xFFFF, {}, {}, {}}};
    m.nodes[0].raw[0] = 0xAA;
    m.events = {{{wp::jump(1), wp::immediate()}, {}, {}}, {{}, {}, {}}};
    m.events[0].header[0] = 0x5A;
    m.words = {{1, 2, 3, 4}};
    m.header_byte_14 = 14;
    m.header_byte_17 = 17;
    return m;
}

TEST(MusicFile, ReadsRecordsThroughTheirTables) {
    const auto w = wp::write_mpf(sample());
    const auto r = mpf::MusicFile::parse(w.bytes);
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(r->nodes.size(), 3u);
    EXPECT_EQ(r->nodes[0].segment, 1);
    EXPECT_EQ(r->nodes[0].offset, w.node_offsets[0]);
    EXPECT_EQ(r->nodes[0].raw[0], 0xAA);
    ASSERT_EQ(r->nodes[0].branches.size(), 2u);
    EXPECT_EQ(r->nodes[0].branches[1].code, 0x7F00);
    EXPECT_EQ(r->nodes[0].branches[1].target, 2);
    EXPECT_EQ(r->nodes[1].branches[0].target, 0xFFFF);
    ASSERT_EQ(r->events.size(), 2u);
    EXPECT_EQ(r->events[0].header[0], 0x5A);
    ASSERT_EQ(r->events[0].items.size(), 2u);
    EXPECT_EQ(r->events[0].items[0][14], 0xFF);
    EXPECT_EQ(r->events[0].items[0][12], 1);
    EXPECT_TRUE(r->events[1].items.empty());
    EXPECT_EQ(r->events[1].offset, w.event_offsets[1]);
    ASSERT_EQ(r->words.size(), 1u);
    EXPECT_EQ(r->words[0][3], 4);
    ASSERT_EQ(r->tracks.size(), 2u);
    // The stored value 2 times 128.
    EXPECT_EQ(r->tracks[0][1].offset, 256u);
    EXPECT_EQ(r->tracks[0][1].extra, 20u);
    // Past 4 GiB of the data file: kept in 64 bits, not wrapped to 0.
    EXPECT_EQ(r->tracks[1][0].offset, 0x100000000u);
    EXPECT_EQ(r->header_byte_14, 14);
    EXPECT_EQ(r->header_byte_17, 17);
}

// The event table follows node 1 (the table's last), although node 0 lies
// further into the file.
TEST(MusicFile, EventTableFollowsTheLastNodeOfTheTable) {
    auto m = sample();
    m.nodes.pop_back();
    // Node 2 was just removed, so the branch that led to it must point at a node that still
    // exists, or the parse would fail on the reference.
    m.nodes[0].branches[1].target = 1;
    m.nodes[0].at = 0x200;
    m.nodes[1].at = 0x40;
    const auto w = wp::write_mpf(m);
    // Node 1 starts at 0x40 and has a 16-byte fixed part and one 4-byte branch, so the table
    // starts at 0x54.
    EXPECT_EQ(w.event_table, 0x40u + 16 + 4);
    const auto r = mpf::MusicFile::parse(w.bytes);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->nodes[0].offset, 0x200u);
    ASSERT_EQ(r->events[0].items.size(), 2u);
    EXPECT_EQ(r->events[0].offset, w.event_offsets[0]);
}

TEST(MusicFile, CountsAndCrossReferences) {
    auto sample_total = sample();  // 3 samples: a segment of 3 is the last
    sample_total.nodes[1].segment = 3;
    auto past_total = sample();
    past_total.nodes[1].segment = 4;
    auto branch_n = sample();
    // Three nodes have the indices 0 to 2, so 3 is the first bad target.
    branch_n.nodes[1].branches[0].target = 3;
    auto no_tracks = sample();
    // With no samples at all, node 0's segment of 1 is already out of range; the next case sets
    // the segments to 0, which passes, as does node 2's 0xFFFF.
    no_tracks.tracks.clear();
    auto no_tracks_zero = no_tracks;
    no_tracks_zero.nodes[0].segment = 0;
    no_tracks_zero.nodes[1].segment = 0;
    const struct {
        wp::Music music;
        std::string text;
        std::size_t node;  // whose offset the text shows
    } cases[] = {
        {sample_total, "ok", 0},
        {past_total, "node at {:#x}: sample out of range", 1},
        {branch_n, "node at {:#x}: branch out of range", 1},
        {no_tracks, "node at {:#x}: sample out of range", 0},
        {no_tracks_zero, "ok", 0},
    };
    for (const auto& c : cases) {
        const auto w = wp::write_mpf(c.music);
        // The "ok" text has no placeholder, and the formatter ignores the unused offset.
        EXPECT_EQ(text_of(w.bytes), fmt::format(fmt::runtime(c.text), w.node_offsets[c.node]));
    }
}

TEST(MusicFile, HeaderAndTableErrors) {
    const auto w = wp::write_mpf(sample());
    using zvk_formats::util::Error;
    Bytes magic = w.bytes;
    magic[4] = 3;
    Bytes no_events = w.bytes;
    no_events[15] = 0;
    Bytes no_nodes = w.bytes;
    // Byte 18 is the low half of the node count; the high half is already 0 for three nodes.
    no_nodes[18] = 0;
    Bytes node_table(w.bytes.begin(), w.bytes.begin() + 36);  // ten nodes, room for two entries
    node_table[18] = 10;
    // Offset 0 makes the header itself serve as the node record, so both entries read well and the
    // third, at 32 + 2 * 2 = 36, is the first to fail.
    std::fill(node_table.begin() + 32, node_table.end(), 0);  // both at offset 0
    Bytes track_end = w.bytes;
    zvk_testing::ByteBuffer te{track_end};
    // The entry at +8 is the last of three and must equal the file's length.
    te.put32(w.track_table + 8, static_cast<std::uint32_t>(w.bytes.size() + 8));
    Bytes bounds = w.bytes;  // track 1 ends before it starts
    zvk_testing::ByteBuffer tb{bounds};
    // Track 1 starts 12 bytes past the table's start, so an end at the table itself lies before
    // it.
    tb.put32(w.track_table + 4, w.track_table);
    Bytes odd = w.bytes;  // track 1 ends half way into a sample record
    zvk_testing::ByteBuffer to{odd};
    // The first 12 skips the three entries to the track's start; the second is one 8-byte sample
    // and a half.
    to.put32(w.track_table + 4, w.track_table + 12 + 12);
    Bytes far_table = w.bytes;  // a track table word whose times 4 passes 32 bits
    zvk_testing::ByteBuffer ft{far_table};
    // The writer puts the word that locates the track table just before it. 0x40000001 times 4 is
    // 0x100000004, which in 32 bits would wrap to 4 and read from inside the file.
    ft.put32(w.track_table - 4, 0x40000001u);
    const struct {
        Bytes bytes;
        std::string text;
    } cases[] = {
        {Bytes(w.bytes.begin(), w.bytes.begin() + 31), Error::truncated(0, 32).text()},
        {magic, "not a Wayloom 4 .mpf file"},
        {no_events, "no nodes or events"},
        {no_nodes, "no nodes or events"},
        {node_table, Error::truncated(36, 2).text()},
        {te.bytes, "track table does not end at the file end"},
        {tb.bytes, "bad track bounds"},
        {to.bytes, "bad track bounds"},
        {ft.bytes, Error::truncated(0x100000004u, 4).text()},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(c.bytes), c.text);
}

// Node and event records that stop short, and item counts that claim more
// than is there.
TEST(MusicFile, ShortRecords) {
    using zvk_formats::util::Error;
    auto m = sample();
    const auto w = wp::write_mpf(m);
    Bytes node_far = w.bytes;  // node 0 at the file's last word
    zvk_testing::ByteBuffer nf{node_far};
    // The record then starts 4 bytes before the end, so its second word, which holds the branch
    // count and is read first, lies exactly at the end.
    nf.put16(32, static_cast<std::uint16_t>(w.bytes.size() / 4 - 1));
    Bytes items = w.bytes;  // event 1 claims 63 items
    items[w.event_offsets[1] + 14] = 63;
    const std::uint64_t last = w.event_offsets[1] + 16;
    // The bytes after event 1 are read as items as long as whole ones fit; the error must name the
    // first item that does not.
    const std::uint64_t fits = (w.bytes.size() - last) / 16;
    EXPECT_EQ(text_of(nf.bytes), Error::truncated(w.bytes.size(), 4).text());
    EXPECT_EQ(text_of(items), Error::truncated(last + 16 * fits, 16).text());
}

}  // namespace
