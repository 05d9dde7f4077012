// The `Events.evt` reader. Records are found through offsets, so every range
// a record covers is claimed once; a byte claimed twice, or a non-zero byte
// nobody claimed, means the file holds something this reader does not know.

#include "zvk_formats/speech.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace zvk_formats::speech {

namespace {

using util::fail;

// Both `var` and `var_r` land in the enclosing scope, so two uses in one block need different
// names.
#define ZVK_TRY(var, expr)                      \
    auto var##_r = (expr);                      \
    if (!var##_r) return fail(var##_r.error()); \
    const auto var = *var##_r

// Appends the record that `expr` reads, or returns its error.
#define ZVK_APPEND(list, expr)                  \
    do {                                        \
        auto r_ = (expr);                       \
        if (!r_) return fail(r_.error());       \
        (list).push_back(std::move(*r_));       \
    } while (false)

// Rounds up to a multiple of 4, the size that blocks inside a record are padded to: 9 gives 12,
// and 12 stays 12.
constexpr std::uint64_t round4(std::uint64_t n) { return (n + 3) / 4 * 4; }

// One flag per byte of the file. parse_evt makes a single Claims and hands it by reference through
// event, variant and part, so overlaps between records of different events are found too.
struct Claims {
    std::vector<bool> marked;

    // Marks the half-open range [a, b). The end is cut to the file size, so a claim is no bounds
    // check: callers must check the bytes they read themselves.
    Result<void> claim(std::uint64_t a, std::uint64_t b) {
        b = std::min<std::uint64_t>(b, marked.size());
        for (std::uint64_t i = a; i < b; ++i) {
            if (marked[i]) return fail(Error::msg(fmt::format("bytes at 0x{:x} are claimed twice", i)));
            marked[i] = true;
        }
        return {};
    }
};

// The size is checked before the vector is made, so a count from the file cannot ask for more
// memory than the file has bytes.
Result<std::vector<std::uint16_t>> u16s(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t count) {
    if (!util::has_bytes(bytes, at, 2 * count)) return fail(Error::msg("truncated"));
    std::vector<std::uint16_t> out(count);
    for (std::uint64_t i = 0; i < count; ++i) out[i] = util::le16(bytes.data() + at + 2 * i);
    return out;
}

// `count` 3-byte entries from `at`.
Result<std::vector<Entry>> entries(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t count) {
    if (!util::has_bytes(bytes, at, 3 * count)) return fail(Error::msg("truncated"));
    std::vector<Entry> out(count);
    for (std::uint64_t i = 0; i < count; ++i)
        for (std::uint64_t k = 0; k < 3; ++k) out[i][k] = bytes[at + 3 * i + k];
    return out;
}

// A part is an 8-byte head followed by 8-byte keys. Bytes 5 to 7 of the head are claimed with the
// rest but not looked at, so non-zero values there pass.
Result<Part> read_part(std::span<const std::uint8_t> bytes, std::uint64_t r, Claims& claims) {
    Part part;
    ZVK_TRY(bank, u16le(bytes, r));
    ZVK_TRY(argument, byte(bytes, r + 2));
    ZVK_TRY(kind, byte(bytes, r + 3));
    ZVK_TRY(count, byte(bytes, r + 4));
    part.bank = bank;
    part.argument = argument;
    part.kind = kind;
    const std::uint64_t keys = r + 8;
    if (!util::has_bytes(bytes, keys, 8 * std::uint64_t{count})) return fail(Error::msg("truncated"));
    for (std::uint64_t k = 0; k < count; ++k) {
        const auto* p = bytes.data() + keys + 8 * k;
        part.keys.push_back({util::le32(p), p[4], {p[5], p[6], p[7]}});
    }
    auto claimed = claims.claim(r, keys + 8 * std::uint64_t{count});
    if (!claimed) return fail(claimed.error());
    return part;
}

// A variant is an 8-byte head, one offset byte per part, padding to 4, the masks and then `q`
// words. The parts lie elsewhere and are read last, through their offsets.
Result<Variant> read_variant(std::span<const std::uint8_t> bytes, std::uint64_t v, Claims& claims) {
    if (!util::has_bytes(bytes, v, 8)) return fail(Error::msg("truncated"));
    const auto* p = bytes.data() + v;
    Variant variant;
    variant.weight = weight_of(p[0]);
    variant.chance = p[1];
    variant.mention_mask = p[2];
    variant.mention_bits = p[3];
    // One byte holds two fields: the low two bits are the context, the upper six the number of
    // parts, at most 63.
    variant.context = p[4] & 3;
    variant.q = p[5];
    const std::uint64_t parts = p[4] >> 2, masks = p[6];
    if (!util::has_bytes(bytes, v + 8, parts)) return fail(Error::msg("truncated"));
    const std::vector<std::uint8_t> offsets(bytes.begin() + v + 8, bytes.begin() + v + 8 + parts);
    // With 2 parts, 3 masks and q = 1 the masks start at v + 12 and the record ends at v + 12 + 4
    // × 4 = v + 28.
    const std::uint64_t masks_at = v + 8 + round4(parts);
    for (std::uint64_t k = 0; k < masks; ++k) {
        ZVK_TRY(mask, u32le(bytes, masks_at + 4 * k));
        variant.masks.push_back(mask);
    }
    // The variant claims itself before its parts are read, so a part offset that points back into
    // this record, such as 0, fails as claimed twice.
    auto claimed = claims.claim(v, masks_at + 4 * (masks + variant.q));
    if (!claimed) return fail(claimed.error());
    // Offsets count 4-byte words from the start of the variant, so a part begins at most 255 × 4 =
    // 1020 bytes after it.
    for (const std::uint8_t offset : offsets) ZVK_APPEND(variant.parts, read_part(bytes, v + 4 * std::uint64_t{offset}, claims));
    return variant;
}

// Name records are 32 bytes each, one per event in event order, with the texts after the last
// record. An offset is relative to that text area, not to its record.
Result<std::string> read_name(std::span<const std::uint8_t> bytes, std::uint64_t table, std::uint64_t count,
                              std::uint64_t i) {
    const std::uint64_t record = table + 32 * i;
    ZVK_TRY(offset, u32le(bytes, record));
    // A record cut off by the end of the file leaves `clear` false and gets the padding message
    // too. Bytes 4 to 7 are not checked.
    bool clear = util::has_bytes(bytes, record, 32);
    for (std::uint64_t k = 8; clear && k < 32; ++k) clear = bytes[record + k] == 0;
    if (!clear) return fail(Error::msg(fmt::format("name record {} has non-zero padding", i)));
    // 64-bit, so that a huge offset lands past the end instead of wrapping
    // back into the file.
    const std::uint64_t start = table + 32 * count + offset;
    for (std::uint64_t k = start; k < bytes.size(); ++k)
        if (bytes[k] == 0) return util::latin1(bytes.subspan(start, k - start));
    return fail(Error::msg("unterminated name"));
}

// Reads the fixed 12-byte head, then walks the variable blocks with `at`. Each block's size
// depends on counts or flags read earlier, so a wrong step here shifts whatever follows.
Result<Event> read_event(std::span<const std::uint8_t> bytes, std::uint64_t e, Claims& claims) {
    if (!util::has_bytes(bytes, e, 12)) return fail(Error::msg("truncated"));
    const auto* p = bytes.data() + e;
    Event event;
    event.id = util::le16(p);
    event.kept = util::le16(p + 2);
    event.priority = util::le16(p + 4);
    const std::uint64_t variants = p[6], mentions = p[7] & 0x0F, conditions = p[7] >> 4;
    event.max_repeats = p[8];
    event.chance = p[9];
    event.flags = p[10];
    event.arguments = p[11];

    std::uint64_t at = e + 12;
    ZVK_TRY(offsets, u16s(bytes, at, variants));
    at += round4(2 * variants);
    ZVK_TRY(mention_list, entries(bytes, at, mentions));
    event.mentions = mention_list;
    at += round4(3 * mentions);
    // The old files read their conditions one byte into the block.
    ZVK_TRY(condition_list, entries(bytes, at + 1, conditions));
    event.conditions = condition_list;
    // The step ignores the one-byte shift. Three conditions fill bytes 1 to 9 of a 12-byte block,
    // but four fill bytes 1 to 12, so the last one shares its final byte with whatever comes next.
    at += round4(3 * conditions);
    if (event.flags & kGroup) {
        ZVK_TRY(rule, u32le(bytes, at));
        // There is one group number per variant, so this list has no count of its own.
        ZVK_TRY(groups, u16s(bytes, at + 4, variants));
        event.group_rule = rule;
        event.groups = groups;
        at += round4(4 + 2 * variants);
    }
    if (event.flags & kFollowUps) {
        ZVK_TRY(count, byte(bytes, at));
        // The ids start at +2; the byte between the count and the ids is skipped.
        ZVK_TRY(ids, u16s(bytes, at + 2, count));
        event.follow_ups = ids;
        at += round4(2 + 2 * std::uint64_t{count});
    }
    // `at` now stands at the padded end of the record. Claiming it before the variants are read
    // makes a variant offset back into this event an error.
    auto claimed = claims.claim(e, at);
    if (!claimed) return fail(claimed.error());
    for (const std::uint16_t offset : offsets)
        ZVK_APPEND(event.variants, read_variant(bytes, e + 4 * std::uint64_t{offset}, claims));
    return event;
}

}  // namespace

// Checks the header, reads the events with their names, and only then looks for stray bytes, since
// a byte counts as unclaimed only once all records are read.
Result<EventFile> parse_evt(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return fail(Error::msg("truncated"));
    const std::uint64_t table = util::le32(bytes.data() + 4);
    if (util::le32(bytes.data()) != kEvtMagic || table > bytes.size())
        return fail(Error::msg("not an Events.evt file"));
    if (bytes.size() < 16) return fail(Error::msg("truncated"));

    EventFile file;
    file.kept_at_8 = util::le16(bytes.data() + 8);
    file.kept_at_12 = util::le32(bytes.data() + 12);
    ZVK_TRY(count, u16le(bytes, 16));
    ZVK_TRY(extra, byte(bytes, 18));
    ZVK_TRY(low, u16le(bytes, 20));
    ZVK_TRY(high, u16le(bytes, 22));
    file.kept_at_20 = std::uint32_t{low} | std::uint32_t{high} << 16;
    ZVK_TRY(offsets, u16s(bytes, 24, count));

    Claims claims{std::vector<bool>(bytes.size())};
    // The `extra` bytes after the padded offset table are claimed unread. Two events and extra = 6
    // give 24 + 4 + 6 = 34 header bytes.
    auto header = claims.claim(0, 24 + round4(2 * std::uint64_t{count}) + extra);
    if (!header) return fail(header.error());
    // Names are not claimed, so many events may share one long name; their
    // copies together may not outgrow the file, or a small file could ask
    // for gigabytes of text.
    std::uint64_t name_bytes = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Event offsets count 4-byte words from the start of the file, not from the end of the
        // header.
        ZVK_APPEND(file.events, read_event(bytes, 4 * std::uint64_t{offsets[i]}, claims));
        ZVK_TRY(name, read_name(bytes, table, count, i));
        name_bytes += name.size();
        if (name_bytes > bytes.size()) return fail(Error::msg("names are longer than the file"));
        file.events.back().name = name;
    }
    // Zero bytes between records are accepted as gaps. The scan stops at `table`, because the
    // names behind it are never claimed.
    for (std::uint64_t i = 0; i < table; ++i)
        if (!claims.marked[i] && bytes[i] != 0)
            return fail(Error::msg(fmt::format("unclaimed non-zero bytes at 0x{:x}", i)));
    return file;
}

}  // namespace zvk_formats::speech
