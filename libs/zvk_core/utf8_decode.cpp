/*
 * Decodes one UTF-8 sequence: the lead byte fixes the length and the range allowed for the second
 * byte, and each later byte adds six bits.
 */
#include "zvk_core/utf8_decode.hpp"

#include <cstdint>

namespace zvk_core {

Utf8Step decode_utf8_step(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = at(i);
    if (b0 < 0x80) return {b0, 1, true, false};
    std::size_t len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    char32_t c = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would make a
        // surrogate.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
        // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
        // U+10FFFF.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {0xFFFD, 1, false, false};
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= s.size()) return {0xFFFD, k, false, true};
        const std::uint8_t l = k == 1 ? lo : 0x80;
        const std::uint8_t h = k == 1 ? hi : 0xBF;
        // The failing byte is not counted, so the next step starts at it: E2 82 'x' gives length
        // 2, then x is read.
        if (at(i + k) < l || at(i + k) > h) return {0xFFFD, k, false, false};
        c = (c << 6) | (at(i + k) & 0x3F);
    }
    return {c, len, true, false};
}

}  // namespace zvk_core
