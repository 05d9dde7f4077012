/*
 * Reads a bitmap font from one byte buffer: header, glyph records, optional kerning table,
 * descriptor and texture blocks. `Ffn::parse` walks these in file order and returns the first
 * fault it meets, then copies the whole input so that `atlas` can decode pixels later without the
 * caller's buffer. The lookups rely on the order that parsing enforces: glyph codes ascend, and
 * the kerning runs follow each other in glyph order without gaps. Sums of offsets and sizes are
 * made in 64 bits, so large header values cannot wrap.
 */
#include "zvk_formats/ffn.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace zvk_formats::ffn {

using util::Error;
using util::fail;
using util::u16_at;
using util::u32_at;
using util::u8_at;

namespace {

// Block kind of the 16-bit palettes that are decoded in this file; the other palette kinds go to
// `fsh::decode_palette`.
constexpr std::uint8_t kPalette16 = 0x2D;

// Both record sizes share their first 12 bytes. The short form has a signed 8-bit advance at byte
// 8; the wide form needs 0 there and adds a kerning start and a signed 16-bit advance. Each field
// is checked as it is read, so a cut record reports the first field that is missing.
Result<Glyph> read_glyph(std::span<const std::uint8_t> d, std::uint64_t at, bool wide) {
    Glyph g;
    auto code = u16_at(d, at);
    if (!code) return fail(code.error());
    g.code = *code;
    auto w = u8_at(d, at + 2);
    if (!w) return fail(w.error());
    auto h = u8_at(d, at + 3);
    if (!h) return fail(h.error());
    auto x = u16_at(d, at + 4);
    if (!x) return fail(x.error());
    auto y = u16_at(d, at + 6);
    if (!y) return fail(y.error());
    auto adv = u8_at(d, at + 8);
    if (!adv) return fail(adv.error());
    auto xo = u8_at(d, at + 9);
    if (!xo) return fail(xo.error());
    auto yo = u8_at(d, at + 10);
    if (!yo) return fail(yo.error());
    auto count = u8_at(d, at + 11);
    if (!count) return fail(count.error());
    g.width = *w;
    g.height = *h;
    g.x = *x;
    g.y = *y;
    // Offsets are signed: a byte of 0xFE means -2.
    g.x_offset = static_cast<std::int8_t>(*xo);
    g.y_offset = static_cast<std::int8_t>(*yo);
    g.kern_count = *count;
    // A short record stores no kerning start; `parse` fills it in from the counts of the glyphs
    // before it.
    if (!wide) {
        g.advance = static_cast<std::int8_t>(*adv);
        return g;
    }
    if (*adv != 0) return fail(Error::msg(fmt::format("glyph {:#x}: byte 8 is {}, expected 0", g.code, *adv)));
    auto start = u16_at(d, at + 12);
    if (!start) return fail(start.error());
    auto advance = u16_at(d, at + 14);
    if (!advance) return fail(advance.error());
    g.kern_start = *start;
    g.advance = static_cast<std::int16_t>(*advance);
    return g;
}

// An entry belongs to the right-hand glyph of a pair: `code` is the left-hand character, and
// `owner` repeats the glyph's own code so that `parse` can check the run.
Result<Kern> read_kern(std::span<const std::uint8_t> d, std::uint64_t at) {
    auto code = u16_at(d, at);
    if (!code) return fail(code.error());
    auto value = u8_at(d, at + 2);
    if (!value) return fail(value.error());
    auto owner = u8_at(d, at + 3);
    if (!owner) return fail(owner.error());
    return Kern{*code, static_cast<std::int8_t>(*value), *owner};
}

// Kerning count and entries; nothing is reserved before the table is known to fit.
Result<std::vector<Kern>> read_kerns(std::span<const std::uint8_t> d, std::uint64_t at) {
    auto count = u32_at(d, at);
    if (!count) return fail(count.error());
    const std::uint64_t first = at + 4;
    // On a cut table, skips the entries that are whole and reads the next one to get the exact
    // error. With entries from 100, a count of 5 and 110 bytes, two are whole and the read at 108
    // fails at its third byte.
    if (!util::fits(d, first, *count, 4)) {
        const std::uint64_t whole = d.size() > first ? (d.size() - first) / 4 : 0;
        auto cut = read_kern(d, first + 4 * whole);
        return fail(cut ? Error::truncated(first + 4 * whole, 4) : cut.error());
    }
    std::vector<Kern> kerns;
    kerns.reserve(*count);
    // The results are used unchecked because the test above has shown that every entry fits.
    for (std::uint64_t k = 0; k < *count; ++k) kerns.push_back(*read_kern(d, first + 4 * k));
    return kerns;
}

// 16-bit entries: 5 bits each of red (10..14), green (5..9) and blue (0..4), alpha from bit 15.
Result<std::vector<fsh::Rgba>> decode_palette16(std::span<const std::uint8_t> d, const fsh::BlockHeader& block) {
    std::vector<fsh::Rgba> entries;
    // The entries start after the 16-byte block header, and the block's width is their number.
    const std::uint64_t start = block.offset + 16;
    if (!util::fits(d, start, block.width, 2)) {
        const std::uint64_t whole = d.size() > start ? (d.size() - start) / 2 : 0;
        return fail(Error::truncated(start + 2 * whole, 2));
    }
    entries.reserve(block.width);
    // Maps 0..31 onto 0..255, rounding down: 16 gives 131 and 31 gives exactly 255.
    auto widen = [](unsigned v) { return static_cast<std::uint8_t>(v * 255 / 31); };
    for (std::uint64_t k = 0; k < block.width; ++k) {
        // For example 0xFC00 has bit 15 and all five red bits set, so it becomes opaque pure red.
        const unsigned e = util::le16(d.data() + start + 2 * k);
        entries.push_back({widen((e >> 10) & 31), widen((e >> 5) & 31), widen(e & 31),
                           static_cast<std::uint8_t>((e & 0x8000) ? 255 : 0)});
    }
    return entries;
}

}  // namespace

