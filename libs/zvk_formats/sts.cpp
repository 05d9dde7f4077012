/*
 * Turns the bytes of a string table or a string index into structs, or into an error at the first
 * rule the file breaks. Both parsers check the common header through `start`, then read fixed-size
 * lists. The table parser hands each string's body to `record`; the index parser decodes names by
 * offset through `SharedNames`. In both, a position carried from step to step decides where the
 * file has to end, and no partial result is returned.
 */
#include "zvk_formats/sts.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "zvk_formats/shared_names.hpp"

namespace zvk_formats::sts {

namespace {

using util::Error;
using util::fail;
using util::Result;

// The common start; `what` names the file in the error.
Result<void> start(std::span<const std::uint8_t> d, const char* what) {
    // All three fields are read before they are compared, so a file shorter than 8 bytes gives a
    // read error, not "not an ...".
    auto a = util::u16_at(d, 0);
    if (!a) return fail(a.error());
    auto b = util::u16_at(d, 2);
    if (!b) return fail(b.error());
    auto magic = util::u32_at(d, 4);
    if (!magic) return fail(magic.error());
    if (*a != 1 || *b != 1 || *magic != kMagic) return fail(Error::msg(fmt::format("not an {}", what)));
    return {};
}

// One string record at `pos`; `pos` moves just past its terminating unit.
Result<Entry> record(std::span<const std::uint8_t> d, std::uint64_t& pos, std::uint32_t i) {
    Entry e;
    auto count = util::u16_at(d, pos);
    if (!count) return fail(count.error());
    auto len = util::u16_at(d, pos + 2);
    if (!len) return fail(len.error());
    pos += 4;
    // Memory is set aside only if the bytes for all the inserts are there; in a cut file the loop
    // still runs and fails at the first missing field.
    if (util::has_bytes(d, pos, std::uint64_t{*count} * 12)) e.inserts.reserve(*count);
    for (std::uint32_t k = 0; k < *count; ++k, pos += 12) {
        auto position = util::u16_at(d, pos);
        if (!position) return fail(position.error());
        auto flags = util::u16_at(d, pos + 2);
        if (!flags) return fail(flags.error());
        auto key = util::u32_at(d, pos + 4);
        if (!key) return fail(key.error());
        auto format = util::u32_at(d, pos + 8);
        if (!format) return fail(format.error());
        // A position equal to the length is legal and puts the insert after the last unit: a
        // two-unit text allows 0, 1 and 2.
        if (*position > *len)
            return fail(Error::msg(fmt::format("string {}: insert position {} > {}", i, *position, *len)));
        // The file's order is position, flags, key, format; this list has to follow the struct's
        // order instead.
        e.inserts.push_back({*key, *format, *position, *flags});
    }
    if (util::has_bytes(d, pos, std::uint64_t{*len} * 2)) e.text.reserve(*len);
    for (std::uint32_t k = 0; k < *len; ++k, pos += 2) {
        auto unit = util::u16_at(d, pos);
        if (!unit) return fail(unit.error());
        e.text.push_back(*unit);
    }
    auto end = util::u16_at(d, pos);
    if (!end) return fail(end.error());
    if (*end != 0) return fail(Error::msg(fmt::format("string {} not NUL-terminated", i)));
    pos += 2;
    return e;
}

}  // namespace

util::Result<Sts> Sts::parse(std::span<const std::uint8_t> d) {
    if (auto s = start(d, "STS string table"); !s) return fail(s.error());
    Sts sts;
    std::uint32_t words[4];
    for (int k = 0; k < 4; ++k) {
        auto w = util::u32_at(d, 8 + 4 * static_cast<std::uint64_t>(k));
        if (!w) return fail(w.error());
        words[k] = *w;
    }
    sts.value8 = words[0];
    sts.table = words[1];
    const std::uint32_t n = words[2];
    sts.value20 = words[3];

    // Positions in 64 bits: a count from the file never wraps them.
    std::uint64_t expected = 24 + 8 * std::uint64_t{n};
    if (util::fits(d, 24, n, 8)) sts.entries.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint64_t at = 24 + 8 * std::uint64_t{i};
        auto id = util::u32_at(d, at);
        if (!id) return fail(id.error());
        auto offset = util::u32_at(d, at + 4);
        if (!offset) return fail(offset.error());
        // Records must lie in index order with no gap or overlap, so a wrong offset is refused
        // before anything is read through it.
        if (*offset != expected)
            return fail(Error::msg(fmt::format("string {} at {:#x}, expected {:#x}", i, *offset, expected)));
        std::uint64_t pos = *offset;
        auto e = record(d, pos, i);
        if (!e) return fail(e.error());
        e->id = *id;
        sts.entries.push_back(std::move(*e));
        // The next record starts at the next multiple of 4. A record at 0x20 with two units and no
        // inserts takes 4 + 4 + 2 = 10 bytes and ends at 0x2A, so the next begins at 0x2C.
        expected = (pos + 3) & ~std::uint64_t{3};
    }
    // `expected` includes the last record's padding, so the file must hold that too. With no
    // strings it is still 24, the header size.
    if (expected != d.size())
        return fail(Error::msg(fmt::format("table ends at {:#x}, file is {:#x}", expected, d.size())));
    return sts;
}

