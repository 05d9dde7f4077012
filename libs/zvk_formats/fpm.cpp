/*
 * Decodes FPM1 models in two stages. Parsing checks the header, then walks the texture list and
 * the nested record tables, where a parent record holds a count and the file offset of its child
 * table; the first failed read ends the parse with its error. Tables may overlap or be shared, so
 * one budget is passed by reference down the whole tree walk and charged for each record visited.
 * The resulting draws hold offsets and counts, which the member readers later use to cut vertices,
 * strip, palette and morphs out of the borrowed buffer, testing bounds at that point.
 */
#include "zvk_formats/fpm.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zvk_formats/shared_names.hpp"
#include "zvk_formats/util.hpp"

namespace zvk_formats::fpm {

using util::Error;
using util::fail;
using util::f32_at;
using util::u16_at;
using util::u32_at;
using util::u8_at;

namespace {

using util::Budget;

// What the table walk may read: a draw costs its record and its geometry
// record, a group or child its record.
Result<void> spend_tables(Budget& tables, std::uint64_t bytes) {
    // The budget is one object for all levels of the walk, so a record reached through several
    // parents is charged again on each visit.
    if (!tables.spend(bytes)) return fail(Error::msg(fmt::format("model tables expand past {} bytes", tables.limit)));
    return {};
}

// The charge of 48 bytes for the draw and 48 for its geometry comes before any read. `at` is
// 64-bit, so a table offset near the 4 GiB mark cannot wrap back to the start of the file, and the
// narrowed `draw.offset` is exact whenever the reads at `at` succeed.
Result<Draw> read_draw(std::span<const std::uint8_t> d, std::uint64_t at, Budget& tables) {
    if (auto spent = spend_tables(tables, 96); !spent) return fail(spent.error());
    Draw draw;
    draw.offset = static_cast<std::uint32_t>(at);
    auto floats = util::f32s<8>(d, at);
    if (!floats) return fail(floats.error());
    draw.floats = *floats;
    auto geom_offset = u32_at(d, at + 32);
    if (!geom_offset) return fail(geom_offset.error());
    // The geometry is decoded along with the draw, so a geometry offset outside the file already
    // fails the parse. The morph and palette offsets below are only stored, and are tested when
    // those arrays are read.
    auto geom = Fpm::geom(d, *geom_offset);
    if (!geom) return fail(geom.error());
    draw.geom = *geom;
    auto morph = u32_at(d, at + 36);
    if (!morph) return fail(morph.error());
    auto palette = u32_at(d, at + 40);
    if (!palette) return fail(palette.error());
    auto flags = u32_at(d, at + 44);
    if (!flags) return fail(flags.error());
    draw.morph_offset = *morph;
    draw.palette_offset = *palette;
    draw.flags = *flags;
    return draw;
}

Result<Child> read_child(std::span<const std::uint8_t> d, std::uint64_t at, Budget& tables) {
    if (auto spent = spend_tables(tables, 48); !spent) return fail(spent.error());
    Child child;
    child.offset = static_cast<std::uint32_t>(at);
    auto count = u32_at(d, at + 32);
    if (!count) return fail(count.error());
    auto param = u32_at(d, at + 36);
    if (!param) return fail(param.error());
    auto table = u32_at(d, at + 40);
    if (!table) return fail(table.error());
    child.param = *param;
    // The count is not checked against the file up front: a step that leaves the buffer or the
    // budget ends the loop with an error. With a count of 0 the table offset is never followed and
    // may hold anything.
    for (std::uint64_t k = 0; k < *count; ++k) {
        auto draw = read_draw(d, *table + 48 * k, tables);
        if (!draw) return fail(draw.error());
        child.draws.push_back(std::move(*draw));
    }
    return child;
}

Result<Group> read_group(std::span<const std::uint8_t> d, std::uint64_t at, Budget& tables) {
    if (auto spent = spend_tables(tables, 48); !spent) return fail(spent.error());
    Group group;
    group.offset = static_cast<std::uint32_t>(at);
    auto count = u32_at(d, at + 32);
    if (!count) return fail(count.error());
    // A group keeps its table offset at +36; in a child that place holds `param` and the table
    // offset follows at +40.
    auto table = u32_at(d, at + 36);
    if (!table) return fail(table.error());
    for (std::uint64_t k = 0; k < *count; ++k) {
        auto child = read_child(d, *table + 48 * k, tables);
        if (!child) return fail(child.error());
        group.children.push_back(std::move(*child));
    }
    return group;
}

Error morph_budget_error(const Budget& budget) {
    return Error::msg(fmt::format("morph slots expand past {} bytes", budget.limit));
}

// Walks the runs of one slot. A run is a 32-bit header followed by `n` triples of floats. The
// header packs the count in its top 6 bits, a copy of the stride in the next 6 and a byte position
// in the low 20: 0x09400030 means two vertices, stride 20, position 48.
Result<MorphMap> read_slot(std::span<const std::uint8_t> d, const Geom& geom, std::size_t slot, std::uint64_t start,
                           std::uint64_t size, Budget& budget) {
    MorphMap map;
    const std::uint32_t stride = geom.stride;
    const std::uint64_t end = start + size;
    std::uint64_t pos = start;
    while (pos < end) {
        auto header = u32_at(d, pos);
        if (!header) return fail(header.error());
        const std::uint32_t h = *header;
        const std::uint32_t p = h & 0xFFFFF;
        // The order of these tests matters: `stride == 0` stops the modulo from dividing by zero,
        // and `p < 48` stops the unsigned subtraction from wrapping. Headers from 0x08000000 up
        // hold a count of two or more, and only those must repeat the stride. A stride above 63
        // cannot fit the 6-bit copy, so it allows single-vertex runs at most.
        const bool misaligned = stride == 0 || p < 48 || (p - 48) % stride != 0 ||
                                (h >= 0x08000000 && ((h >> 20) & 0x3F) != stride);
        if (misaligned) return fail(Error::msg(fmt::format("morph run 0x{:08x} not aligned to stride {}", h, stride)));
        const std::uint32_t n = h >> 26;
        // Spent before the deltas are read. A count of 0 still costs 4 bytes and moves `pos` on by
        // 4, so the outer loop cannot stall.
        if (!budget.spend(4 + 12 * std::uint64_t{n})) return fail(morph_budget_error(budget));
        // With stride 20, position 88 and morph base 1, the run starts at vertex (88 - 48) / 20 +
        // 1 = 3.
        const std::uint32_t first = (p - 48) / stride + geom.morph_base;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t vertex = first + k;
            if (vertex >= geom.vertex_count) {
                return fail(Error::msg(fmt::format("morph vertex {} >= {}", vertex, geom.vertex_count)));
            }
            std::array<double, 3> delta{};
            for (std::uint64_t c = 0; c < 3; ++c) {
                auto v = f32_at(d, pos + 4 + 12 * k + 4 * c);
                if (!v) return fail(v.error());
                delta[c] = *v;
            }
            // A vertex met for the first time gets a zeroed entry here; one that a later run names
            // again adds to its sum.
            auto& sum = map[vertex];
            for (std::size_t c = 0; c < 3; ++c) sum[c] += delta[c];
        }
        pos += 4 + 12 * static_cast<std::uint64_t>(n);
    }
    // A run that begins inside the slot is read to its end even when that lies past `end`, so the
    // overrun shows only here. A 12-byte slot holding a one-vertex run of 4 + 12 bytes overruns by
    // 4.
    if (pos > end) return fail(Error::msg(fmt::format("morph slot {} overruns by {} bytes", slot, pos - end)));
    return map;
}

}  // namespace

