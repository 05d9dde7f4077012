/*
 * Serialises string tables and string indexes to bytes for reader tests. Both writers put out a
 * header and fixed-size records with zero offsets first, then append the variable-size data and
 * patch each offset once its place is known. Values set by hand replace the computed ones without
 * further checks, which is how inconsistent files are made.
 */
#include "testing/sts_writer.hpp"

#include "testing/byte_buffer.hpp"

namespace zvk_testing::sts {

namespace {

void common_start(ByteBuffer& b, std::uint32_t magic) {
    b.u16(1);
    b.u16(1);
    b.u32(magic);
}

}  // namespace

std::vector<std::uint16_t> units(std::string_view text) {
    std::vector<std::uint16_t> out;
    // The cast to unsigned keeps Latin-1 bytes from being sign-extended: 0xE9 becomes 0x00E9, not
    // 0xFFE9.
    for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

std::vector<std::uint8_t> write(const Table& t) {
    ByteBuffer b;
    common_start(b, t.magic);
    b.u32(t.value8);
    b.u32(t.table);
    b.u32(t.count.value_or(static_cast<std::uint32_t>(t.strings.size())));
    b.u32(t.value20);
    const std::size_t entries = b.size();
    for (const String& s : t.strings) {
        b.u32(s.id);
        b.u32(0);
    }
    for (std::size_t i = 0; i < t.strings.size(); ++i) {
        const String& s = t.strings[i];
        // The header takes 24 bytes, so with two strings the entries stand at 24 and 32 and the
        // first record at 40, patched in at 28. With three text units and no inserts that record
        // takes 12 bytes, and the second starts at 52. An offset set by hand changes only the
        // entry; the record is still written.
        b.put32(entries + 8 * i + 4, s.offset.value_or(static_cast<std::uint32_t>(b.size())));
        b.u16(static_cast<std::uint16_t>(s.inserts.size()));
        b.u16(static_cast<std::uint16_t>(s.text.size()));
        for (const Insert& in : s.inserts) {
            b.u16(in.position);
            b.u16(in.flags);
            b.u32(in.key);
            b.u32(in.format);
        }
        for (std::uint16_t u : s.text) b.u16(u);
        b.u16(s.terminator);
        while (b.size() % 4 != 0) b.u8(0xEE);
    }
    b.append(t.tail);
    return b.bytes;
}

std::vector<std::uint8_t> write(const Index& x) {
    ByteBuffer b;
    common_start(b, x.magic);
    b.u32(x.entry_count.value_or(static_cast<std::uint32_t>(x.entries.size())));
    b.u32(x.name_count.value_or(static_cast<std::uint32_t>(x.names.size())));
    for (const IndexEntry& e : x.entries) {
        b.u32(e.id);
        b.u32(e.table);
        b.u16(e.flags);
        b.u16(0);
        b.u32(e.string);
    }
    const std::size_t names = b.size();
    for (const Name& n : x.names) {
        b.u32(n.id);
        b.u32(0);
    }
    for (std::size_t i = 0; i < x.names.size(); ++i) {
        const Name& n = x.names[i];
        b.put32(names + 8 * i + 4, n.offset.value_or(static_cast<std::uint32_t>(b.size())));
        // Unlike a table's record, a name with an offset set by hand writes no text, so it can
        // share the text of another name.
        if (n.offset) continue;
        b.text(n.name);
        if (x.terminate_last || i + 1 < x.names.size()) b.u8(0);
    }
    b.append(x.tail);
    return b.bytes;
}

// With 3 records the text starts at 16 + 24 = 40, and records 1 and 2 point to 41 and 42; record 8
// is back at 41. This holds only while the index has no entries, which would move the text. A
// `length` of at least 7 keeps each start inside the name.
Index names_over_one(std::uint32_t records, std::size_t length) {
    Index x;
    const std::uint32_t text_at = 16 + 8 * records;
    x.names.push_back({.id = 0, .name = std::string(length, 'N')});
    for (std::uint32_t i = 1; i < records; ++i) x.names.push_back({.id = i, .offset = text_at + i % 7});
    return x;
}

Index index_of(const Table& table) {
    Index x;
    for (std::size_t i = 0; i < table.strings.size(); ++i)
        x.entries.push_back({table.strings[i].id, table.table, 0, static_cast<std::uint32_t>(i)});
    return x;
}

}  // namespace zvk_testing::sts