// Fails on the first fault, so the order of the checks decides which message a damaged file gives.
Result<Ffn> Ffn::parse(std::span<const std::uint8_t> d) {
    auto magic = u32_at(d, 0);
    if (!magic) return fail(magic.error());
    if (*magic != kMagic) return fail(Error::msg("not FntF"));

    Ffn f;
    auto size = u32_at(d, 4);
    if (!size) return fail(size.error());
    auto value8 = u16_at(d, 8);
    if (!value8) return fail(value8.error());
    auto count = u16_at(d, 10);
    if (!count) return fail(count.error());
    auto flags = u32_at(d, 12);
    if (!flags) return fail(flags.error());
    // Compared only after the first 16 bytes were read, so a shorter file reports a truncated read
    // and not a size mismatch.
    if (*size != d.size()) return fail(Error::msg(fmt::format("size field {} != {}", *size, d.size())));
    auto line_a = u8_at(d, 18);
    if (!line_a) return fail(line_a.error());
    auto line_b = u8_at(d, 19);
    if (!line_b) return fail(line_b.error());
    auto kern_offset = u32_at(d, 24);
    if (!kern_offset) return fail(kern_offset.error());
    auto texture_offset = u32_at(d, 28);
    if (!texture_offset) return fail(texture_offset.error());
    auto descriptor_offset = u32_at(d, 48);
    if (!descriptor_offset) return fail(descriptor_offset.error());
    f.value8 = *value8;
    f.flags = *flags;
    f.line_a = static_cast<std::int8_t>(*line_a);
    f.line_b = static_cast<std::int8_t>(*line_b);
    f.kern_offset = *kern_offset;
    f.texture_offset = *texture_offset;
    f.descriptor_offset = *descriptor_offset;

    const bool wide = f.wide();
    const std::uint64_t record = wide ? 16 : 12;
    // Records in order, so an earlier glyph's fault comes before a cut one.
    if (util::fits(d, kHeaderSize, *count, record)) f.glyphs.reserve(*count);
    // A table that does not fit still enters this loop, without reserved space, and ends at the
    // first record that fails.
    for (std::uint64_t k = 0; k < *count; ++k) {
        auto g = read_glyph(d, kHeaderSize + record * k, wide);
        if (!g) return fail(g.error());
        f.glyphs.push_back(*g);
    }
    // Equal neighbours are refused too, so a code names at most one glyph and `glyph` may stop at
    // its first match.
    for (std::size_t k = 1; k < f.glyphs.size(); ++k) {
        if (f.glyphs[k - 1].code >= f.glyphs[k].code) return fail(Error::msg("glyph codes not ascending"));
    }
    const std::uint64_t glyphs_end = kHeaderSize + record * *count;

    std::uint64_t tables_end = glyphs_end;
    // Offset 0 means no kerning table. Any other value must point right behind the last glyph
    // record.
    if (f.kern_offset != 0) {
        if (f.kern_offset != glyphs_end) {
            return fail(Error::msg(fmt::format("kerning at {:#x}, glyphs end at {:#x}", f.kern_offset, glyphs_end)));
        }
        auto kerns = read_kerns(d, f.kern_offset);
        if (!kerns) return fail(kerns.error());
        f.kerns = std::move(*kerns);
        tables_end = std::uint64_t{f.kern_offset} + 4 + 4 * std::uint64_t{f.kerns.size()};
    }

    // `s` is the table index where the next run must start. Counts of 2, 0 and 3 give starts 0, 2
    // and 2, and a final sum of 5. In wide records the stored start must agree, except for a glyph
    // without kerning, where it is not checked.
    std::uint64_t s = 0;
    for (Glyph& g : f.glyphs) {
        if (!wide) {
            g.kern_start = static_cast<std::uint32_t>(s);
        } else if (g.kern_count != 0 && g.kern_start != s) {
            return fail(Error::msg(fmt::format("glyph {:#x}: kerning run at {}, expected {}", g.code, g.kern_start, s)));
        }
        // Stops at the end of the table so that a count that is too large cannot index past it;
        // the comparison of the sums after the loop then refuses the font.
        const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{g.kern_start} + g.kern_count, f.kerns.size());
        for (std::uint64_t k = g.kern_start; k < end; ++k) {
            // The owner is a single byte, so a glyph with a code above 0xFF passes only if its run
            // is empty.
            if (f.kerns[k].owner != g.code) {
                return fail(Error::msg(fmt::format("glyph {:#x}: kerning run names another glyph", g.code)));
            }
        }
        s += g.kern_count;
    }
    // Catches entries that no glyph claims as well as counts that claim too many. Without a
    // kerning table each count must be 0.
    if (s != f.kerns.size()) {
        return fail(Error::msg(fmt::format("glyph kerning counts sum to {}, table has {}", s, f.kerns.size())));
    }

    const std::uint64_t descriptor = f.descriptor_offset;
    // The texture must follow the descriptor directly, and the descriptor must not overlap the
    // tables. Space between the tables and the descriptor is allowed.
    if (std::uint64_t{f.texture_offset} != descriptor + kDescriptorSize || descriptor < tables_end) {
        return fail(Error::msg(fmt::format("tables end {:#x}, descriptor {:#x}, texture {:#x}", tables_end, descriptor,
                                           f.texture_offset)));
    }
    // The bytes up to the descriptor first; a descriptor right at the tables' end is itself what is missing.
    if (descriptor > d.size() && descriptor > tables_end) {
        return fail(Error::truncated(tables_end, descriptor - tables_end));
    }
    if (!util::has_bytes(d, descriptor, kDescriptorSize)) return fail(Error::truncated(descriptor, kDescriptorSize));
    // Bytes between the tables and the descriptor are kept as they are; the range is empty when
    // the two touch.
    f.gap.assign(d.begin() + static_cast<std::ptrdiff_t>(tables_end), d.begin() + static_cast<std::ptrdiff_t>(descriptor));
    std::copy_n(d.begin() + static_cast<std::ptrdiff_t>(descriptor), kDescriptorSize, f.descriptor.begin());

    auto blocks = fsh::read_blocks(d, f.texture_offset);
    if (!blocks) return fail(blocks.error());
    if (blocks->empty()) return fail(Error::truncated(f.texture_offset, 4));
    f.blocks = std::move(*blocks);
    const fsh::BlockHeader& image = f.blocks.front();
    // The first block is the image, and its width and height become the texture size. Palettes
    // come from the blocks after it, which are looked at only in `atlas`.
    if (image.kind != fsh::kIndexed4 && image.kind != fsh::kIndexed8 && image.kind != fsh::kDirect32) {
        return fail(Error::msg(fmt::format("texture type {:#x}", image.kind)));
    }
    f.texture_width = image.width;
    f.texture_height = image.height;
    // A glyph may touch the right or bottom edge: x 120 and width 8 fit a texture 128 wide. The
    // sums are made in `unsigned`, so they cannot wrap at 16 bits.
    const auto outside = std::count_if(f.glyphs.begin(), f.glyphs.end(), [&](const Glyph& g) {
        return unsigned{g.x} + g.width > f.texture_width || unsigned{g.y} + g.height > f.texture_height;
    });
    if (outside != 0) {
        return fail(Error::msg(
            fmt::format("{} glyph rects outside the {}x{} texture", outside, f.texture_width, f.texture_height)));
    }
    // Copied last, so that a refused font costs no copy. Block offsets count from the start of the
    // file, which is why the whole input is kept; copies of the font share this buffer.
    f.bytes = std::make_shared<const std::vector<std::uint8_t>>(d.begin(), d.end());
    return f;
}

