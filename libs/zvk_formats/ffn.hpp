#pragma once
// Bitmap fonts (".ffn", magic "FntF"): glyph rectangles with advances and
// kerning runs over one texture-bank image that holds every glyph. `parse`
// checks the whole file; the texture is decoded on demand by `atlas`. An
// `Ffn` never changes after parsing and may be shared between threads.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "zvk_formats/fsh.hpp"
#include "zvk_formats/util.hpp"

namespace zvk_formats::ffn {

using util::Result;

inline constexpr std::uint32_t kMagic = 0x46746E46;     // "FntF"
inline constexpr std::uint32_t kWideGlyphs = 0x40000;  // 16-byte glyph records
inline constexpr std::size_t kHeaderSize = 128;
inline constexpr std::size_t kDescriptorSize = 32;

struct Glyph {
    std::uint16_t code = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::int16_t advance = 0;
    // Wider than the stored 16 bits: a narrow font's running start may pass 65,535.
    std::uint32_t kern_start = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::int8_t x_offset = 0;
    std::int8_t y_offset = 0;
    std::uint8_t kern_count = 0;
    bool operator==(const Glyph&) const = default;
};

struct Kern {
    std::uint16_t code = 0;  // the neighbour standing before the glyph
    std::int8_t value = 0;
    std::uint8_t owner = 0;  // low byte of the owning glyph's code
    bool operator==(const Kern&) const = default;
};

struct Ffn {
    std::vector<Glyph> glyphs;  // codes strictly ascending
    std::vector<Kern> kerns;
    std::vector<fsh::BlockHeader> blocks;  // the texture's chain, the glyph image first
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::vector<std::uint8_t> gap;  // between the tables' end and the descriptor, kept
    std::array<std::uint8_t, kDescriptorSize> descriptor{};
    std::uint32_t flags = 0;
    std::uint32_t kern_offset = 0;
    std::uint32_t texture_offset = 0;
    std::uint32_t descriptor_offset = 0;
    std::uint16_t value8 = 0;  // the 16-bit value at offset 8, kept
    std::uint16_t texture_width = 0;
    std::uint16_t texture_height = 0;
    std::int8_t line_a = 0;
    std::int8_t line_b = 0;

    static Result<Ffn> parse(std::span<const std::uint8_t> data);

    // The value of the first entry for `left` in the run of `right`'s glyph, or 0.
    std::int8_t kern(std::uint16_t left, std::uint16_t right) const;
    // Texture width x height x 4 bytes of RGBA.
    Result<std::vector<std::uint8_t>> atlas() const;

    // The first glyph of `code`, or null.
    const Glyph* glyph(std::uint16_t code) const;
    bool wide() const { return (flags & kWideGlyphs) != 0; }
    // Signed 16 bits with wide records, the low byte as signed 8 bits otherwise; 0 without a glyph.
    std::int32_t advance(std::uint16_t code) const;
    std::int32_t line_height() const { return std::int32_t{line_a} + std::int32_t{line_b}; }
};

// A glyph's advance under the font's record form.
inline std::int32_t advance_of(const Glyph& g, bool wide) {
    return wide ? std::int32_t{g.advance} : std::int32_t{static_cast<std::int8_t>(g.advance & 0xFF)};
}

}  // namespace zvk_formats::ffn