Result<Fpm> Fpm::parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return fail(Error::truncated(0, 4));
    if (util::le32(bytes.data()) != 0x314D5046) return fail(Error::msg("not FPM1"));
    auto size = u32_at(bytes, 4);
    if (!size) return fail(size.error());
    // Trailing bytes are refused just like missing ones. The match also means that any valid
    // position in the file fits in 32 bits, which the stored record offsets rely on.
    if (*size != bytes.size()) return fail(Error::msg(fmt::format("size field {} != {}", *size, bytes.size())));
    auto header = u32_at(bytes, 8);
    if (!header) return fail(header.error());
    auto base = u32_at(bytes, 12);
    if (!base) return fail(base.error());

    Fpm fpm;
    fpm.data = bytes;
    fpm.header_offset = *header;
    fpm.data_base = *base;
    const std::uint64_t h = *header;
    auto transform = util::f32s<16>(bytes, h);
    if (!transform) return fail(transform.error());
    fpm.transform = *transform;

    std::array<std::uint32_t, 4> counts{};  // groups, group table, textures, texture table
    for (std::size_t k = 0; k < counts.size(); ++k) {
        // These words lie 96 to 111 bytes past the header offset, and the structured binding below
        // depends on their order.
        auto v = u32_at(bytes, h + 96 + 4 * k);
        if (!v) return fail(v.error());
        counts[k] = *v;
    }
    const auto [group_count, group_table, texture_count, texture_table] = counts;

    util::SharedNames names(bytes.size(), "texture names");
    // Entries are 12 bytes: name offset, `param`, flags. The vector grows entry by entry instead
    // of being sized from the count, so a huge count in a short file fails at the first entry
    // outside the buffer.
    for (std::uint64_t i = 0; i < texture_count; ++i) {
        const std::uint64_t at = texture_table + 12 * i;
        auto name_offset = u32_at(bytes, at);
        if (!name_offset) return fail(name_offset.error());
        auto name = names.take(bytes, *name_offset);
        if (!name) return fail(name.error());
        auto param = u32_at(bytes, at + 4);
        if (!param) return fail(param.error());
        auto flags = u32_at(bytes, at + 8);
        if (!flags) return fail(flags.error());
        fpm.textures.push_back({std::move(*name), *param, *flags});
    }

    // Separate from the limit on the names, and shared by all groups, so that nested sharing
    // cannot multiply unnoticed.
    Budget tables = Budget::for_size(bytes.size());
    for (std::uint64_t g = 0; g < group_count; ++g) {
        auto group = read_group(bytes, group_table + 48 * g, tables);
        if (!group) return fail(group.error());
        fpm.groups.push_back(std::move(*group));
    }
    return fpm;
}

