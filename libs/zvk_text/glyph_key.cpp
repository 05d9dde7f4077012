/*
 * Lays the fields of a key out as one fixed string of bytes and hashes it, or hashes a text
 * directly, both under the same constant SipHash key.
 */
#include "zvk_text/glyph_key.hpp"

#include <array>

#include "zvk_assets/siphash.hpp"
#include "zvk_core/text.hpp"

namespace zvk_text {
namespace {

constexpr std::array<std::uint8_t, 16> zero_key{};

template <class Int>
void put_le(std::uint8_t*& out, Int value) {
    for (std::size_t k = 0; k < sizeof(Int); ++k) *out++ = static_cast<std::uint8_t>(value >> (8 * k));
}

}  // namespace

std::uint64_t GlyphKey::hash64() const {
    // The fields fill 8 + 4 + 2 + 1 + 1 + 8 = 24 bytes exactly; put_le does not check bounds, so a
    // new field needs a longer array.
    std::array<std::uint8_t, 24> bytes{};
    std::uint8_t* out = bytes.data();
    put_le(out, face);
    put_le(out, size);
    put_le(out, glyph);
    put_le(out, subpixel);
    put_le(out, static_cast<std::uint8_t>(shadow));
    put_le(out, style);
    zvk_assets::SipHash13 hash(zero_key);
    hash.write(bytes);
    return hash.finish();
}

std::uint64_t digest(std::string_view text) {
    zvk_assets::SipHash13 hash(zero_key);
    hash.write(zvk_core::as_bytes(text));
    return hash.finish();
}

}  // namespace zvk_text
