#pragma once
// A growing little-endian byte buffer for the writers of synthetic files:
// appends at the end, patches earlier fields in place.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace zvk_testing {

struct ByteBuffer {
    std::vector<std::uint8_t> bytes;

    std::size_t size() const { return bytes.size(); }

    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    void append(std::span<const std::uint8_t> b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    void text(std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    void cstr(std::string_view s) {
        text(s);
        u8(0);
    }
    // A presence byte, then the string when there is one.
    void opt_str(const std::optional<std::string>& s) {
        u8(s ? 1 : 0);
        if (s) cstr(*s);
    }
    void align4() {
        while (bytes.size() % 4 != 0) u8(0);
    }

    void put16(std::size_t at, std::uint16_t v) {
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void put32(std::size_t at, std::uint32_t v) {
        put16(at, static_cast<std::uint16_t>(v));
        put16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }
};

// Four characters as the bytes of a magic word.
inline std::array<std::uint8_t, 4> b4(std::string_view s) {
    return {static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1]), static_cast<std::uint8_t>(s[2]),
            static_cast<std::uint8_t>(s[3])};
}

}  // namespace zvk_testing