// Fields are read one by one in file order, so the error for a cut-off record names the first
// field that does not fit.
Result<Geom> Fpm::geom(std::span<const std::uint8_t> bytes, std::size_t offset) {
    const std::uint64_t at = offset;
    Geom g;
    g.offset = static_cast<std::uint32_t>(offset);
    std::uint32_t* words[] = {&g.vertex_offset, &g.index_offset, &g.format};
    for (std::uint64_t k = 0; k < 3; ++k) {
        auto v = u32_at(bytes, at + 4 * k);
        if (!v) return fail(v.error());
        *words[k] = *v;
    }
    std::uint16_t* halves[] = {&g.word12, &g.word14, &g.morph_base, &g.index_count};
    for (std::uint64_t k = 0; k < 4; ++k) {
        auto v = u16_at(bytes, at + 12 + 2 * k);
        if (!v) return fail(v.error());
        *halves[k] = *v;
    }
    auto stride = u8_at(bytes, at + 20);
    if (!stride) return fail(stride.error());
    auto byte21 = u8_at(bytes, at + 21);
    if (!byte21) return fail(byte21.error());
    auto vertex_count = u16_at(bytes, at + 22);
    if (!vertex_count) return fail(vertex_count.error());
    // `copy_n` does no bounds test of its own. Once this passes, the whole 48-byte record is known
    // to lie in the buffer.
    if (!util::has_bytes(bytes, at + 24, 24)) return fail(Error::truncated(at + 24, 24));
    g.stride = *stride;
    g.byte21 = *byte21;
    g.vertex_count = *vertex_count;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 24), 24, g.tail.begin());
    return g;
}

Result<std::span<const std::uint8_t>> Fpm::vertex_bytes(const Draw& draw) const {
    // The sum is taken in 64 bits because two 32-bit offsets can exceed 32. Vertices start 16
    // bytes past it, while the indices below start at the sum itself.
    const std::uint64_t at = std::uint64_t{data_base} + draw.geom.vertex_offset + 16;
    const std::uint64_t n = std::uint64_t{draw.geom.vertex_count} * draw.geom.stride;
    if (!util::has_bytes(data, at, n)) return fail(Error::truncated(at, n));
    return data.subspan(at, n);
}

