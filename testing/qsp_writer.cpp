/*
 * Builds a spline file front to back in one growing buffer. The constructor lays down a 16-byte
 * header and a zeroed offset table; names and records are then appended, each returning its offset
 * for the caller to put in the table or in a record. Finishing fills in the size at offset 4.
 */
#include "testing/qsp_writer.hpp"

namespace zvk_testing {

QspBuilder::QspBuilder(std::uint32_t count, std::optional<std::uint32_t> table_size) {
    // Reserved first: g++ 12 at -O3 misreads the growth of an empty vector.
    out.bytes.reserve(16 + 4 * std::size_t{table_size.value_or(count)});
    out.u32(0x51535031);  // "1PSQ"
    out.u32(0);
    out.u32(count);
    out.u32(0);
    out.zeros(4 * std::size_t{table_size.value_or(count)});
}

std::uint32_t QspBuilder::name(std::string_view text) {
    const std::uint32_t at = here();
    out.cstr(text);
    return at;
}

// Takes 8 bytes plus 32 a point, so two points make 72. A claimed count changes only the number
// written, not the points.
std::uint32_t QspBuilder::record(std::uint32_t name_at, std::span<const QspPoint> points,
                                 std::optional<std::uint32_t> claimed) {
    const std::uint32_t at = here();
    out.u32(name_at);
    out.u32(claimed.value_or(static_cast<std::uint32_t>(points.size())));
    for (const QspPoint& p : points) {
        for (float v : p.pos) out.f32(v);
        out.u32(p.unused);
        for (float v : p.rot) out.f32(v);
    }
    return at;
}

std::vector<std::uint8_t> QspBuilder::finish(std::optional<std::uint32_t> header_size) {
    // Patches a copy, so the builder can go on growing and be finished again.
    std::vector<std::uint8_t> bytes = out.bytes;
    ByteBuffer b{std::move(bytes)};
    b.put32(4, header_size.value_or(static_cast<std::uint32_t>(b.size())));
    return std::move(b.bytes);
}

std::vector<std::uint8_t> write_qsp(const std::vector<QspSpline>& splines) {
    QspBuilder q(static_cast<std::uint32_t>(splines.size()));
    for (std::size_t i = 0; i < splines.size(); ++i) {
        if (i + 1 == splines.size()) {
            const std::uint32_t name_at = q.name(splines[i].name);
            q.set_offset(i, q.record(name_at, splines[i].points));
        } else {
            // The name's offset is not known yet, so the record's first word starts as zero and is
            // patched once the name follows.
            const std::uint32_t rec = q.record(0, splines[i].points);
            q.out.put32(rec, q.name(splines[i].name));
            q.set_offset(i, rec);
        }
    }
    return q.finish();
}

}  // namespace zvk_testing
