/*
 * Builds synthetic bitmap fonts and turns them into bytes. `face` and `large_face` number the
 * characters, paint each shape into the texture cell of its number and make a glyph record that
 * points at the same cell; both sides get the position from `cell_origin`, so they agree as long
 * as number and scale do. `write` lays out such a description, or one a test filled in by hand,
 * and patches the section offsets in as it reaches each section.
 */
#include "testing/ffn_writer.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "testing/byte_buffer.hpp"
#include "testing/pixel_face.hpp"

namespace zvk_testing::ffn {

namespace {

// 16 columns of 4 fill the 64-wide texture exactly, and 32 lines hold 5 whole rows of 6, so at
// scale 1 there is room for 80 characters.
constexpr int kCell = 4, kCellRow = 6, kColumns = 16, kTexWidth = 64, kTexHeight = 32;

// The face's characters and every lower-case letter, in ascending code
// order, each with the character whose shape it takes: a letter's capital,
// so that a word's letters match.
std::vector<std::pair<char, char>> large_characters() {
    // The face's own lower-case letters are left out first, so that each code appears once when
    // the 26 pairs are added.
    std::vector<std::pair<char, char>> out;
    for (char c : face_characters())
        if (c < 'a' || c > 'z') out.emplace_back(c, c);
    for (char c = 'a'; c <= 'z'; ++c) out.emplace_back(c, static_cast<char>(c - 'a' + 'A'));
    std::sort(out.begin(), out.end());
    return out;
}

// 192 gives 256, 64 stays 64, and anything below 2 gives 1.
int power_of_two_at_least(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// Cell n of the texture's 16 columns, `scale` times the face's cell.
std::pair<int, int> cell_origin(std::size_t n, int scale) {
    // Cell 18 at scale 2 is column 2 of row 1, so its origin is (16, 12).
    return {static_cast<int>(n % kColumns) * kCell * scale, static_cast<int>(n / kColumns) * kCellRow * scale};
}

// The glyph of `shape`, `scale` times larger, painted into cell n.
void paint_cell(std::vector<std::uint8_t>& indices, int tex_width, char shape, std::size_t n, int scale) {
    const auto [x0, y0] = cell_origin(n, scale);
    // The shape must be one the face has, since the result is used without a check.
    const auto rows = *face_rows(shape);
    // Dividing by the scale repeats each face pixel as a square. Bit 4 is the leftmost column: at
    // scale 2, x 0 and 1 test 4, x 2 and 3 test 2, x 4 and 5 test 1.
    for (int y = 0; y < kFaceHeight * scale; ++y)
        for (int x = 0; x < kFaceWidth * scale; ++x)
            if (rows[y / scale] & (4 >> (x / scale))) indices[static_cast<std::size_t>((y0 + y) * tex_width + x0 + x)] = 1;
}

// The record of character `code` in cell n at that scale; "V" and "A" are
// kerned by -scale after each other.
Glyph cell_glyph(char code, std::size_t n, int scale) {
    const auto [x0, y0] = cell_origin(n, scale);
    Glyph g;
    g.code = static_cast<std::uint8_t>(code);
    g.width = static_cast<std::uint8_t>(kFaceWidth * scale);
    g.height = static_cast<std::uint8_t>(kFaceHeight * scale);
    g.x = static_cast<std::uint16_t>(x0);
    g.y = static_cast<std::uint16_t>(y0);
    g.advance = static_cast<std::int16_t>(kCell * scale);
    const auto kern = static_cast<std::int8_t>(-scale);
    // A kerning entry sits with the second glyph of a pair and names the one before it, so the
    // entry under "A" applies to "VA".
    if (code == 'A') g.kerns.push_back({'V', kern, {}});
    if (code == 'V') g.kerns.push_back({'A', kern, {}});
    return g;
}

std::vector<FshBlock> texture_blocks(int width, int height, std::vector<std::uint8_t> indices) {
    // The palette's order matches the painted indices: 0 is transparent, 1 is opaque white.
    return {fsh_pixels(0x7B, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), {std::move(indices)}),
            fsh_palette32({{0, 0, 0, 0}, {255, 255, 255, 255}})};
}

void number_descriptor(File& f) {
    // The bytes are 0 to 31, all different, so one read from the wrong place has the wrong value.
    for (std::size_t k = 0; k < f.descriptor.size(); ++k) f.descriptor[k] = static_cast<std::uint8_t>(k);
}

}  // namespace

std::vector<std::uint8_t> write(const File& file) {
    // The header takes 128 bytes. The size at 4 and the offsets at 24, 28 and 48 are written as 0
    // and patched below, so a field inserted before them must move the patch positions too.
    ByteBuffer out;
    out.text("FntF");
    out.u32(0);
    out.u16(file.value8);
    out.u16(static_cast<std::uint16_t>(file.glyphs.size()));
    out.u32(file.wide ? 0x40000u : 0u);
    out.u16(0);
    out.u8(static_cast<std::uint8_t>(file.line_a));
    out.u8(static_cast<std::uint8_t>(file.line_b));
    out.u32(0);
    out.u32(0);  // kerning offset, patched
    out.u32(0);  // texture offset, patched
    out.zeros(16);
    out.u32(0);  // descriptor offset, patched
    out.zeros(76);

    // Counts the kerning entries of the glyphs so far: glyphs with 1, 0 and 2 entries start at 0,
    // 1 and 1, and the total is 3.
    std::uint32_t s = 0;
    for (const Glyph& g : file.glyphs) {
        out.u16(g.code);
        out.u8(g.width);
        out.u8(g.height);
        out.u16(g.x);
        out.u16(g.y);
        // A narrow record is 12 bytes and keeps only the advance's low byte, so 300 becomes 44. A
        // wide one is 16 bytes, with the full advance at its end.
        out.u8(file.wide ? g.byte8 : static_cast<std::uint8_t>(g.advance));
        out.u8(static_cast<std::uint8_t>(g.x_offset));
        out.u8(static_cast<std::uint8_t>(g.y_offset));
        out.u8(static_cast<std::uint8_t>(g.kerns.size()));
        if (file.wide) {
            out.u16(g.kern_start.value_or(static_cast<std::uint16_t>(s)));
            out.i16(g.advance);
        }
        s += static_cast<std::uint32_t>(g.kerns.size());
    }
    // Without a table the offset at 24 stays 0. The entries follow glyph order, which the start
    // indices above rely on.
    if (file.kerning) {
        out.put32(24, static_cast<std::uint32_t>(out.size()));
        out.u32(file.kern_count.value_or(s));
        for (const Glyph& g : file.glyphs) {
            for (const Kern& k : g.kerns) {
                out.u16(k.code);
                out.u8(static_cast<std::uint8_t>(k.value));
                out.u8(k.owner.value_or(static_cast<std::uint8_t>(g.code)));
            }
        }
    }
    out.append(file.gap);
    out.put32(48, static_cast<std::uint32_t>(out.size()));
    out.append(file.descriptor);
    out.put32(28, static_cast<std::uint32_t>(out.size()));
    out.append(fsh_chain(file.texture));
    // Patched last, when the whole length is known.
    out.put32(4, file.size_field.value_or(static_cast<std::uint32_t>(out.size())));
    return out.bytes;
}

FshBlock palette16(const std::vector<std::uint16_t>& entries) {
    ByteBuffer data;
    for (std::uint16_t e : entries) data.u16(e);
    FshBlock b;
    b.kind = 0x2D;
    b.width = static_cast<std::uint16_t>(entries.size());
    b.data = data.bytes;
    return b;
}

std::vector<FshBlock> face_texture() {
    std::vector<std::uint8_t> indices(kTexWidth * kTexHeight, 0);
    const std::string_view chars = face_characters();
    for (std::size_t n = 0; n < chars.size(); ++n) paint_cell(indices, kTexWidth, chars[n], n, 1);
    return texture_blocks(kTexWidth, kTexHeight, std::move(indices));
}

File face(bool wide) {
    File f;
    f.wide = wide;
    const std::string_view chars = face_characters();
    // `face_texture` walks the same characters in the same order, so cell n holds this glyph's
    // shape.
    for (std::size_t n = 0; n < chars.size(); ++n) f.glyphs.push_back(cell_glyph(chars[n], n, 1));
    number_descriptor(f);
    f.texture = face_texture();
    return f;
}

File large_face(int scale, bool wide) {
    scale = std::clamp(scale, 1, 8);
    const auto chars = large_characters();
    // Rounded up to whole rows: 70 characters would need 5. At scale 3 that is 192 x 90 pixels, in
    // a 256 x 128 texture.
    const int rows = static_cast<int>((chars.size() + kColumns - 1) / kColumns);
    const int tex_width = power_of_two_at_least(kColumns * kCell * scale);
    const int tex_height = power_of_two_at_least(rows * kCellRow * scale);

    File f;
    f.wide = wide;
    f.line_a = static_cast<std::int8_t>(5 * scale);
    f.line_b = static_cast<std::int8_t>(scale);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(tex_width) * static_cast<std::size_t>(tex_height), 0);
    for (std::size_t n = 0; n < chars.size(); ++n) {
        // The shape comes from the pair's second character and the code from its first, so "g"
        // gets its own cell with a "G" in it.
        paint_cell(indices, tex_width, chars[n].second, n, scale);
        f.glyphs.push_back(cell_glyph(chars[n].first, n, scale));
    }
    number_descriptor(f);
    f.texture = texture_blocks(tex_width, tex_height, std::move(indices));
    return f;
}

}  // namespace zvk_testing::ffn
