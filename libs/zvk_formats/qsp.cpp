/*
 * Parses a spline file from a 16-byte header, a table of record offsets and the records these
 * point to. Each record leads to a name elsewhere in the file and is followed directly by its
 * points. One budget is shared by all names and points, which bounds the output when records
 * overlap, and a running extent is compared with the file length at the end. The first failed
 * check ends the parse without a partial result.
 */
#include "zvk_formats/qsp.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "zvk_formats/budget.hpp"

namespace zvk_formats::qsp {

namespace {

using util::Error;
using util::fail;
using util::u32_at;

// Bytes per point in the file: position at 0, a word at 12 that is skipped, rotation from 16 to
// 31.
constexpr std::uint64_t point_size = 32;

// Records and names may be shared, so a small file can name the same bytes
// over and over. Honest files read each byte about once; sixteen times the
// file is the most any spline file may expand to.
util::Budget budget_for(std::uint64_t length) { return {16 * length, 0}; }

Error overlap_error() { return Error::msg("spline records overlap too far"); }

// An offset equal to the file size passes the first check and is then reported as unterminated.
// The length is charged before the ASCII scan and the copy; the closing zero is not charged, so an
// empty name costs nothing.
util::Result<std::string> read_name(std::span<const std::uint8_t> data, std::uint64_t at, util::Budget& budget) {
    if (at > data.size()) return fail(Error::truncated(at, 1));
    const auto* begin = data.data() + at;
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(begin, 0, data.size() - at));
    if (zero == nullptr) return fail(Error::msg(fmt::format("unterminated string at {:#x}", at)));
    const std::size_t length = static_cast<std::size_t>(zero - begin);
    if (!budget.spend(length)) return fail(overlap_error());
    if (std::any_of(begin, zero, [](std::uint8_t b) { return b > 0x7F; })) {
        return fail(Error::msg(fmt::format("spline name at {:#x} is not ASCII", at)));
    }
    return std::string(reinterpret_cast<const char*>(begin), length);
}

util::Result<std::vector<Point>> read_points(std::span<const std::uint8_t> data, std::uint64_t start,
                                             std::uint64_t count, util::Budget& budget) {
    // start <= size: the point count just before it was read.
    const std::uint64_t room = data.size() - start;
    // The claimed count is cut to what fits before anything is allocated, so a count of 0xFFFFFFFF
    // in a tiny file cannot ask for gigabytes.
    const std::uint64_t whole = std::min<std::uint64_t>(count, room / point_size);
    if (!budget.spend(whole * point_size)) return fail(overlap_error());
    if (whole < count) {
        // The first of the point's eight values that runs past the end.
        const std::uint64_t at = start + whole * point_size + (room % point_size) / 4 * 4;
        // With points starting at 28 in a 64-byte file, one whole point fits and 4 bytes remain,
        // so the error names 28 + 32 + 4 = 64.
        return fail(Error::truncated(at, 4));
    }
    std::vector<Point> points(static_cast<std::size_t>(whole));
    for (std::size_t j = 0; j < points.size(); ++j) {
        const std::uint8_t* p = data.data() + start + j * point_size;
        Point& pt = points[j];
        for (std::size_t k = 0; k < 3; ++k) pt.pos[k] = util::f32_from_bits(util::le32(p + 4 * k));
        for (std::size_t k = 0; k < 4; ++k) pt.rot[k] = util::f32_from_bits(util::le32(p + 16 + 4 * k));
    }
    return points;
}

}  // namespace

util::Result<Qsp> Qsp::parse(std::span<const std::uint8_t> data) {
    const std::uint64_t length = data.size();
    if (length < 4) return fail(Error::truncated(0, 4));
    if (std::memcmp(data.data(), "1PSQ", 4) != 0) return fail(Error::msg("not a .qsp file"));
    const auto header_size = u32_at(data, 4);
    if (!header_size) return fail(header_size.error());
    const auto count = u32_at(data, 8);
    if (!count) return fail(count.error());
    // The value is not used, but the word must exist: a 12-byte file fails here at 0xc, ahead of
    // the size comparison.
    if (auto unused = u32_at(data, 12); !unused) return fail(unused.error());
    if (*header_size != length) {
        return fail(Error::msg(fmt::format("header size {} != file size {}", *header_size, length)));
    }

    util::Budget budget = budget_for(length);
    // Starts at the end of the offset table, so a file without splines must be exactly 16 bytes.
    // The 64-bit sum cannot wrap for any 32-bit count.
    std::uint64_t extent = 16 + 4 * std::uint64_t{*count};
    Qsp qsp;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto record = u32_at(data, 16 + 4 * i);
        if (!record) return fail(record.error());
        const std::uint64_t r = *record;
        const auto name_at = u32_at(data, r);
        if (!name_at) return fail(name_at.error());
        const auto point_count = u32_at(data, r + 4);
        if (!point_count) return fail(point_count.error());
        auto name = read_name(data, *name_at, budget);
        if (!name) return fail(name.error());
        auto points = read_points(data, r + 8, *point_count, budget);
        if (!points) return fail(points.error());
        qsp.splines.push_back({std::move(*name), std::move(*points)});
        // Taking the maximum lets records come in any order or be shared. A record at 0x3b with
        // one point ends at 0x3b + 8 + 32 = 0x63; names are left out.
        extent = std::max(extent, r + 8 + point_size * *point_count);
    }
    if (extent != length) {
        return fail(Error::msg(fmt::format("data not fully consumed: {:#x} of {:#x}", extent, length)));
    }
    return qsp;
}

}  // namespace zvk_formats::qsp
