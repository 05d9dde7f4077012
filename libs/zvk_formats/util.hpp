#pragma once
// The shared toolkit of every old-format reader: a little-endian cursor whose
// every read is checked against the end of the data, Latin-1 strings, and the
// one error value the readers return.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_formats::util {

struct Error {
    // `Truncated`: a read of `want` bytes at `at` ran past the end of data.
    // `Message`: a reader's own wording.
    enum class Kind { Truncated, Message };
    Kind kind = Kind::Message;
    std::size_t at = 0;
    std::size_t want = 0;
    std::string message;

    static Error truncated(std::size_t at, std::size_t want) { return {Kind::Truncated, at, want, {}}; }
    static Error msg(std::string text) { return {Kind::Message, 0, 0, std::move(text)}; }

    std::string text() const;
    bool operator==(const Error&) const = default;
};

template <class T>
using Result = zvk_core::Result<T, Error>;

using zvk_core::fail;

// A cursor over borrowed bytes. A failed fixed-width read leaves `pos` alone.
struct Reader {
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;

    explicit Reader(std::span<const std::uint8_t> bytes, std::size_t start = 0) : data(bytes), pos(start) {}

    std::size_t remaining() const { return pos < data.size() ? data.size() - pos : 0; }

    Result<std::uint8_t> u8();
    Result<std::uint16_t> u16();
    Result<std::uint32_t> u32();
    Result<std::int8_t> i8();
    Result<std::int16_t> i16();
    Result<std::int32_t> i32();
    Result<std::uint64_t> u64();
    Result<float> f32();
    // The next `n` bytes, borrowed.
    Result<std::span<const std::uint8_t>> bytes(std::size_t n);
    Result<void> skip(std::size_t n);

    Result<std::string> cstr();
    Result<std::optional<std::string>> opt_str();

private:
    Result<std::span<const std::uint8_t>> take(std::size_t n);
};

// True when `count` records of `size` bytes each fit in what is left after
// `pos`: readers check this before reserving memory from a header's count.
bool fits(std::span<const std::uint8_t> data, std::size_t pos, std::uint64_t count, std::uint64_t size);

std::string latin1(std::span<const std::uint8_t> bytes);
Result<std::string> cstr_at(std::span<const std::uint8_t> bytes, std::size_t offset);

template <std::size_t N>
Result<std::array<float, N>> f32s(std::span<const std::uint8_t> bytes, std::size_t offset);

// Lines split at every Unicode line terminator, CR LF counting as one; the
// pieces borrow `text`.
std::vector<std::string_view> split_lines(std::string_view text);

// Little-endian loads from bytes known to be in range.
inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
float f32_from_bits(std::uint32_t bits);

// Checked little-endian loads at absolute offsets, for readers that follow
// offsets around a file instead of reading front to back. Offsets are 64-bit,
// so a 32-bit file offset plus a field position never wraps.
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

extern template Result<std::array<float, 8>> f32s<8>(std::span<const std::uint8_t>, std::size_t);
extern template Result<std::array<float, 16>> f32s<16>(std::span<const std::uint8_t>, std::size_t);

}  // namespace zvk_formats::util