// The pointer leads into `glyphs` and holds only as long as that vector is left unchanged. An
// unknown code gives null.
const Glyph* Ffn::glyph(std::uint16_t code) const {
    for (const Glyph& g : glyphs) {
        if (g.code == code) return &g;
    }
    return nullptr;
}

// The run is stored with the right-hand glyph, so for "AV" this looks up V and searches its
// entries for A. A missing glyph, an empty run or a pair that is not listed gives 0.
std::int8_t Ffn::kern(std::uint16_t left, std::uint16_t right) const {
    const Glyph* g = glyph(right);
    if (g == nullptr || g->kern_count == 0 || g->kern_start >= kerns.size()) return 0;
    // The end is clamped here as well, so the search stays inside the table whatever the glyph's
    // start and count say.
    const std::size_t end = std::min<std::size_t>(std::size_t{g->kern_start} + g->kern_count, kerns.size());
    for (std::size_t k = g->kern_start; k < end; ++k) {
        if (kerns[k].code == left) return kerns[k].value;
    }
    return 0;
}

// An unknown character advances by 0.
std::int32_t Ffn::advance(std::uint16_t code) const {
    const Glyph* g = glyph(code);
    return g ? advance_of(*g, wide()) : 0;
}

Result<std::vector<std::uint8_t>> Ffn::atlas() const {
    // True for a default-made font, which holds neither blocks nor bytes.
    if (blocks.empty() || !bytes) return fail(Error::msg("font has no texture"));
    const std::span<const std::uint8_t> d(*bytes);
    const fsh::BlockHeader& image = blocks.front();
    std::optional<std::vector<fsh::Rgba>> palette;
    // Blocks of other kinds are passed over. If several palettes follow the image, the last one is
    // used, yet a fault in an earlier one still fails the call.
    for (std::size_t k = 1; k < blocks.size(); ++k) {
        const fsh::BlockHeader& b = blocks[k];
        Result<std::vector<fsh::Rgba>> decoded;
        if (b.kind == fsh::kPalette24 || b.kind == fsh::kPalette32) {
            decoded = fsh::decode_palette(d, b);
        } else if (b.kind == kPalette16) {
            decoded = decode_palette16(d, b);
        } else {
            continue;
        }
        if (!decoded) return fail(decoded.error());
        palette = std::move(*decoded);
    }
    // Direct 32-bit pixels carry their own colours, so only indexed images must have a palette.
    if (image.kind != fsh::kDirect32 && !palette) return fail(Error::msg("indexed texture without palette"));
    return fsh::decode_pixels(d, image.offset + 16, image.kind, image.width, image.height,
                              palette ? std::span<const fsh::Rgba>(*palette) : std::span<const fsh::Rgba>());
}

}  // namespace zvk_formats::ffn
