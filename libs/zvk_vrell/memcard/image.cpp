/*
 * Lays out the save image, packs the saved entries into one of its slots and puts a slot back into
 * script memory. The 20-byte header holds the checksum, slot count, signature, slot data size d
 * and current slot, at bytes 0, 4, 8, 12 and 16. Slots of 8 + d bytes follow, each a summary and a
 * run of records with a 12-byte head and padded data. new_buffer fixes d; pack, summaries,
 * activate and delete_slot read it back from the header to find a slot.
 */
#include "zvk_vrell/memcard/image.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "zvk_formats/name_hash.hpp"

namespace zvk_vrell::memcard {

// The order here is the order of the records pack writes. 0x7714AA8D appears twice and so takes
// two records, both counted in d. activate goes by the hash in each record, not by this list.
const std::array<std::uint32_t, 38> kSavedEntries = {
    0x01B23891, 0x1527016B, 0xACFE6233, 0x3DB8FBF2, 0xA20DAF5D, 0xA4BEBCDD, 0xA6A33A51, 0xE2999616,
    0x7714AA8D, 0x136EA64F, 0xC1F55188, 0x642C41E9, 0xC3584E67, 0x538A60BF, 0xACB6E3DD, 0xE687334F,
    0xA703801F, 0x55F1A816, 0x7714AA8D, 0xF82CEE20, 0x9DC37226, 0xE88F0701, 0x863648CB, 0x0ACAB0EF,
    0x80425EA5, 0x4D804136, 0xC1A1827B, 0xB152B5C4, 0xFE53E9A2, 0xFBED26F4, 0x6A0C9D65, 0xB1A0B4D4,
    0xD9207782, 0xC46D5ABD, 0x238B7BFC, 0x4F05A268, 0x7D96E04D, 0xE099013B,
};

namespace {

constexpr std::uint32_t kCards = 0xA20DAF5D, kHouse = 0x9DC37226, kHousePosition = 0xE88F0701,
                        kHouseCup = 0x136EA64F, kExhibition = 0x0ACAB0EF, kExhibitionPosition = 0x80425EA5;
constexpr std::uint32_t kFlagged = 0xACB6E3DD, kFlagEntry = 0xE32AC34C, kFlagValue = 0x1EC3C028;

const frontend::Entry* find(const Entries& entries, std::uint32_t hash) {
    for (const frontend::Entry& e : entries)
        if (e.hash == hash) return &e;
    return nullptr;
}

// The data length is kept to 16 bits: 300 items of 256 bytes are 76800, which becomes 11264.
std::uint32_t data_len(std::uint32_t count, std::uint32_t size) { return (count * size) & 0xFFFF; }
// The 12-byte head plus the data rounded up to 4: 5 bytes of data give (5 + 15) & ~3 = 20. Even an
// empty record takes 12, so a walk over records always moves on.
std::uint32_t record_len(std::uint32_t count, std::uint32_t size) { return (data_len(count, size) + 15) & ~3u; }

std::uint8_t first_byte(const Entries& entries, const memory::Memory& memory, std::uint32_t hash) {
    const frontend::Entry* e = find(entries, hash);
    if (!e) return 0;
    return memory.u8(e->address).value_or(0);
}

std::uint32_t entry_u32(const Entries& entries, const memory::Memory& memory, std::uint32_t hash) {
    const frontend::Entry* e = find(entries, hash);
    if (!e) return 0;
    return memory.u32(e->address).value_or(0);
}

void put_u32(std::span<std::uint8_t> image, std::uint64_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_u16(std::span<std::uint8_t> image, std::uint64_t at, std::uint16_t v) {
    image[at] = static_cast<std::uint8_t>(v);
    image[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint32_t get_u32(std::span<const std::uint8_t> image, std::uint64_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{image[at + i]} << (8 * i);
    return v;
}

// Where slot `s` starts; far past any image when the numbers are large.
std::uint64_t slot_start(std::uint32_t s, std::uint32_t d) {
    std::uint64_t offset = 0;
    // Half of the 64-bit range stands for "too far": callers still add up to 8 + d to the result,
    // and the sum must not wrap round to a place inside the image.
    if (__builtin_mul_overflow(std::uint64_t{s}, 8 + std::uint64_t{d}, &offset)) return UINT64_MAX / 2;
    return kHeader + std::min<std::uint64_t>(offset, UINT64_MAX / 2);
}

// Only the hashes of these are used, so changing a spelling, "Forth" included, changes the value
// summaries writes.
constexpr std::string_view kOrdinals[] = {"Zeroth", "First", "Second", "Third", "Forth", "Fifth", "Sixth", "Seventh"};

std::uint32_t ordinal_hash(std::uint8_t position) {
    return position < std::size(kOrdinals) ? zvk_formats::flow::name_hash(kOrdinals[position]) : 0;
}

}  // namespace

std::uint32_t checksum(std::span<const std::uint8_t> image) {
    if (image.size() < 4) return 0;
    // The first four bytes hold the checksum itself and are left out, so storing it does not
    // change the result.
    return zvk_formats::flow::name_hash_seed(image.subspan(4), kChecksumSeed);
}

std::uint32_t header_word(std::span<const std::uint8_t> image, std::size_t offset) {
    return image.size() >= offset + 4 ? get_u32(image, offset) : 0;
}

NewBuffer new_buffer(const Entries& entries, const memory::Memory&) {
    NewBuffer out;
    std::uint32_t d = 0, signature = 0;
    for (std::uint32_t hash : kSavedEntries) {
        const frontend::Entry* e = find(entries, hash);
        if (!e) {
            if (!out.missing) out.missing = hash;
            continue;
        }
        d += record_len(e->count, e->size);
        signature += e->hash + e->type + e->count;
    }
    // One missing entry leaves the slots without data: the image is then 20 + 4 * 8 = 52 bytes.
    // With d = 100 it would be 20 + 4 * 108 = 452.
    if (out.missing) d = 0;
    out.image.assign(kHeader + kSlotCount * (8 + std::size_t{d}), 0);
    put_u32(out.image, 4, kSlotCount);
    put_u32(out.image, 8, signature);
    put_u32(out.image, 12, d);
    return out;
}

void pack(std::vector<std::uint8_t>& image, const Entries& entries, const memory::Memory& memory) {
    const std::uint32_t s = entry_u32(entries, memory, kCurrentSlot);
    const std::uint32_t d = header_word(image, 12);
    const std::uint64_t start = slot_start(s, d);
    if (image.size() < kHeader || start + 8 + d > image.size()) return;

    // Byte 0 of the summary marks the slot as used for activate. The house position is stored one
    // higher, with 4 turned to 0: a position of 0 is stored as 1, for which summaries writes the
    // hash of "First".
    const std::uint8_t v = first_byte(entries, memory, kHousePosition);
    const std::uint8_t summary[8] = {1,
                                     first_byte(entries, memory, kCards),
                                     first_byte(entries, memory, kHouse),
                                     static_cast<std::uint8_t>(v == 4 ? 0 : v + 1),
                                     first_byte(entries, memory, kHouseCup),
                                     first_byte(entries, memory, kExhibition),
                                     first_byte(entries, memory, kExhibitionPosition),
                                     1};
    std::memcpy(image.data() + start, summary, sizeof summary);

    std::uint64_t at = start + 8;
    std::uint32_t left = d;
    for (std::uint32_t hash : kSavedEntries) {
        const frontend::Entry* e = find(entries, hash);
        if (!e) continue;
        const std::uint32_t len = record_len(e->count, e->size);
        // A record too long for what is left is skipped whole, and a shorter one later may still
        // fit. d comes from the image and may not match the entries now.
        if (len > left) continue;
        put_u32(image, at, e->hash);
        put_u32(image, at + 4, e->type);
        put_u16(image, at + 8, e->count);
        put_u16(image, at + 10, e->size);
        const std::uint32_t n = data_len(e->count, e->size);
        if (const std::uint8_t* p = memory.find(e->address, n); p && n != 0) std::memcpy(image.data() + at + 12, p, n);
        // While kFlagEntry holds kFlagValue the saved copy starts with 1, whatever memory holds;
        // memory itself stays as it is.
        if (hash == kFlagged && n != 0 && entry_u32(entries, memory, kFlagEntry) == kFlagValue) image[at + 12] = 1;
        at += len;
        left -= len;
    }
    put_u32(image, 16, s);
    put_u32(image, 0, checksum(image));
}

std::uint32_t summaries(std::span<const std::uint8_t> image, const Entries& entries, memory::Memory& memory) {
    const std::uint32_t count = header_word(image, 4);
    const std::uint32_t d = header_word(image, 12);
    const auto write = [&](std::string_view name, std::uint32_t value) {
        if (const frontend::Entry* e = find(entries, zvk_formats::flow::name_hash(name)))
            (void)memory.write_u32(e->address, value);
    };
    for (std::uint32_t n = 1; n <= count && n != 0; ++n) {
        const std::uint64_t start = slot_start(n, d);
        if (start + 8 > image.size()) break;
        const std::uint8_t* b = image.data() + start;
        const auto key = [&](std::string_view k) {
            // Slot 1 gives dAutosave_Summary_01_House and strAutosave_Summary_01_HousePosition;
            // the "str" entries take a hash, the "d" ones a number.
            return fmt::format("{}Autosave_Summary_{:02}_{}", k.ends_with("Position") ? "str" : "d", n, k);
        };
        write(key("HCards"), b[1]);
        write(key("House"), b[2]);
        write(key("HousePosition"), ordinal_hash(b[3]));
        write(key("HouseCup"), b[4]);
        write(key("Exhibition"), b[5]);
        write(key("ExhibitionPosition"), ordinal_hash(b[6]));
        write(key("Counter"), b[7]);
    }
    const std::uint32_t current = header_word(image, 16);
    if (const frontend::Entry* e = find(entries, kCurrentSlot)) (void)memory.write_u32(e->address, current);
    return current;
}

std::uint32_t activate(std::span<const std::uint8_t> image, Entries& entries, memory::Memory& memory,
                       std::uint32_t slot) {
    // Set before the checks, so the current slot changes even when the answer is 1.
    if (const frontend::Entry* e = find(entries, kCurrentSlot)) (void)memory.write_u32(e->address, slot);
    const std::uint32_t d = header_word(image, 12);
    const std::uint64_t start = slot_start(slot, d);
    if (start >= image.size() || image[start] == 0) return 1;
    if (d == 0) return 0;
    std::uint64_t at = start + 8;
    std::uint64_t left = d;
    // Entries a load creates take no more script memory than the slot's
    // bytes: a record's length counts its data in 16 bits, so 12 bytes may
    // claim megabytes, and a forged save would use up the scripts' room.
    std::uint64_t room = std::min<std::uint64_t>(d, image.size() > at ? image.size() - at : 0);
    while (at + 12 <= image.size()) {
        const std::uint32_t hash = get_u32(image, at), type = get_u32(image, at + 4);
        const auto count = static_cast<std::uint16_t>(image[at + 8] | image[at + 9] << 8);
        const auto size = static_cast<std::uint16_t>(image[at + 10] | image[at + 11] << 8);
        const frontend::Entry* e = find(entries, hash);
        if (!e) {
            const std::uint16_t element = size != 0 ? size : frontend::default_size(type);
            // A record whose data would not fit what is left of the slot is
            // skipped, as is a block script memory refuses; the load goes on.
            const std::uint32_t bytes = std::uint32_t{count} * element;
            // An empty block still costs 1, so records without data cannot add entries without
            // end.
            const std::uint64_t taken = std::max<std::uint64_t>(bytes, 1);
            // `left >= 12` is tested first because `left - 12` is unsigned and would wrap.
            const bool fits = left >= 12 && bytes <= left - 12 && taken <= room;
            if (const auto address = fits ? memory.alloc(bytes) : std::nullopt) {
                entries.push_back({hash, type, *address, count, element});
                // Taken after push_back, which may move the whole vector.
                e = &entries.back();
                room -= taken;
            }
        }
        if (e) {
            // The length comes from the entry's own count and size, not the record's. If the data
            // would run past the image, the entry keeps its value.
            const std::uint64_t n = std::uint64_t{e->count} * e->size;
            if (n != 0 && at + 12 + n <= image.size())
                (void)memory.write(e->address, image.subspan(at + 12, n));
        }
        // Uses the stored size and not `element`, to match the step pack made. With 36 bytes left,
        // a record of 16 leaves 20, and one of 20 then ends the loop.
        const std::uint32_t len = record_len(count, size);
        if (len >= left) break;
        left -= len;
        at += len;
    }
    return 0;
}

void delete_slot(std::vector<std::uint8_t>& image, const Entries& entries, memory::Memory& memory,
                 std::uint32_t slot) {
    const std::uint64_t start = slot_start(slot, header_word(image, 12));
    // Clearing bytes 0 and 7 of the summary is enough: activate then takes the slot as empty,
    // while its records stay in place.
    if (start < image.size()) image[start] = 0;
    if (start + 7 < image.size()) image[start + 7] = 0;
    if (image.size() >= kHeader) put_u32(image, 16, slot);
    if (image.size() >= 4) put_u32(image, 0, 0);
    (void)summaries(image, entries, memory);
}

}  // namespace zvk_vrell::memcard