util::Result<Sdx> Sdx::parse(std::span<const std::uint8_t> d) {
    if (auto s = start(d, "SDX index"); !s) return fail(s.error());
    auto a = util::u32_at(d, 8);
    if (!a) return fail(a.error());
    auto b = util::u32_at(d, 12);
    if (!b) return fail(b.error());

    Sdx sdx;
    if (util::fits(d, 16, *a, 16)) sdx.entries.reserve(*a);
    std::uint64_t pos = 16;
    for (std::uint32_t i = 0; i < *a; ++i, pos += 16) {
        SdxEntry e{};
        for (int k = 0; k < 4; ++k) {
            auto w = util::u32_at(d, pos + 4 * static_cast<std::uint64_t>(k));
            if (!w) return fail(w.error());
            e[k] = *w;
        }
        sdx.entries.push_back(e);
    }

    // Every name record first, then their names: a cut record list is
    // reported before any name it points at.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> records;
    if (util::fits(d, pos, *b, 8)) records.reserve(*b);
    for (std::uint32_t i = 0; i < *b; ++i, pos += 8) {
        auto id = util::u32_at(d, pos);
        if (!id) return fail(id.error());
        auto offset = util::u32_at(d, pos + 4);
        if (!offset) return fail(offset.error());
        records.emplace_back(*id, *offset);
    }

    // Many records may point into one long string: each offset is decoded
    // once and every name is spent from one budget for the file.
    util::SharedNames shared(d.size(), "SDX names");
    // Holds indexes into `sdx.names` rather than pointers, because `push_back` may move the
    // elements.
    std::unordered_map<std::uint32_t, std::size_t> place;
    std::uint64_t end = pos;
    std::optional<std::uint32_t> furthest;
    for (const auto& [id, offset] : records) {
        auto name = shared.take(d, offset);
        if (!name) return fail(name.error());
        furthest = std::max(furthest.value_or(0), offset);
        // A repeated id overwrites the earlier name but keeps its place in the list.
        if (auto it = place.find(id); it != place.end()) {
            sdx.names[it->second].name = std::move(*name);
        } else {
            place.emplace(id, sdx.names.size());
            sdx.names.push_back({id, std::move(*name)});
        }
    }
    // Names end at their first zero byte, so the furthest offset's name ends last.
    if (furthest) {
        const auto zero = std::find(d.begin() + *furthest, d.end(), std::uint8_t{0});
        // An offset may point back into the lists before the names, so the end must not drop below
        // the end of the records.
        end = std::max<std::uint64_t>(end, static_cast<std::uint64_t>(zero - d.begin()) + 1);
    }
    if (d.size() > end) return fail(Error::msg(fmt::format("SDX has {} trailing bytes", d.size() - end)));
    return sdx;
}

}  // namespace zvk_formats::sts