Result<std::vector<std::uint16_t>> Fpm::indices(const Draw& draw) const {
    const std::uint64_t at = std::uint64_t{data_base} + draw.geom.index_offset;
    const std::uint64_t n = std::uint64_t{draw.geom.index_count} * 2;
    if (!util::has_bytes(data, at, n)) return fail(Error::truncated(at, n));
    std::vector<std::uint16_t> out(draw.geom.index_count);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = util::le16(data.data() + at + 2 * i);
    return out;
}

Result<std::optional<std::vector<std::uint8_t>>> Fpm::palette(const Draw& draw) const {
    // Offset 0 means no palette. Otherwise it counts from the start of the file, not from
    // `data_base`, and leads to a count byte followed by that many entries. A count of 0 yields an
    // empty vector, which differs from having none.
    if (draw.palette_offset == 0) return std::optional<std::vector<std::uint8_t>>{};
    const std::uint64_t at = draw.palette_offset;
    if (at >= data.size()) return fail(Error::truncated(at, 1));
    const std::uint8_t n = data[at];
    if (!util::has_bytes(data, at + 1, n)) return fail(Error::truncated(at + 1, n));
    const auto begin = data.begin() + static_cast<std::ptrdiff_t>(at + 1);
    return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(begin, begin + n));
}

Result<std::optional<Morphs>> Fpm::morphs(const Draw& draw) const {
    // Each call starts with a fresh budget, which bounds one draw only. Code that reads many draws
    // should pass its own budget to the overload.
    Budget budget = Budget::for_size(data.size());
    return morphs(draw, budget);
}

Result<std::optional<Morphs>> Fpm::morphs(const Draw& draw, util::Budget& budget) const {
    // A draw without morphs costs nothing. Otherwise the 8-byte block head and each 8-byte slot
    // entry are charged, then the runs; what was spent stays spent if a later step fails.
    if (draw.morph_offset == 0) return std::optional<Morphs>{};
    if (!budget.spend(8)) return fail(morph_budget_error(budget));
    const std::uint64_t at = draw.morph_offset;
    auto first = u16_at(data, at);
    if (!first) return fail(first.error());
    auto count = u16_at(data, at + 2);
    if (!count) return fail(count.error());
    auto table = u32_at(data, at + 4);
    if (!table) return fail(table.error());
    Morphs out;
    out.first_channel = *first;
    for (std::uint64_t s = 0; s < *count; ++s) {
        if (!budget.spend(8)) return fail(morph_budget_error(budget));
        auto start = u32_at(data, *table + 8 * s);
        if (!start) return fail(start.error());
        auto size = u32_at(data, *table + 8 * s + 4);
        if (!size) return fail(size.error());
        // A start of 0 marks an empty slot whatever its size says. It still takes its place in
        // `slots`, so that later slots keep their index. A real start with size 0 gives an empty
        // map instead.
        if (*start == 0) {
            out.slots.emplace_back();
            continue;
        }
        auto map = read_slot(data, draw.geom, s, *start, *size, budget);
        if (!map) return fail(map.error());
        out.slots.emplace_back(std::move(*map));
    }
    return std::optional<Morphs>(std::move(out));
}

std::vector<std::array<std::uint16_t, 3>> strip_to_tris(std::span<const std::uint16_t> s) {
    std::vector<std::array<std::uint16_t, 3>> tris;
    // Written as `i + 2 < size` because `size - 2` would wrap for strips shorter than two.
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        const std::uint16_t a = s[i], b = s[i + 1], c = s[i + 2];
        if (a == b || b == c || a == c) continue;
        // Parity comes from `i`, not from the number of triangles kept, so skipped ones still flip
        // the winding. In 0 1 2 2 3 4 the windows at 1 and 2 are degenerate, and the one at 3 is
        // odd and gives 2 4 3.
        if (i % 2 == 0) {
            tris.push_back({a, b, c});
        } else {
            tris.push_back({a, c, b});
        }
    }
    return tris;
}

}  // namespace zvk_formats::fpm
