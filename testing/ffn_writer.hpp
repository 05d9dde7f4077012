#pragma once
// Writer of synthetic bitmap fonts (.ffn) for the tests: header, glyph
// records in either form, the kerning table, the descriptor and the
// texture's block chain, with overrides for the broken variants.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "testing/fsh_writer.hpp"

namespace zvk_testing::ffn {

struct Kern {
    std::uint16_t code = 0;  // the neighbour before the glyph
    std::int8_t value = 0;
    std::optional<std::uint8_t> owner;  // the glyph's code's low byte when unset
};

struct Glyph {
    std::uint16_t code = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::int16_t advance = 0;  // narrow records keep the low byte
    std::int8_t x_offset = 0;
    std::int8_t y_offset = 0;
    std::vector<Kern> kerns;
    std::optional<std::uint16_t> kern_start;  // wide records; the running sum when unset
    std::uint8_t byte8 = 0;                    // wide records
};

struct File {
    bool wide = false;
    std::uint16_t value8 = 0;
    std::int8_t line_a = 5;
    std::int8_t line_b = 1;
    bool kerning = true;  // write a kerning table (maybe empty)
    std::vector<Glyph> glyphs;
    std::vector<std::uint8_t> gap;  // between the tables and the descriptor
    std::array<std::uint8_t, 32> descriptor{};
    std::vector<FshBlock> texture;
    std::optional<std::uint32_t> size_field;
    std::optional<std::uint32_t> kern_count;  // stored count instead of the entries' number
};

std::vector<std::uint8_t> write(const File& file);

// The pixel face as a font: 4 x 6 cells in a 64 x 32 8-bit texture with a
// two-entry 32-bit palette (transparent, white), advance 4, line height 6,
// "V" and "A" kerned by -1 after each other.
File face(bool wide = false);

// The same glyph shapes drawn `scale` times larger (1 to 8; others are
// taken as the nearest), for text a player reads on a 512-unit screen:
// cells of 4 x 6 times `scale` in a power-of-two texture, advance and line
// height times `scale`. Lower-case letters take their capital's shape, so
// that any ordinary text shows in even letters.
File large_face(int scale, bool wide = false);

// A palette block of 16-bit entries (bit 15 alpha, then 5 bits each of red, green, blue).
FshBlock palette16(const std::vector<std::uint16_t>& entries);

// The face's glyph image and palette blocks.
std::vector<FshBlock> face_texture();

}  // namespace zvk_testing::ffn
