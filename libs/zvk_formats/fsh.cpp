/*
 * Decodes SHP image containers into RGBA pixels. Parsing reads a directory of names and offsets,
 * follows each offset through a chain of block headers, and takes the first block as the pixels
 * and later palette blocks as their colours. It works out the size of each stored level without
 * reading the pixels; decoding adds up those sizes to find the requested level and only then tests
 * that its bytes lie in the buffer. Directory entries may lead to the same chain, so headers and
 * palettes are charged to one budget per parse.
 */
#include "zvk_formats/fsh.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zvk_formats/budget.hpp"

namespace zvk_formats::fsh {

namespace {

using util::Error;
using util::fail;
using util::u16_at;

// Opaque magenta, so that a pixel without a palette entry stands out.
constexpr Rgba kMissing{255, 0, 255, 255};

Result<void> need(std::span<const std::uint8_t> data, std::uint64_t at, std::uint64_t n) {
    // Comparing `at` first keeps `size - at` from wrapping, and no sum of `at` and `n` is formed
    // that could overflow.
    if (at > data.size() || data.size() - at < n) {
        return fail(Error::truncated(static_cast<std::size_t>(at), static_cast<std::size_t>(n)));
    }
    return {};
}

// `subspan` does not test its range, so callers must have checked that 4 bytes exist at `at`.
std::string four_chars(std::span<const std::uint8_t> data, std::size_t at) { return util::latin1(data.subspan(at, 4)); }

unsigned bits_per_pixel(std::uint8_t kind) {
    switch (kind) {
        case kIndexed4: return 4;
        case kIndexed8: return 8;
        case kDirect32: return 32;
        // 0 marks a kind that cannot be decoded; `Fsh::parse` refuses the image on it.
        default: return 0;
    }
}

// The top four bits of the last header word count the levels beyond the full-size one, from 0 to
// 15.
unsigned stored_levels(const BlockHeader& pixel_block) { return pixel_block.extra[3] >> 12; }

std::vector<std::uint64_t> level_sizes(const BlockHeader& b, unsigned bpp) {
    std::vector<std::uint64_t> sizes;
    for (unsigned i = 0; i <= stored_levels(b); ++i) {
        const std::uint64_t w = b.width >> i;
        const std::uint64_t h = b.height >> i;
        // Each level is padded up to a multiple of 16 bytes. A 20x10 image at 8 bits takes 200
        // bytes, stored as 208; its 10x5 level takes 50, stored as 64.
        sizes.push_back((w * h * bpp / 8 + 15) & ~std::uint64_t{15});
    }
    return sizes;
}

// A lookup table over every index a pixel can hold, so that the decoding
// loop needs no bounds test: indices past the palette map to magenta.
template <std::size_t N>
std::array<Rgba, N> index_table(std::span<const Rgba> palette) {
    std::array<Rgba, N> table;
    table.fill(kMissing);
    // Stops at the shorter of table and palette, so a palette longer than `N` is cut and a short
    // one leaves the rest at `kMissing`.
    for (std::size_t k = 0; k < N && k < palette.size(); ++k) table[k] = palette[k];
    return table;
}

void put(std::uint8_t* out, const Rgba& c) {
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = c[3];
}

}  // namespace

// Follows the chain from `offset`. The 24-bit `next` is relative to the current header and 0 ends
// the chain; as any other value moves forward, the walk cannot loop. A chain that reaches
// `kMaxChain` blocks is returned as it stands, without an error.
Result<std::vector<BlockHeader>> read_blocks(std::span<const std::uint8_t> data, std::uint64_t offset) {
    std::vector<BlockHeader> chain;
    std::uint64_t a = offset;
    while (chain.size() < kMaxChain) {
        if (auto ok = need(data, a, 4); !ok) return fail(ok.error());
        BlockHeader b;
        b.offset = a;
        b.kind = data[a];
        const std::uint32_t next = data[a + 1] | (data[a + 2] << 8) | (data[a + 3] << 16);
        auto width = u16_at(data, a + 4);
        if (!width) return fail(width.error());
        b.width = *width;
        auto height = u16_at(data, a + 6);
        if (!height) return fail(height.error());
        b.height = *height;
        for (std::size_t k = 0; k < 4; ++k) {
            auto word = u16_at(data, a + 8 + 2 * k);
            if (!word) return fail(word.error());
            b.extra[k] = *word;
        }
        chain.push_back(b);
        if (next == 0) break;
        a += next;
    }
    return chain;
}

// For a palette block `width` is the number of entries, which start right after the 16-byte
// header.
Result<std::vector<Rgba>> decode_palette(std::span<const std::uint8_t> data, const BlockHeader& block) {
    const std::uint64_t start = block.offset + 16;
    const bool rgb = block.kind == kPalette24;
    const std::uint64_t entry = rgb ? 3 : 4;
    if (auto ok = need(data, start, entry * block.width); !ok) return fail(ok.error());
    std::vector<Rgba> entries(block.width);
    const std::uint8_t* p = data.data() + start;
    for (auto& e : entries) {
        // 24-bit entries are stored red first and become opaque. 32-bit entries are stored blue
        // first, so red and blue swap places and alpha is kept.
        e = rgb ? Rgba{p[0], p[1], p[2], 255} : Rgba{p[2], p[1], p[0], p[3]};
        p += entry;
    }
    return entries;
}

Result<std::vector<std::uint8_t>> decode_pixels(std::span<const std::uint8_t> data, std::uint64_t offset,
                                                std::uint8_t kind, std::uint32_t width, std::uint32_t height,
                                                std::span<const Rgba> palette) {
    const std::uint64_t n = std::uint64_t{width} * height;
    // Half a byte per pixel, rounded up: a 5x5 image has 25 pixels and needs 13 bytes. Any kind
    // other than the two named here is treated as 4-bit, so callers must have ruled out
    // unsupported ones.
    const std::uint64_t bytes = kind == kIndexed8 ? n : kind == kDirect32 ? 4 * n : n - n / 2;
    if (auto ok = need(data, offset, bytes); !ok) return fail(ok.error());
    // Allocated only after the input is known to hold the pixels, so the output is at most eight
    // times the bytes present, plus rounding.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(4 * n));
    const std::uint8_t* in = data.data() + offset;
    std::uint8_t* o = out.data();
    if (kind == kIndexed8) {
        const auto table = index_table<256>(palette);
        for (std::uint64_t k = 0; k < n; ++k, o += 4) put(o, table[in[k]]);
    } else if (kind == kDirect32) {
        for (std::uint64_t k = 0; k < n; ++k, o += 4, in += 4) put(o, Rgba{in[2], in[1], in[0], in[3]});
    } else {
        const auto table = index_table<16>(palette);
        for (std::uint64_t k = 0; k < n; ++k, o += 4) {
            const std::uint8_t b = in[k / 2];
            // The low nibble is the earlier pixel: 0x21 gives index 1, then index 2. `k` runs over
            // the whole image, so rows are not padded, and with an odd width a byte can span two
            // rows.
            put(o, table[(k & 1) ? (b >> 4) : (b & 0x0F)]);
        }
    }
    return out;
}

Result<Fsh> Fsh::parse(std::span<const std::uint8_t> data) {
    if (data.size() < 4) return fail(Error::truncated(0, 4));
    const bool shp = data[0] == 'S' && data[1] == 'H' && data[2] == 'P';
    if (!shp || (data[3] != 'I' && data[3] != 'S' && data[3] != 'X')) {
        return fail(Error::msg(fmt::format("unsupported magic [{}, {}, {}, {}]", data[0], data[1], data[2], data[3])));
    }
    // The count at 8 is the next field used; the directory id at 12 is tested at the end.
    if (data.size() < 12) return fail(Error::truncated(8, 4));
    const std::uint32_t count = util::le32(data.data() + 8);

    // Entries may share a chain; every header and palette read spends from
    // one budget, so that many entries over one long chain are refused.
    util::Budget budget = util::Budget::for_size(data.size());
    const auto spend = [&](std::uint64_t bytes) -> Result<void> {
        if (budget.spend(bytes)) return {};
        return fail(Error::msg(fmt::format("block chains expand past {} bytes", budget.limit)));
    };

    Fsh fsh;
    fsh.data = data;
    // The count comes from the file, so memory is set aside only if that many 8-byte entries fit.
    // If they do not, the loop fails at the first missing entry.
    if (util::fits(data, 16, count, 8)) fsh.images.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = 16 + 8 * i;
        if (data.size() < entry + 4) return fail(Error::truncated(static_cast<std::size_t>(entry), 4));
        Image image;
        std::string name = four_chars(data, static_cast<std::size_t>(entry));
        while (!name.empty() && (name.back() == '\0' || name.back() == ' ')) name.pop_back();
        image.name = std::move(name);
        if (data.size() < entry + 8) return fail(Error::truncated(static_cast<std::size_t>(entry + 4), 4));
        auto blocks = read_blocks(data, util::le32(data.data() + entry + 4));
        if (!blocks) return fail(blocks.error());
        // A chain is charged 16 bytes per header on each visit, even if another image already
        // walked it. The length cap in `read_blocks` bounds what one entry can read before this
        // point.
        if (auto spent = spend(16 * blocks->size()); !spent) return fail(spent.error());
        image.blocks = std::move(*blocks);

        // `front()` relies on `read_blocks` having stored at least one header when it succeeds, so
        // `kMaxChain` must not be 0.
        const BlockHeader& pixels = image.blocks.front();
        const unsigned bpp = bits_per_pixel(pixels.kind);
        if (bpp == 0) {
            return fail(Error::msg(fmt::format("{}: unsupported image type 0x{:02x}", image.name, pixels.kind)));
        }
        image.level_sizes = level_sizes(pixels, bpp);
        for (std::size_t k = 1; k < image.blocks.size(); ++k) {
            const BlockHeader& b = image.blocks[k];
            // Other kinds stay in `blocks` but are not interpreted. If a chain holds several
            // palettes, the last one wins.
            if (b.kind != kPalette24 && b.kind != kPalette32) continue;
            auto palette = decode_palette(data, b);
            if (!palette) return fail(palette.error());
            if (auto spent = spend((b.kind == kPalette24 ? 3 : 4) * std::uint64_t{b.width}); !spent) {
                return fail(spent.error());
            }
            image.palette = std::move(*palette);
        }
        // Direct 32-bit pixels carry their own colours, so only the indexed kinds need a palette.
        if (bpp != 32 && !image.palette) {
            return fail(Error::msg(fmt::format("{}: indexed image without palette", image.name)));
        }
        if (image.blocks.size() == 1) {
            image.fits = true;
        } else {
            std::uint64_t total = 0;
            for (std::uint64_t s : image.level_sizes) total += s;
            const std::uint64_t start = pixels.offset + 16;
            const std::uint64_t second = image.blocks[1].offset;
            // True when the levels exactly fill the gap between the first header and the second
            // block. With 208 bytes of levels the second header must lie 224 bytes after the
            // first. A mismatch is recorded, not refused, and a lone block has nothing to compare
            // with.
            image.fits = second >= start && second - start == total;
        }
        fsh.images.push_back(std::move(image));
    }
    // With no images the loop tests nothing, so a 12-byte file gets this far and would be read
    // past its end below.
    if (data.size() < 16) return fail(Error::truncated(12, 4));
    fsh.magic = four_chars(data, 0);
    fsh.directory_id = four_chars(data, 12);
    return fsh;
}

