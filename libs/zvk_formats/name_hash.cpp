#include "zvk_formats/name_hash.hpp"

#include <array>

#include "zvk_core/utf8_decode.hpp"

namespace zvk_formats::flow {

namespace {

// The reflected CRC-32 table of 0xEDB88320, built at compile time: the value
// is the raw register with a zero start and no final inversion, not the
// usual checksum.
constexpr std::array<std::uint32_t, 256> make_table() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr std::array<std::uint32_t, 256> kTable = make_table();
static_assert(kTable[1] == 0x77073096u && kTable[128] == 0xEDB88320u && kTable[255] == 0x2D02EF8Du);

inline std::uint32_t step(std::uint32_t h, std::uint8_t b) { return (h >> 8) ^ kTable[(h ^ b) & 0xFF]; }

}  // namespace

std::uint32_t name_hash(std::string_view text) {
    std::uint32_t h = 0;
    std::size_t i = 0;
    while (i < text.size()) h = step(h, static_cast<std::uint8_t>(zvk_core::decode_utf8(text, i) & 0xFF));
    return h;
}

std::uint32_t name_hash_seed(std::span<const std::uint8_t> bytes, std::uint32_t start) {
    std::uint32_t h = start;
    for (std::uint8_t b : bytes) h = step(h, b);
    return h;
}

}  // namespace zvk_formats::flow
