/*
 * Reads a sound map made of a fixed header and exactly two records, a bank list followed by a
 * sound table. Parsing first walks the record sizes to find both bodies and check their ids, then
 * hands each body to its own reader, and last checks the bank and link numbers, which need the
 * finished lists. Reads are checked against the end of the whole file; a record's own end is
 * compared once its body has been read and padded. The first failure is returned as an error and
 * no partial map comes out.
 */
#include "zvk_formats/sound_map.hpp"

#include <cstring>

#include <fmt/format.h>

#include "zvk_formats/audio.hpp"

namespace zvk_formats::sound_map {

namespace {

using util::fail;

// The three ids are nearly alike: this one and the bank list's differ only in the twelfth byte, so
// all 16 bytes have to be compared.
constexpr std::uint8_t kFileId[16] = {0x01, 0x2C, 0x61, 0xE9, 0xD0, 0x31, 0xD2, 0x11,
                                      0xB4, 0x09, 0x00, 0xC0, 0xC9, 0x93, 0xF2, 0x03};
constexpr std::uint8_t kBankListId[16] = {0x01, 0x2C, 0x61, 0xE9, 0xD0, 0x31, 0xD2, 0x11,
                                          0xB4, 0x09, 0x00, 0xA0, 0xC9, 0x93, 0xF2, 0x03};
constexpr std::uint8_t kSoundTableId[16] = {0x00, 0x2C, 0x61, 0xE9, 0xD0, 0x31, 0xD2, 0x11,
                                            0xB4, 0x09, 0x00, 0xB0, 0xC9, 0x93, 0xF2, 0x03};

// Too few bytes gives false rather than an error, so callers choose their own message.
bool id_at(std::span<const std::uint8_t> bytes, std::uint64_t at, const std::uint8_t (&id)[16]) {
    return util::has_bytes(bytes, at, 16) && std::memcmp(bytes.data() + at, id, 16) == 0;
}

// A cursor at an absolute offset whose every read is checked; offsets are
// 64-bit, so counts and sizes from the file never wrap.
struct At {
    std::span<const std::uint8_t> bytes;
    std::uint64_t pos;

