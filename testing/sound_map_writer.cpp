/*
 * Serialises a Map into records of a length word, 16 identifier bytes and a padded body.
 * write_map() builds each body first, since the length stands before it, and passes down the file
 * offset at which the body will begin, because the padding depends on that offset and not on the
 * body's size alone.
 */
#include "testing/sound_map_writer.hpp"

#include "testing/byte_buffer.hpp"

namespace zvk_testing::sound_map {

namespace {

constexpr std::array<std::uint8_t, 16> kFileId = {0x01, 0x2C, 0x61, 0xE9, 0xD0, 0x31, 0xD2, 0x11,
                                                  0xB4, 0x09, 0x00, 0xC0, 0xC9, 0x93, 0xF2, 0x03};

// 1 to 4 zero bytes up to the next multiple of 4 of the file offset.
void pad(ByteBuffer& b, std::size_t at) {
    const std::size_t end = at + b.size();
    // A section that already ends on a multiple of 4 still gets four bytes: an end at 70 adds 2,
    // one at 72 adds 4.
    b.zeros(4 - end % 4);
}

}  // namespace

std::array<std::uint8_t, 16> record_id(Record r) {
    if (r == Record::BankList)
        return {0x01, 0x2C, 0x61, 0xE9, 0xD0, 0x31, 0xD2, 0x11, 0xB4, 0x09, 0x00, 0xA0, 0xC9, 0x93, 0xF2, 0x03};
    return {0x00, 0x2C, 0x61, 0xE9, 0xD0, 0x31, 0xD2, 0x11, 0xB4, 0x09, 0x00, 0xB0, 0xC9, 0x93, 0xF2, 0x03};
}

std::vector<std::uint8_t> bank_list_body(const Map& map, std::size_t at) {
    ByteBuffer b;
    b.u32(0);
    b.u32(0);
    b.u32(static_cast<std::uint32_t>(map.banks.size()));
    for (const Bank& bank : map.banks) {
        b.zeros(9);
        b.u8(bank.bank_byte);
        b.u8(0);
    }
    for (const Bank& bank : map.banks) {
        // The length includes the terminating zero, so "ab" is stored as 3.
        b.u32(static_cast<std::uint32_t>(bank.name.size() + 1));
        b.cstr(bank.name);
    }
    pad(b, at);
    return b.bytes;
}

std::vector<std::uint8_t> sound_table_body(const Map& map, std::size_t at) {
    ByteBuffer b;
    b.u32(map.version);
    b.u32(map.table_value);
    b.u32(static_cast<std::uint32_t>(map.groups.size()));
    // Counts come ahead of what they count: all group heads first, then for each group its event
    // heads, then for each event its variant heads before their choices and links. Another order
    // would shift the fields that follow.
    for (const Group& g : map.groups) {
        b.u32(static_cast<std::uint32_t>(g.events.size()));
        for (std::uint32_t k : g.kept) b.u32(k);
    }
    for (const Group& g : map.groups) {
        for (const Event& e : g.events) {
            b.u32(e.number);
            b.u32(static_cast<std::uint32_t>(e.variants.size()));
            for (std::uint32_t k : e.kept) b.u32(k);
        }
        for (const Event& e : g.events) {
            for (const Variant& v : e.variants) {
                b.u32(static_cast<std::uint32_t>(v.choices.size()));
                b.u32(static_cast<std::uint32_t>(v.links.size()));
                b.append(v.rest);
            }
            for (const Variant& v : e.variants) {
                for (const Choice& c : v.choices) {
                    b.u32(c.sound);
                    b.u32(c.bound);
                    b.u32(c.kept);
                    b.u16(c.bank);
                    b.u16(c.kept16);
                }
                for (const Link& l : v.links) {
                    b.u32(l.variant);
                    b.u32(l.kept);
                }
            }
        }
    }
    pad(b, at);
    return b.bytes;
}

std::vector<std::uint8_t> write_map(const Map& map, const std::vector<Record>& order) {
    ByteBuffer b;
    b.append(kFileId);
    b.u32(0);
    for (Record r : order) {
        const std::size_t start = b.size();
        // The length word and the identifier take 20 bytes ahead of the body, so the first record
        // starts at 20 and its body at 40.
        const auto body = r == Record::BankList ? bank_list_body(map, start + 20) : sound_table_body(map, start + 20);
        // Covers the identifier and the body but not the length word itself: a single bank named
        // "ab" gives a 32-byte body at 40, and so 48 here.
        b.u32(static_cast<std::uint32_t>(16 + body.size()));
        b.append(record_id(r));
        b.append(body);
    }
    return b.bytes;
}

}  // namespace zvk_testing::sound_map
