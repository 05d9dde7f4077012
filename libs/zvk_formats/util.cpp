/*
 * Decodes little-endian numbers, zero-terminated strings and float arrays from borrowed bytes, and
 * splits text into lines. Fixed-width reads go through `take`, which checks the range and moves
 * the cursor; the typed readers then convert with `map`, so an error passes through them
 * unchanged. `cstr` leans on `cstr_at` for its checks, while `f32s` works from an absolute offset
 * with no cursor. `split_lines` filters bytes through a table before `terminator_at` looks closer.
 */
#include "zvk_formats/util.hpp"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "zvk_core/text.hpp"

namespace zvk_formats::util {

std::string Error::text() const {
    if (kind == Kind::Truncated) return fmt::format("read of {} bytes at {:#x} past end of data", want, at);
    return message;
}

float f32_from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

Result<std::span<const std::uint8_t>> Reader::take(std::size_t n) {
    // Testing `pos` first keeps the subtraction from wrapping, and subtracting avoids `pos + n`,
    // which could overflow for a huge `n`. Failing before `pos` moves lets a caller retry from the
    // same place.
    if (pos > data.size() || data.size() - pos < n) return fail(Error::truncated(pos, n));
    auto out = data.subspan(pos, n);
    pos += n;
    return out;
}

Result<std::uint8_t> Reader::u8() {
    return take(1).map([](auto s) { return s[0]; });
}
Result<std::uint16_t> Reader::u16() {
    return take(2).map([](auto s) { return le16(s.data()); });
}
Result<std::uint32_t> Reader::u32() {
    return take(4).map([](auto s) { return le32(s.data()); });
}
Result<std::uint64_t> Reader::u64() {
    return take(8).map([](auto s) {
        // The high word is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined.
        return static_cast<std::uint64_t>(le32(s.data())) | (static_cast<std::uint64_t>(le32(s.data() + 4)) << 32);
    });
}
Result<std::int8_t> Reader::i8() {
    return u8().map([](std::uint8_t v) { return static_cast<std::int8_t>(v); });
}
Result<std::int16_t> Reader::i16() {
    return u16().map([](std::uint16_t v) { return static_cast<std::int16_t>(v); });
}
Result<std::int32_t> Reader::i32() {
    return u32().map([](std::uint32_t v) { return static_cast<std::int32_t>(v); });
}
Result<float> Reader::f32() {
    return u32().map(f32_from_bits);
}
Result<std::span<const std::uint8_t>> Reader::bytes(std::size_t n) { return take(n); }
Result<void> Reader::skip(std::size_t n) {
    return take(n).map([](auto) {});
}

Result<std::string> Reader::cstr() {
    auto s = cstr_at(data, pos);
    if (s) {
        const auto begin = data.begin() + static_cast<std::ptrdiff_t>(pos);
        // The end is searched for again because `s` can be longer than its source: byte E9 becomes
        // two bytes of UTF-8. The extra 1 steps over the zero byte.
        pos = static_cast<std::size_t>(std::find(begin, data.end(), std::uint8_t{0}) - data.begin()) + 1;
    }
    return s;
}

Result<std::optional<std::string>> Reader::opt_str() {
    if (pos >= data.size()) return fail(Error::truncated(pos, 1));
    // The flag byte is consumed even if the string after it turns out to be unterminated; any
    // nonzero value counts as present.
    const std::uint8_t present = data[pos++];
    if (present == 0) return std::optional<std::string>{};
    return cstr().map([](std::string s) { return std::optional<std::string>(std::move(s)); });
}

bool fits(std::span<const std::uint8_t> data, std::size_t pos, std::uint64_t count, std::uint64_t size) {
    if (pos > data.size()) return false;
    const std::uint64_t left = data.size() - pos;
    if (size == 0) return true;
    // Dividing avoids an overflowing `count * size`. With 10 bytes left and size 4, 10 / 4 gives
    // 2, so a count of 3 is refused.
    return count <= left / size;
}

std::string latin1(std::span<const std::uint8_t> bytes) { return zvk_core::latin1(bytes); }

Result<std::string> cstr_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // An offset equal to the size passes here and is reported below as unterminated instead.
    if (offset > bytes.size()) return fail(Error::truncated(offset, 1));
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto zero = std::find(begin, bytes.end(), std::uint8_t{0});
    if (zero == bytes.end()) return fail(Error::msg(fmt::format("unterminated string at {:#x}", offset)));
    return latin1(std::span<const std::uint8_t>(begin, zero));
}

template <std::size_t N>
Result<std::array<float, N>> f32s(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::array<float, N> out{};
    for (std::size_t k = 0; k < N; ++k) {
        const std::size_t at = offset + 4 * k;
        // `at < offset` catches an address that wrapped around; the error then names `offset`, as
        // the wrapped value would mislead.
        if (at < offset || at > bytes.size() || bytes.size() - at < 4) {
            return fail(Error::truncated(at < offset ? offset : at, 4));
        }
        out[k] = f32_from_bits(le32(bytes.data() + at));
    }
    return out;
}

// The template body lives in this source file, so using another `N` elsewhere needs its own
// instantiation here.
template Result<std::array<float, 8>> f32s<8>(std::span<const std::uint8_t>, std::size_t);
template Result<std::array<float, 16>> f32s<16>(std::span<const std::uint8_t>, std::size_t);

namespace {

// Whether a byte can begin a line terminator: the one test made of most bytes.
bool may_end_line(char c) {
    static constexpr auto table = [] {
        std::array<bool, 256> t{};
        // Must hold every first byte that `terminator_at` accepts, or `split_lines` would step
        // over that terminator. C2 and E2 also begin ordinary characters, which `terminator_at`
        // turns down with 0.
        for (unsigned char b : {0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0xC2, 0xE2}) t[b] = true;
        return t;
    }();
    return table[static_cast<unsigned char>(c)];
}

// Length in bytes of the line terminator starting at `i`, or 0.
std::size_t terminator_at(std::string_view t, std::size_t i) {
    const auto c = static_cast<unsigned char>(t[i]);
    switch (c) {
        case 0x0D:
            return (i + 1 < t.size() && t[i + 1] == '\n') ? 2 : 1;
        case 0x0A: case 0x0B: case 0x0C: case 0x1C: case 0x1D: case 0x1E:
            return 1;
        case 0xC2:  // U+0085
            return (i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x85) ? 2 : 0;
        case 0xE2:  // U+2028, U+2029
            if (i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80) {
                const auto c2 = static_cast<unsigned char>(t[i + 2]);
                if (c2 == 0xA8 || c2 == 0xA9) return 3;
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!may_end_line(text[i])) {
            ++i;
            continue;
        }
        const std::size_t len = terminator_at(text, i);
        if (len == 0) {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        i += len;
        start = i;
    }
    // A terminator at the very end adds no empty last line, though empty lines between terminators
    // are kept.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace zvk_formats::util