    Result<std::uint32_t> u32() {
        auto v = util::u32_at(bytes, pos);
        // The position moves only after a good read.
        if (v) pos += 4;
        return v;
    }
    Result<std::uint16_t> u16() {
        auto v = util::u16_at(bytes, pos);
        if (v) pos += 2;
        return v;
    }
    Result<std::span<const std::uint8_t>> take(std::uint64_t n) {
        // This must come before subspan, which is undefined for a range outside the span.
        if (!util::has_bytes(bytes, pos, n)) return fail(Error::truncated(pos, n));
        auto s = bytes.subspan(pos, n);
        pos += n;
        return s;
    }
};

// Returns from the enclosing function on error, otherwise declares a const copy of the value. It
// expands to several statements, so it cannot be the body of an if or loop without braces, and a
// name can be used once per scope.
#define ZVK_TRY(var, expr)                          \
    auto var##_r = (expr);                          \
    if (!var##_r) return fail(var##_r.error());     \
    const auto var = *var##_r

}  // namespace

Result<std::uint64_t> padded_end(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    // From 75 this gives 76, one byte of padding; from 76 it gives 80, since an aligned offset
    // still takes four.
    const std::uint64_t end = at - at % 4 + 4;
    if (!util::has_bytes(bytes, at, end - at)) return fail(Error::truncated(at, end - at));
    for (std::uint64_t i = at; i < end; ++i)
        if (bytes[i] != 0) return fail(Error::msg(fmt::format("non-zero padding at {:#x}", at)));
    return end;
}

Result<std::vector<Bank>> banks(std::span<const std::uint8_t> bytes, std::uint64_t start, std::uint64_t end) {
    At r{bytes, start};
    ZVK_TRY(zero0, r.u32());
    ZVK_TRY(zero1, r.u32());
    if (zero0 != 0 || zero1 != 0) return fail(Error::msg("bank list header is not zero"));
    ZVK_TRY(count, r.u32());
    std::vector<Bank> out;  // grows only with entries that are there
    // The names follow the whole entry array, so two positions advance side by side. With start 40
    // and two entries, the names begin at 40 + 12 + 22 = 74.
    std::uint64_t name_at = start + 12 + 11 * std::uint64_t{count};
    for (std::uint64_t i = 0; i < count; ++i) {
        At e{bytes, start + 12 + 11 * i};
        ZVK_TRY(entry, e.take(11));
        // Byte 9 is the one that is kept; the others have to be zero.
        for (std::size_t k = 0; k < 11; ++k)
            if (k != 9 && entry[k] != 0) return fail(Error::msg("unexpected bank entry bytes"));
        At n{bytes, name_at};
        ZVK_TRY(length, n.u32());
        ZVK_TRY(name, n.take(length));
        // The length includes the terminator. Zero must be tested first, or length - 1 would wrap
        // and index outside the name.
        if (length == 0 || name[length - 1] != 0) return fail(Error::msg("bank name is not NUL-terminated"));
        out.push_back({util::latin1(name.first(length - 1)), entry[9]});
        name_at = n.pos;
    }
    ZVK_TRY(padded, padded_end(bytes, name_at));
    // This also catches a list whose entries or names ran on past the record's end.
    if (padded != end) return fail(Error::msg("bank list does not fill its record"));
    return out;
}

// The table is stored level by level: all group headers, then for each group its event headers,
// then for each event its variant headers, then for each variant its choices followed by its
// links. One cursor runs through it, so the loops must keep this order.
Result<SoundTable> sounds(std::span<const std::uint8_t> bytes, std::uint64_t start, std::uint64_t end) {
    At r{bytes, start};
    ZVK_TRY(version, r.u32());
    ZVK_TRY(value, r.u32());
    ZVK_TRY(group_count, r.u32());
    if (version != 2) return fail(Error::msg(fmt::format("sound table version {}", version)));
    SoundTable table;
    table.table_value = value;
    // Counts stand in the headers but the items come later, so they are set aside here, in step
    // with the groups.
    std::vector<std::uint32_t> event_counts;
    // Nothing is reserved from the count. Each turn has to read 24 bytes, so a count that is too
    // large ends in a truncation error.
    for (std::uint32_t g = 0; g < group_count; ++g) {
        ZVK_TRY(events, r.u32());
        Group group;
        for (auto& k : group.kept) {
            ZVK_TRY(v, r.u32());
            k = v;
        }
        event_counts.push_back(events);
        table.groups.push_back(std::move(group));
    }
    for (std::size_t g = 0; g < table.groups.size(); ++g) {
        // The reference stays valid because no group is added after the loop above.
        auto& events = table.groups[g].events;
        std::vector<std::uint32_t> variant_counts;
        for (std::uint32_t e = 0; e < event_counts[g]; ++e) {
            Event event;
            ZVK_TRY(number, r.u32());
            ZVK_TRY(variants, r.u32());
            event.number = number;
            for (auto& k : event.kept) {
                ZVK_TRY(v, r.u32());
                k = v;
            }
            variant_counts.push_back(variants);
            events.push_back(std::move(event));
        }
        for (std::size_t e = 0; e < events.size(); ++e) {
            std::vector<std::pair<std::uint32_t, std::uint32_t>> counts;
            for (std::uint32_t v = 0; v < variant_counts[e]; ++v) {
                Variant variant;
                ZVK_TRY(choices, r.u32());
                ZVK_TRY(links, r.u32());
                // A variant header takes 4 + 4 + 34 = 42 bytes, so what follows need not lie on a
                // multiple of 4.
                ZVK_TRY(rest, r.take(variant.rest.size()));
                std::memcpy(variant.rest.data(), rest.data(), rest.size());
                counts.emplace_back(choices, links);
                events[e].variants.push_back(std::move(variant));
            }
            for (std::size_t v = 0; v < counts.size(); ++v) {
                auto& variant = events[e].variants[v];
                for (std::uint32_t c = 0; c < counts[v].first; ++c) {
                    ZVK_TRY(sound, r.u32());
                    ZVK_TRY(bound, r.u32());
                    ZVK_TRY(kept, r.u32());
                    ZVK_TRY(bank, r.u16());
                    ZVK_TRY(kept16, r.u16());
                    variant.choices.push_back({sound, bound, kept, bank, kept16});
                }
                for (std::uint32_t l = 0; l < counts[v].second; ++l) {
                    ZVK_TRY(target, r.u32());
                    ZVK_TRY(kept, r.u32());
                    variant.links.push_back({target, kept});
                }
            }
        }
    }
    ZVK_TRY(padded, padded_end(bytes, r.pos));
    // The cursor still stands before the padding, so the message shows where the content ended.
    if (padded != end) return fail(Error::msg(fmt::format("sound table ends at {:#x}, record at {:#x}", r.pos, end)));
    return table;
}

Result<SoundMap> SoundMap::parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 16) return fail(Error::truncated(0, 16));
    if (!id_at(bytes, 0, kFileId)) return fail(Error::msg("not a .map file"));
    // The id is checked before these four bytes are asked for, so a short file of another kind is
    // reported as not a map.
    if (bytes.size() < 20) return fail(Error::truncated(16, 4));
    if (util::le32(bytes.data() + 16) != 0) return fail(Error::msg("not a .map file"));