Result<Pixels> Fsh::decode_rgba(std::size_t image, std::size_t level) const {
    if (image >= images.size()) {
        return fail(Error::msg(fmt::format("image {} out of range ({} images)", image, images.size())));
    }
    const Image& img = images[image];
    if (level >= img.level_sizes.size()) {
        return fail(Error::msg(fmt::format("{}: level {} out of range ({} levels)", img.name, level, img.level_sizes.size())));
    }
    const BlockHeader& b = img.blocks.front();
    std::uint64_t offset = b.offset + 16;
    // Levels lie back to back after the header, so level 1 of the 20x10 image above starts at 16 +
    // 208.
    for (std::size_t k = 0; k < level; ++k) offset += img.level_sizes[k];
    Pixels out;
    // Halving would reach 0 on the shorter side first, so each side is held at 1: at level 4,
    // 20x10 becomes 1x1.
    out.width = std::max<std::uint32_t>(1, b.width >> level);
    out.height = std::max<std::uint32_t>(1, b.height >> level);
    // Only a 32-bit image can lack a palette here, and its decoding ignores the empty span.
    const std::span<const Rgba> palette = img.palette ? std::span<const Rgba>(*img.palette) : std::span<const Rgba>();
    auto rgba = decode_pixels(data, offset, b.kind, out.width, out.height, palette);
    if (!rgba) return fail(rgba.error());
    out.rgba = std::move(*rgba);
    return out;
}

}  // namespace zvk_formats::fsh
