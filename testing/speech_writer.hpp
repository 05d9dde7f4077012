#pragma once
// Writers of speech data for the tests: bank tables (clip records, tag masks
// computed from the clips, partition and history blocks, 0x70 padding) and
// `Events.evt` files (events with their blocks, variants, parts and keys, and
// the name table), and a mutator of each that breaks one rule of the format.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zvk_testing::speech {

using Bytes = std::vector<std::uint8_t>;

struct Clip {
    std::uint16_t offset = 0;
    std::vector<std::uint8_t> tags;  // as many as the bank's slots
};

struct Bank {
    std::uint16_t key = 0;
    std::optional<std::uint16_t> subject;
    std::optional<std::uint8_t> partition;
    std::uint8_t slots = 0;
    std::uint8_t history = 0;
    std::uint16_t end = 0;
    std::vector<Clip> clips;
};

Bytes write_bank(const Bank& bank);

enum class BankFault {
    HeaderByte,     // byte 7 set
    PadByte,        // the first pad byte before the masks is 0x00 (needs unaligned clip records)
    Mask,           // mask 0 has an extra bit
    FirstOffset,    // the first clip starts at 3
    EqualOffsets,   // the second clip starts where the first does (needs two clips)
    PartitionBit,   // a bit of the partition bitset set (needs a partition)
    HistoryLead,    // the byte before the history is 1 (needs a history)
    HistoryByte,    // a history byte is 0 (needs a history)
    LeftOver,       // two bytes after the final padding
    MissingPad,     // the final padding cut off (needs an unaligned end)
};

Bytes break_bank(const Bank& bank, BankFault fault);

struct Key {
    std::uint32_t mask = 0;
    std::uint8_t argument = 0;
    std::array<std::uint8_t, 3> kept{};
};

struct Part {
    std::uint16_t bank = 0;
    std::uint8_t argument = 0;
    std::uint8_t kind = 0;
    std::vector<Key> keys;
};

struct Variant {
    std::uint8_t weight_code = 1;
    std::uint8_t chance = 100;
    std::uint8_t mention_mask = 0;
    std::uint8_t mention_bits = 0;
    std::uint8_t context = 0;  // 0-3
    std::uint8_t q = 0;        // zero words after the masks
    std::vector<std::uint32_t> masks;
    std::vector<Part> parts;  // at most 63
};

using Entry = std::array<std::uint8_t, 3>;

struct Event {
    std::string name;
    std::uint16_t id = 0;
    std::uint16_t kept = 0;
    std::uint16_t priority = 0;
    std::uint8_t max_repeats = 0;
    std::uint8_t chance = 100;
    std::uint8_t flags = 0;  // 0x08 and 0x10 are added when the blocks are there
    std::uint8_t arguments = 0;
    std::vector<Entry> mentions;    // at most 15
    // At most 15. Entries sit one byte into their block, so with a count
    // that is a multiple of 4 the last byte of the last entry is the first
    // byte of what follows, and what follows is written over it.
    std::vector<Entry> conditions;
    std::optional<std::uint32_t> group_rule;  // with `groups`: the group block
    std::vector<std::uint16_t> groups;        // one per variant
    std::optional<std::vector<std::uint16_t>> follow_ups;
    std::vector<Variant> variants;
};

struct EventFile {
    std::vector<Event> events;
    std::uint16_t kept_at_8 = 0;
    std::uint32_t kept_at_12 = 0;
    std::uint32_t kept_at_20 = 0;
    std::uint8_t extra = 0;      // zero header bytes after the offset table
    std::uint32_t gap = 0;       // zero bytes between the header and the first event, a multiple of 4
};

struct Written {
    Bytes bytes;
    std::vector<std::uint64_t> events;    // where each event record starts
    std::vector<std::uint64_t> variants;  // every variant record, in file order
    std::uint64_t table = 0;              // T
};

// Header, then each event followed by its variants, each variant by its
// parts; then the name table and the names.
Written write_evt(const EventFile& file);

enum class EvtFault {
    Magic,         // the first byte changed
    TablePastEnd,  // T one past the file's end
    SharedRecord,  // the second event offset names the first event (needs two events)
    StrayByte,     // a non-zero byte in the gap before the first event (needs a gap)
    StrayAfterT,   // a non-zero byte in a name record's unread bytes: accepted
    NamePadding,   // byte 8 of the last name record set (needs an event)
    NameOffset,    // the first name offset 0xFFFFFFF0 (needs an event)
};

Written break_evt(const EventFile& file, EvtFault fault);

}  // namespace zvk_testing::speech
