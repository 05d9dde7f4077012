/*
 * Lays out a music description front to back: header and node table, nodes, event table, events,
 * words, track table, samples. Positions known only later are first reserved as zeros on a Canvas
 * and then overwritten. Records with a chosen offset may lie anywhere, so automatic positions come
 * from the furthest byte written, while the event table and the words follow the last record in
 * list order. The offsets used are also returned, so tests can find the records again.
 */
#include "testing/mpf_writer.hpp"

#include <algorithm>

#include "testing/byte_buffer.hpp"

namespace zvk_testing::mpf {

namespace {

// Writes at any offset, growing the buffer with zeros.
struct Canvas {
    std::vector<std::uint8_t> bytes;
    std::size_t cursor = 0;  // the end of everything written so far

    void put(std::size_t at, std::span<const std::uint8_t> b) {
        // Grows but does not shrink, so writing at a lower offset replaces bytes and keeps what
        // lies behind them.
        if (bytes.size() < at + b.size()) bytes.resize(at + b.size());
        std::copy(b.begin(), b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        cursor = std::max(cursor, at + b.size());
    }
    // Rounds up to a multiple of 4, since the tables store offsets divided by 4: 33 becomes 36,
    // and 36 stays.
    std::size_t next() const { return (cursor + 3) / 4 * 4; }
};

}  // namespace

Written write_mpf(const Music& m) {
    Written w;
    Canvas c;
    ByteBuffer head;
    head.text("xDFP");
    head.u8(4);
    head.zeros(8);
    head.u8(static_cast<std::uint8_t>(m.tracks.size()));
    head.u8(m.header_byte_14);
    head.u8(static_cast<std::uint8_t>(m.events.size()));
    head.u8(static_cast<std::uint8_t>(m.words.size()));
    head.u8(m.header_byte_17);
    head.u16(static_cast<std::uint16_t>(m.nodes.size()));
    // The fields so far take 20 bytes, so these 12 zeros put the node table at offset 32, where
    // the loop below fills it in.
    head.zeros(12 + 2 * m.nodes.size());
    c.put(0, head.bytes);

    std::size_t after = 0;
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        const Node& n = m.nodes[i];
        const std::size_t o = n.at ? *n.at : c.next();
        ByteBuffer r;
        r.u16(n.segment);
        auto raw = n.raw;
        // The segment takes bytes 0 and 1, so raw[3] is byte 5 of the record, the high byte of
        // that word. Three branches turn 0x0A into 0x3A.
        raw[3] = static_cast<std::uint8_t>((raw[3] & 0x0F) | (n.branches.size() << 4));  // bits 12-15 of the word at 4
        r.append(raw);
        for (const Branch& b : n.branches) {
            r.u16(b.code);
            r.u16(b.target);
        }
        c.put(o, r.bytes);
        ByteBuffer entry;
        // The division drops any remainder and the entry has 16 bits, so an offset must be a
        // multiple of 4 below 262144.
        entry.u16(static_cast<std::uint16_t>(o / 4));
        c.put(32 + 2 * i, entry.bytes);
        w.node_offsets.push_back(static_cast<std::uint32_t>(o));
        after = o + r.size();
    }

    w.event_table = static_cast<std::uint32_t>(after);
    // Reserves the table before any event is placed, so that automatic event offsets start behind
    // it.
    c.put(after, std::vector<std::uint8_t>(2 * m.events.size()));
    for (std::size_t k = 0; k < m.events.size(); ++k) {
        const Event& e = m.events[k];
        const std::size_t o = e.at ? *e.at : c.next();
        ByteBuffer r;
        auto header = e.header;
        // The item count takes the low six bits and the top two stay as given: 0xC0 with two items
        // becomes 0xC2.
        header[14] = static_cast<std::uint8_t>((header[14] & 0xC0) | e.items.size());
        r.append(header);
        for (const Item& item : e.items) {
            r.zeros(12);
            r.u16(item.node);
            r.u8(item.b14);
            r.u8(item.b15);
        }
        c.put(o, r.bytes);
        ByteBuffer entry;
        entry.u16(static_cast<std::uint16_t>(o / 4));
        c.put(w.event_table + 2 * k, entry.bytes);
        w.event_offsets.push_back(static_cast<std::uint32_t>(o));
        after = o + r.size();
    }

    ByteBuffer words;
    for (const auto& word : m.words) words.append(word);
    c.put(after, words.bytes);
    const std::size_t word_at = after + words.size();
    // Holds the place of the track-table word, so that the table's own position is computed past
    // it.
    c.put(word_at, std::vector<std::uint8_t>(4));
    w.track_table = static_cast<std::uint32_t>(c.next());

    ByteBuffer table;
    ByteBuffer samples;
    // The table has one entry more than there are tracks: a leading 0, then the offset where each
    // track's samples end. With the table at 100 and one track of three samples, the samples start
    // at 108 and the second entry is 132.
    const std::size_t first = w.track_table + 4 * (m.tracks.size() + 1);
    table.u32(0);
    for (const auto& track : m.tracks) {
        for (const Sample& s : track) {
            samples.u32(s.stored);
            samples.u32(s.extra);
        }
        table.u32(static_cast<std::uint32_t>(first + samples.size()));
    }
    // Without tracks the single entry holds the sample start instead of 0.
    if (m.tracks.empty()) table.put32(0, static_cast<std::uint32_t>(first));
    c.put(w.track_table, table.bytes);
    c.put(first, samples.bytes);
    c.bytes.resize(first + samples.size());

    ByteBuffer word;
    word.u32(w.track_table / 4);
    c.put(word_at, word.bytes);
    w.bytes = std::move(c.bytes);
    return w;
}

Music chain(const std::vector<std::uint64_t>& stream_offsets) {
    Music m;
    std::vector<Sample> track;
    for (std::size_t i = 0; i < stream_offsets.size(); ++i) {
        // Whole-number division: position 1280 is stored as 10, and a position that is not a
        // multiple of 128 is rounded down.
        track.push_back({static_cast<std::uint32_t>(stream_offsets[i] / 128), 0});
        Node n;
        n.segment = static_cast<std::uint16_t>(i + 1);
        n.branches = {{0, i + 1 < stream_offsets.size() ? static_cast<std::uint16_t>(i + 1) : std::uint16_t{0xFFFF}}};
        m.nodes.push_back(n);
    }
    m.tracks = {track};
    m.events = {Event{{jump(0)}, {}, {}}};
    return m;
}

}  // namespace zvk_testing::mpf
