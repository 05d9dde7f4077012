/*
 * Turns plain structs into the bytes of bank tables and event files, and makes copies of them with
 * one fault put in. A bank is laid out front to back while the start of each later block is noted;
 * the plain writer drops those positions, and the breaker uses them to find the byte to change.
 * The event writer reserves zeroed offset slots and fills each one when it reaches the record it
 * points to, then returns the record positions for its own breaker. Offsets that do not fit their
 * field, and faults the input cannot show, abort the test.
 */
#include "testing/speech_writer.hpp"

#include <cstdlib>

#include "testing/byte_buffer.hpp"

namespace zvk_testing::speech {

namespace {

// Positions are byte indexes into `bytes`. Where a block is empty, its start equals the next
// one's, so pad_at == masks_at means that no padding was needed.
struct BankLayout {
    Bytes bytes;
    std::size_t pad_at = 0;      // first byte after the clip records
    std::size_t masks_at = 0;
    std::size_t history_at = 0;  // the lead byte before the history
    std::size_t tail_at = 0;     // first byte of the final padding
};

void pad70(ByteBuffer& b) {
    while (b.size() % 4 != 0) b.u8(0x70);
}

BankLayout lay_out_bank(const Bank& bank) {
    ByteBuffer b;
    BankLayout out;
    b.u16(bank.key);
    b.u16(bank.subject.value_or(0xFFFF));
    // The low seven bits hold the slot count and the top bit says that a partition block follows.
    // Slots must stay at or below 127, since the loops below write the full count.
    b.u8(static_cast<std::uint8_t>((bank.slots & 0x7F) | (bank.partition ? 0x80 : 0)));
    b.u8(static_cast<std::uint8_t>(bank.clips.size()));
    b.u8(bank.history);
    b.u8(0);
    b.u16(bank.end);
    b.u16(0);
    for (const Clip& clip : bank.clips) {
        // The offset goes high byte first: 0x0123 is written as 01 23.
        b.u8(static_cast<std::uint8_t>(clip.offset >> 8));
        b.u8(static_cast<std::uint8_t>(clip.offset));
        // Missing tags become 0 and surplus ones are dropped, so a record is exactly 2 + slots
        // bytes, the stride break_bank counts on.
        for (std::size_t j = 0; j < bank.slots; ++j) b.u8(j < clip.tags.size() ? clip.tags[j] : 0);
    }
    out.pad_at = b.size();
    pad70(b);
    out.masks_at = b.size();
    for (std::size_t j = 0; j < bank.slots; ++j) {
        // Bit t is set when some clip has tag t in this slot: tags 1, 3 and 3 give 0x0A. A missing
        // tag counts as 0, as in the records above. Tags from 32 up set no bit, because the shift
        // would be undefined.
        std::uint32_t mask = 0;
        for (const Clip& clip : bank.clips) {
            const std::uint8_t t = j < clip.tags.size() ? clip.tags[j] : 0;
            if (t < 32) mask |= 1u << t;
        }
        b.u32(mask);
    }
    if (bank.partition) {
        b.u8(*bank.partition);
        // One zero bit per clip, rounded up to whole bytes: 9 clips take 2.
        b.zeros((bank.clips.size() + 7) / 8);
    }
    out.history_at = b.size();
    // Without a history there is no lead byte either, and history_at equals tail_at.
    if (bank.history > 0) {
        b.u8(0);
        b.bytes.insert(b.bytes.end(), bank.history, 0xFF);
    }
    out.tail_at = b.size();
    pad70(b);
    out.bytes = std::move(b.bytes);
    return out;
}

// A writer asked for a fault its input cannot show is a broken test.
void need(bool ok) {
    if (!ok) std::abort();
}

// Rounds up to a multiple of 4: 0 stays 0, 5 becomes 8.
std::uint64_t round4(std::uint64_t n) { return (n + 3) / 4 * 4; }

}  // namespace

Bytes write_bank(const Bank& bank) { return lay_out_bank(bank).bytes; }

Bytes break_bank(const Bank& bank, BankFault fault) {
    BankLayout l = lay_out_bank(bank);
    Bytes& b = l.bytes;
    // The header takes 12 bytes. With 3 slots a record takes 5, so clip 1 starts at 17.
    const auto clip_at = [](std::size_t i, std::size_t slots) { return 12 + i * (2 + slots); };
    switch (fault) {
    case BankFault::HeaderByte: b[7] = 1; break;
    case BankFault::PadByte:
        need(l.pad_at < l.masks_at);
        b[l.pad_at] = 0;
        break;
    case BankFault::Mask:
        need(bank.slots > 0);
        // Toggles the bit, so the mask disagrees with the tags whether it was set or clear before.
        b[l.masks_at] ^= 0x02;
        break;
    case BankFault::FirstOffset:
        need(!bank.clips.empty());
        b[clip_at(0, bank.slots)] = 0;
        b[clip_at(0, bank.slots) + 1] = 3;
        break;
    case BankFault::EqualOffsets:
        need(bank.clips.size() >= 2);
        b[clip_at(1, bank.slots)] = b[clip_at(0, bank.slots)];
        b[clip_at(1, bank.slots) + 1] = b[clip_at(0, bank.slots) + 1];
        break;
    case BankFault::PartitionBit:
        need(bank.partition && !bank.clips.empty());
        // The bitset ends right before history_at. With no clips it would be empty and this index
        // would hit the partition value, hence the check.
        b[l.history_at - 1] = 0x01;
        break;
    case BankFault::HistoryLead:
        need(bank.history > 0);
        b[l.history_at] = 1;
        break;
    case BankFault::HistoryByte:
        need(bank.history > 0);
        // history_at is the lead byte, so adding the count lands on the last history byte.
        b[l.history_at + bank.history] = 0;
        break;
    case BankFault::LeftOver: b.insert(b.end(), {0x70, 0x70}); break;
    case BankFault::MissingPad:
        need(l.tail_at < b.size());
        b.resize(l.tail_at);
        break;
    }
    return b;
}

// Every record starts on a 4-byte boundary because offsets are stored divided by 4. Field order
// and sizes here are also what break_evt's fixed indexes rest on.
Written write_evt(const EventFile& file) {
    ByteBuffer b;
    Written out;
    const std::size_t n = file.events.size();
    b.u32(0x073C0F03);
    b.u32(0);  // T, patched
    b.u16(file.kept_at_8);
    b.u16(0);
    b.u32(file.kept_at_12);
    b.u16(static_cast<std::uint16_t>(n));
    b.u8(file.extra);
    b.u8(0);
    b.u16(static_cast<std::uint16_t>(file.kept_at_20));
    b.u16(static_cast<std::uint16_t>(file.kept_at_20 >> 16));
    // This is 24, the size of the fixed header; break_evt uses that number directly.
    const std::size_t offsets_at = b.size();
    b.zeros(round4(2 * n));
    b.zeros(file.extra);
    b.align4();
    b.zeros(file.gap);

    for (std::size_t i = 0; i < n; ++i) {
        const Event& ev = file.events[i];
        b.align4();
        const std::size_t e = b.size();
        // The 16-bit slot counts 4-byte words, so an event can start no later than byte 262140.
        need(e / 4 <= 0xFFFF);
        out.events.push_back(e);
        b.put16(offsets_at + 2 * i, static_cast<std::uint16_t>(e / 4));
        const std::size_t a = ev.variants.size();
        const bool grouped = ev.group_rule.has_value();
        b.u16(ev.id);
        b.u16(ev.kept);
        b.u16(ev.priority);
        b.u8(static_cast<std::uint8_t>(a));
        // Mentions are counted in the low four bits and conditions in the high four: 2 mentions
        // and 3 conditions give 0x32.
        b.u8(static_cast<std::uint8_t>((ev.mentions.size() & 0x0F) | (ev.conditions.size() & 0x0F) << 4));
        b.u8(ev.max_repeats);
        b.u8(ev.chance);
        // The two added bits announce the optional group and follow-up blocks written below.
        b.u8(static_cast<std::uint8_t>(ev.flags | (grouped ? 0x08 : 0) | (ev.follow_ups ? 0x10 : 0)));
        b.u8(ev.arguments);
        const std::size_t variant_offsets_at = b.size();
        b.zeros(round4(2 * a));
        for (const Entry& m : ev.mentions) b.append(m);
        b.align4();
        const std::size_t block = b.size();
        b.zeros(round4(3 * ev.conditions.size()));
        // The bound drops a byte that would fall past the block: 4 conditions reserve 12 bytes,
        // and the last entry's last byte would be at 1 + 9 + 2 = 12.
        for (std::size_t k = 0; k < ev.conditions.size(); ++k)
            for (std::size_t j = 0; j < 3; ++j)
                if (block + 1 + 3 * k + j < b.size()) b.bytes[block + 1 + 3 * k + j] = ev.conditions[k][j];
        if (grouped) {
            b.u32(*ev.group_rule);
            for (std::size_t v = 0; v < a; ++v) b.u16(v < ev.groups.size() ? ev.groups[v] : 0);
            b.align4();
        }
        if (ev.follow_ups) {
            b.u8(static_cast<std::uint8_t>(ev.follow_ups->size()));
            b.u8(0);
            for (const std::uint16_t id : *ev.follow_ups) b.u16(id);
            b.align4();
        }
        for (std::size_t v = 0; v < a; ++v) {
            const Variant& var = ev.variants[v];
            // No alignment is needed here: the event's blocks end aligned, and a variant's header,
            // offsets, words, parts and keys each take a multiple of 4 bytes.
            const std::size_t at = b.size();
            need((at - e) / 4 <= 0xFFFF);
            out.variants.push_back(at);
            // Counted in words from the event's start, not from the file's.
            b.put16(variant_offsets_at + 2 * v, static_cast<std::uint16_t>((at - e) / 4));
            const std::size_t p = var.parts.size();
            b.u8(var.weight_code);
            b.u8(var.chance);
            b.u8(var.mention_mask);
            b.u8(var.mention_bits);
            // Context sits in the low two bits and the part count above it: context 1 with 3 parts
            // gives 0x0D.
            b.u8(static_cast<std::uint8_t>((var.context & 3) | (p & 0x3F) << 2));
            b.u8(var.q);
            b.u8(static_cast<std::uint8_t>(var.masks.size()));
            b.u8(0);
            const std::size_t part_offsets_at = b.size();
            b.zeros(round4(p));
            for (const std::uint32_t m : var.masks) b.u32(m);
            b.zeros(4 * std::size_t{var.q});
            for (std::size_t k = 0; k < p; ++k) {
                const Part& part = var.parts[k];
                // Part offsets are single bytes counting words from the variant's start, so a part
                // can start at most 1020 bytes in.
                need((b.size() - at) / 4 <= 0xFF);
                b.bytes[part_offsets_at + k] = static_cast<std::uint8_t>((b.size() - at) / 4);
                b.u16(part.bank);
                b.u8(part.argument);
                b.u8(part.kind);
                b.u8(static_cast<std::uint8_t>(part.keys.size()));
                b.zeros(3);
                for (const Key& key : part.keys) {
                    b.u32(key.mask);
                    b.u8(key.argument);
                    b.append(key.kept);
                }
            }
        }
    }

    out.table = b.size();
    b.put32(4, static_cast<std::uint32_t>(out.table));
    std::uint32_t name_offset = 0;
    for (const Event& ev : file.events) {
        // Offsets count from the first name, each name taking its length plus a terminator: "ab"
        // and "c" get 0 and 3. A record is 32 bytes.
        b.u32(name_offset);
        b.zeros(28);
        name_offset += static_cast<std::uint32_t>(ev.name.size() + 1);
    }
    for (const Event& ev : file.events) b.cstr(ev.name);
    out.bytes = std::move(b.bytes);
    return out;
}

Written break_evt(const EventFile& file, EvtFault fault) {
    Written w = write_evt(file);
    Bytes& b = w.bytes;
    const std::size_t n = file.events.size();
    switch (fault) {
    case EvtFault::Magic: b[0] ^= 0x01; break;
    case EvtFault::TablePastEnd: {
        const auto t = static_cast<std::uint32_t>(b.size() + 1);
        for (int k = 0; k < 4; ++k) b[4 + k] = static_cast<std::uint8_t>(t >> (8 * k));
        break;
    }
    case EvtFault::SharedRecord:
        need(n >= 2);
        // Copies event 0's slot, at byte 24, over event 1's slot.
        b[26] = b[24];
        b[27] = b[25];
        break;
    case EvtFault::StrayByte:
        need(file.gap > 0);
        // The last gap byte lies right before the first event, or before the name table when there
        // are no events.
        b[(w.events.empty() ? w.table : w.events[0]) - 1] = 0x5A;
        break;
    case EvtFault::StrayAfterT:
        need(n > 0);
        b[w.table + 4] = 0x5A;
        break;
    case EvtFault::NamePadding:
        need(n > 0);
        b[w.table + 32 * (n - 1) + 8] = 1;
        break;
    case EvtFault::NameOffset:
        need(n > 0);
        for (int k = 0; k < 4; ++k) b[w.table + k] = static_cast<std::uint8_t>(0xFFFFFFF0u >> (8 * k));
        break;
    }
    return w;
}

}  // namespace zvk_testing::speech
