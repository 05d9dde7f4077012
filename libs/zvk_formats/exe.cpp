/*
 * Finds the card table inside a 32-bit Windows executable held in memory. card_numbers first has
 * pe_sections walk the headers and collect the image base and section list, then asks offset_of to
 * turn the table's fixed address into a file offset, and copies and checks the bytes found there.
 * A failed read or check ends the walk with an error, so no partial result comes back.
 */
#include "zvk_formats/exe.hpp"

#include <algorithm>
#include <bitset>

namespace zvk_formats::exe {
namespace {

using util::Error;
using util::fail;
using util::Result;

constexpr std::uint16_t kMz = 0x5A4D;
constexpr std::uint32_t kPe = 0x00004550;

}  // namespace

std::optional<std::uint64_t> Sections::offset_of(std::uint32_t address) const {
    if (address < image_base) return std::nullopt;
    // The test above keeps this 32-bit subtraction from wrapping. With base 0x400000, address
    // 0x401000 gives 0x1000.
    const std::uint64_t rel = address - image_base;
    for (const auto& s : sections)
        if (rel >= s.virtual_address && rel < std::uint64_t{s.virtual_address} + s.raw_size)
            return rel - s.virtual_address + s.raw_offset;
    return std::nullopt;
}

// Every header field is an offset from the file, so offsets are formed in
// 64 bits: a header offset near 4 GiB gives a short read, never a wrapped one.
Result<Sections> pe_sections(std::span<const std::uint8_t> bytes) {
    auto mz = util::u16_at(bytes, 0);
    if (!mz) return fail(mz.error());
    if (*mz != kMz) return fail(Error::msg("not an exe"));
    auto h32 = util::u32_at(bytes, 60);
    if (!h32) return fail(h32.error());
    const std::uint64_t h = *h32;
    auto pe = util::u32_at(bytes, h);
    if (!pe) return fail(pe.error());
    if (*pe != kPe) return fail(Error::msg("no PE header"));
    auto count = util::u16_at(bytes, h + 6);
    if (!count) return fail(count.error());
    auto optional_size = util::u16_at(bytes, h + 20);
    if (!optional_size) return fail(optional_size.error());
    auto base = util::u32_at(bytes, h + 52);
    if (!base) return fail(base.error());

    Sections out;
    out.image_base = *base;
    for (std::uint64_t i = 0; i < *count; ++i) {
        // The section table starts after the optional header, whose size the file states, and its
        // records are 40 bytes long.
        const std::uint64_t s = h + 24 + *optional_size + 40 * i;
        Section section;
        for (auto [at, field] : {std::pair{s + 12, &section.virtual_address}, std::pair{s + 16, &section.raw_size},
                                 std::pair{s + 20, &section.raw_offset}}) {
            auto v = util::u32_at(bytes, at);
            if (!v) return fail(v.error());
            *field = *v;
        }
        out.sections.push_back(section);
    }
    return out;
}

Result<CardTable> card_numbers(std::span<const std::uint8_t> bytes) {
    auto sections = pe_sections(bytes);
    if (!sections) return fail(sections.error());
    const auto at = sections->offset_of(kCardTableAddress);
    if (!at) return fail(Error::msg("no card table"));
    // The bound is the file's end, not the section's: offset_of vouches for the first byte alone.
    if (!util::has_bytes(bytes, *at, kCardSlots)) return fail(Error::truncated(*at, kCardSlots));

    CardTable table;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(*at), kCardSlots, table.begin());
    std::bitset<kCardCount + 1> seen;
    for (auto card : table) {
        if (card == kNoCard) continue;
        // The range tests come first because bitset indexing is unchecked; its 105 bits make 104
        // the last valid index.
        if (card == 0 || card > kCardCount || seen[card])
            return fail(Error::msg("the card table does not read as expected"));
        seen[card] = true;
    }
    // With no repeats left, a full count means 104 filled slots and 46 empty ones.
    if (seen.count() != kCardCount) return fail(Error::msg("the card table lacks a card"));
    return table;
}

}  // namespace zvk_formats::exe
