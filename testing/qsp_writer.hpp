#pragma once
// Writer of synthetic spline files (.qsp) for the tests: the plain layout of
// header, offset table, records and names, and a builder that places any of
// them anywhere (names inside records, records shared or overlapping, spare
// bytes, counts that lie).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testing/byte_buffer.hpp"

namespace zvk_testing {

struct QspPoint {
    std::array<float, 3> pos{};
    std::array<float, 4> rot{};
    std::uint32_t unused = 0;  // the word between position and orientation
};

struct QspSpline {
    std::string name;
    std::vector<QspPoint> points;
};

struct QspBuilder {
    ByteBuffer out;

    // Magic, a header size patched by `finish`, the count and an offset table
    // of `table_size` zero entries (the count written may differ).
    explicit QspBuilder(std::uint32_t count, std::optional<std::uint32_t> table_size = std::nullopt);

    std::uint32_t here() const { return static_cast<std::uint32_t>(out.size()); }
    void set_offset(std::size_t index, std::uint32_t at) { out.put32(16 + 4 * index, at); }
    // Appends a zero-terminated name and returns its offset.
    std::uint32_t name(std::string_view text);
    // Appends a record and returns its offset; `claimed` replaces the point
    // count written.
    std::uint32_t record(std::uint32_t name_at, std::span<const QspPoint> points,
                         std::optional<std::uint32_t> claimed = std::nullopt);
    void spare(std::size_t n) { out.zeros(n); }
    // The file, its header size the final length unless `header_size` is given.
    std::vector<std::uint8_t> finish(std::optional<std::uint32_t> header_size = std::nullopt);
};

// Header, table, then each spline's record followed by its name, except that
// the last name is written before the last record so that the file ends where
// its furthest record does.
std::vector<std::uint8_t> write_qsp(const std::vector<QspSpline>& splines);

}  // namespace zvk_testing
