#pragma once
// Checked little-endian loads at absolute offsets, for readers that follow
// offsets around a file instead of reading front to back. Offsets are 64-bit,
// so a 32-bit file offset plus a field position never wraps.

#include <cstdint>
#include <span>

#include "zvk_formats/util.hpp"

namespace zvk_formats::util {

inline bool has_bytes(std::span<const std::uint8_t> d, std::uint64_t at, std::uint64_t n) {
    return at <= d.size() && d.size() - at >= n;
}

inline Result<std::uint8_t> u8_at(std::span<const std::uint8_t> d, std::uint64_t at) {
    if (!has_bytes(d, at, 1)) return fail(Error::truncated(at, 1));
    return d[at];
}

inline Result<std::uint16_t> u16_at(std::span<const std::uint8_t> d, std::uint64_t at) {
    if (!has_bytes(d, at, 2)) return fail(Error::truncated(at, 2));
    return le16(d.data() + at);
}

inline Result<std::uint32_t> u32_at(std::span<const std::uint8_t> d, std::uint64_t at) {
    if (!has_bytes(d, at, 4)) return fail(Error::truncated(at, 4));
    return le32(d.data() + at);
}

inline Result<float> f32_at(std::span<const std::uint8_t> d, std::uint64_t at) {
    return u32_at(d, at).map(f32_from_bits);
}

}  // namespace zvk_formats::util
