/*
 * Reads an interactive music file into nodes, events, words and tracks, checking bounds before
 * each read. The header gives the counts, but few positions: the event table starts where the last
 * node of the node table ends, the words follow the last event, and the word after them locates
 * the track table. The sections must therefore be read in this order, with `after` carrying the
 * position along. References from nodes to samples and other nodes are checked last, once the
 * number of samples is known.
 */
#include "zvk_formats/mpf.hpp"

#include <cstring>

#include <fmt/format.h>

namespace zvk_formats::mpf {

namespace {

using util::fail;

constexpr std::uint8_t kMagic[5] = {0x78, 0x44, 0x46, 0x50, 0x04};

// Copies `N` bytes out of the file, or fails with the position and size of the read that did not
// fit.
template <std::size_t N>
Result<std::array<std::uint8_t, N>> raw_at(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    if (!util::has_bytes(bytes, at, N)) return fail(Error::truncated(at, N));
    std::array<std::uint8_t, N> out{};
    std::memcpy(out.data(), bytes.data() + at, N);
    return out;
}

// Evaluates `expr` once, returns its error from the enclosing function, or else defines `var` as a
// constant copy of the value. It expands to several statements, so it needs a braced scope and
// cannot be the body of a bare `if`.
#define ZVK_TRY(var, expr)                      \
    auto var##_r = (expr);                      \
    if (!var##_r) return fail(var##_r.error()); \
    const auto var = *var##_r

}  // namespace

Result<MusicFile> MusicFile::parse(std::span<const std::uint8_t> bytes) {
    const std::uint64_t length = bytes.size();
    // The fixed header offsets below are read without further checks and rely on this one.
    if (length < 32) return fail(Error::truncated(0, 32));
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return fail(Error::msg("not a Wayloom 4 .mpf file"));
    const std::uint32_t track_count = bytes[13];
    const std::uint32_t event_count = bytes[15];
    const std::uint32_t word_count = bytes[16];
    const std::uint32_t node_count = util::le16(bytes.data() + 18);
    // With no nodes, `after` would stay 0 and the event table would be looked for at the file's
    // start.
    if (event_count == 0 || node_count == 0) return fail(Error::msg("no nodes or events"));

    MusicFile file;
    file.header_byte_14 = bytes[14];
    file.header_byte_17 = bytes[17];

    // Records grow the lists only once their bytes have been read, so a
    // count never reserves more than the file holds.
    std::uint64_t after = 0;  // the end of the last record read
    for (std::uint64_t i = 0; i < node_count; ++i) {
        ZVK_TRY(entry, util::u16_at(bytes, 32 + 2 * i));
        // Table entries count 4-byte units: an entry of 0x80 puts the record at 0x200.
        const std::uint64_t o = 4 * std::uint64_t{entry};
        if (!util::has_bytes(bytes, o + 4, 4)) return fail(Error::truncated(o + 4, 4));
        // The count is bits 12 to 15 of this word, so at most 15: a word of 0x2000 means two
        // branches.
        const std::uint32_t branch_count = (util::le32(bytes.data() + o + 4) >> 12) & 0xF;
        Node node;
        node.offset = o;
        for (std::uint64_t j = 0; j < branch_count; ++j) {
            const std::uint64_t b = o + 16 + 4 * j;
            if (!util::has_bytes(bytes, b, 4)) return fail(Error::truncated(b, 4));
            // The code is stored before the target, the reverse of the order in `Branch`: bytes 00
            // 05 01 00 give code 0x0500 and target 1.
            node.branches.push_back({util::le16(bytes.data() + b + 2), util::le16(bytes.data() + b)});
        }
        ZVK_TRY(segment, util::u16_at(bytes, o));
        ZVK_TRY(raw, raw_at<14>(bytes, o + 2));
        node.segment = segment;
        node.raw = raw;
        // Overwritten for each node, so what remains is the end of the table's last node, not of
        // the one furthest into the file.
        after = o + 16 + 4 * std::uint64_t{branch_count};
        file.nodes.push_back(std::move(node));
    }

    const std::uint64_t event_table = after;
    for (std::uint64_t k = 0; k < event_count; ++k) {
        ZVK_TRY(entry, util::u16_at(bytes, event_table + 2 * k));
        const std::uint64_t e = 4 * std::uint64_t{entry};
        if (!util::has_bytes(bytes, e, 16)) return fail(Error::truncated(e + 12, 4));
        Event event;
        event.offset = e;
        std::memcpy(event.header.data(), bytes.data() + e, 16);
        // The low six bits hold the count, so an event has at most 63 items.
        const std::uint32_t item_count = util::le16(bytes.data() + e + 14) & 0x3F;
        for (std::uint64_t j = 0; j < item_count; ++j) {
            ZVK_TRY(item, raw_at<16>(bytes, e + 16 + 16 * j));
            event.items.push_back(item);
        }
        after = e + 16 + 16 * std::uint64_t{item_count};
        file.events.push_back(std::move(event));
    }

    for (std::uint64_t k = 0; k < word_count; ++k) {
        ZVK_TRY(word, raw_at<4>(bytes, after));
        file.words.push_back(word);
        after += 4;
    }
    ZVK_TRY(table_word, util::u32_at(bytes, after));
    // Widened before the multiplication, so that a large word gives a position past the end
    // instead of wrapping to a low one.
    const std::uint64_t table = 4 * std::uint64_t{table_word};
    std::vector<std::uint64_t> entries;
    // There is one entry more than there are tracks, in plain byte offsets: entry k is the end of
    // track k.
    for (std::uint64_t k = 0; k <= track_count; ++k) {
        ZVK_TRY(entry, util::u32_at(bytes, table + 4 * k));
        entries.push_back(entry);
    }
    if (entries[track_count] != length) return fail(Error::msg("track table does not end at the file end"));

    std::uint64_t samples = 0;
    for (std::uint64_t k = 1; k <= track_count; ++k) {
        // Track 1 starts right after the table, not at entry 0: with two tracks that is 12 bytes
        // past the table's start.
        const std::uint64_t start = k == 1 ? table + 4 * (std::uint64_t{track_count} + 1) : entries[k - 1];
        const std::uint64_t end = entries[k];
        if (end < start || (end - start) % 8 != 0) return fail(Error::msg("bad track bounds"));
        std::vector<Sample> track;
        for (std::uint64_t at = start; at < end; at += 8) {
            ZVK_TRY(stored, util::u32_at(bytes, at));
            ZVK_TRY(extra, util::u32_at(bytes, at + 4));
            track.push_back({std::uint64_t{stored} * 128, extra});
        }
        samples += track.size();
        file.tracks.push_back(std::move(track));
    }

    for (const Node& node : file.nodes) {
        // Segments count from 1 across all tracks, so one equal to the total is the last sample,
        // and 0 passes too. Branch targets count from 0, so a target equal to the node count is
        // already out of range.
        if (node.segment != 0xFFFF && node.segment > samples)
            return fail(Error::msg(fmt::format("node at {:#x}: sample out of range", node.offset)));
        for (const Branch& b : node.branches)
            if (b.target != 0xFFFF && b.target >= node_count)
                return fail(Error::msg(fmt::format("node at {:#x}: branch out of range", node.offset)));
    }
    return file;
}

#undef ZVK_TRY

}  // namespace zvk_formats::mpf