    struct Record {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
    };
    Record first[2];
    std::size_t count = 0;
    std::uint64_t pos = 20;
    while (pos < bytes.size()) {
        ZVK_TRY(size, util::u32_at(bytes, pos));
        if (!util::has_bytes(bytes, pos + 4, 16)) return fail(Error::truncated(pos + 4, 16));
        // The size counts the 16 id bytes and the body but not itself.
        const std::uint64_t next = pos + 4 + size;  // each record moves on by at least 4 bytes
        // Further records are counted but not stored, which is enough to refuse them below.
        if (count < 2) first[count] = {pos, next};
        ++count;
        pos = next;
    }
    // The count is tested first, so both slots are filled when the ids are read. The position
    // differs from the file size when the last record claims more bytes than there are.
    if (count != 2 || pos != bytes.size() || !id_at(bytes, first[0].start + 4, kBankListId) ||
        !id_at(bytes, first[1].start + 4, kSoundTableId))
        return fail(Error::msg("unexpected record layout"));

    SoundMap map;
    // The body starts after the 4 size bytes and the 16 id bytes.
    auto list = sound_map::banks(bytes, first[0].start + 20, first[0].end);
    if (!list) return fail(list.error());
    map.banks = std::move(*list);
    auto table = sound_map::sounds(bytes, first[1].start + 20, first[1].end);
    if (!table) return fail(table.error());
    map.groups = std::move(table->groups);
    map.table_value = table->table_value;

    const std::uint64_t bank_count = map.banks.size();
    for (const Event* event : map.events())
        for (const Variant& v : event->variants) {
            for (const Choice& c : v.choices)
                if (c.bank < 1 || c.bank > bank_count)
                    return fail(Error::msg(fmt::format("event {}: bank out of range", event->number)));
            // A link counts variants within its own event, so the limit changes from event to
            // event.
            for (const Link& l : v.links)
                if (l.variant < 1 || l.variant > event->variants.size())
                    return fail(Error::msg(fmt::format("event {}: link out of range", event->number)));
        }
    return map;
}

// The pointers lead into this map's groups and hold only while the map lives and those vectors are
// unchanged.
std::vector<const Event*> SoundMap::events() const {
    std::vector<const Event*> out;
    for (const Group& g : groups)
        for (const Event& e : g.events) out.push_back(&e);
    return out;
}

std::uint32_t bank_file_hash(std::string_view name) {
    // Only a backslash separates folders, so "sfx\Crowd" becomes "Crowd.sdt". A name without one
    // is used whole.
    const auto cut = name.rfind('\\');
    std::string file(cut == std::string_view::npos ? name : name.substr(cut + 1));
    file += ".sdt";
    return audio::path_hash(file);
}

}  // namespace zvk_formats::sound_map
#undef ZVK_TRY
