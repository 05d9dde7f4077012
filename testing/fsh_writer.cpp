/*
 * Writes texture banks from images made of typed blocks, with helpers that build pixel and palette
 * blocks. A caller makes blocks, groups them into images and passes those to the bank writer,
 * which computes the directory's offsets ahead of the data and then appends each image's chain.
 * Both steps count a block as 16 header bytes plus its data, and the directory is right only while
 * they agree. Numbers are stored low byte first.
 */
#include "testing/fsh_writer.hpp"

#include <algorithm>

namespace zvk_testing {

namespace {

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put_u16(out, static_cast<std::uint16_t>(v));
    put_u16(out, static_cast<std::uint16_t>(v >> 16));
}

// Writes exactly four bytes: shorter text is padded with zeros and longer text is cut.
void put_chars(std::vector<std::uint8_t>& out, std::string_view four) {
    for (std::size_t k = 0; k < 4; ++k) out.push_back(k < four.size() ? static_cast<std::uint8_t>(four[k]) : 0);
}

// Kinds other than 0x7B and 0x7D count as 4 bits per pixel.
unsigned bits_per_pixel(std::uint8_t kind) { return kind == 0x7B ? 8 : kind == 0x7D ? 32 : 4; }

}  // namespace

std::vector<std::uint8_t> write_fsh(const std::vector<FshImage>& images, std::string_view magic,
                                    std::string_view directory_id) {
    std::vector<std::uint8_t> out;
    put_chars(out, magic);
    put_u32(out, 0);
    put_u32(out, static_cast<std::uint32_t>(images.size()));
    put_chars(out, directory_id);
    // The first chain follows the 16-byte header and 8 bytes per image, so with two images it
    // starts at 32.
    std::size_t offset = 16 + 8 * images.size();
    for (const FshImage& image : images) {
        put_chars(out, image.name);
        put_u32(out, static_cast<std::uint32_t>(offset));
        for (const FshBlock& b : image.blocks) offset += 16 + b.data.size();
    }
    for (const FshImage& image : images) {
        const std::vector<std::uint8_t> chain = fsh_chain(image.blocks);
        out.insert(out.end(), chain.begin(), chain.end());
    }
    return out;
}

std::vector<std::uint8_t> fsh_chain(const std::vector<FshBlock>& blocks) {
    std::vector<std::uint8_t> out;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const FshBlock& b = blocks[k];
        // The distance covers this block's header and data: 64 data bytes give 80. It is stored in
        // three bytes, so it must stay below 2^24.
        const std::uint32_t next = k + 1 < blocks.size() ? static_cast<std::uint32_t>(16 + b.data.size()) : 0;
        out.push_back(b.kind);
        out.push_back(static_cast<std::uint8_t>(next));
        out.push_back(static_cast<std::uint8_t>(next >> 8));
        out.push_back(static_cast<std::uint8_t>(next >> 16));
        put_u16(out, b.width);
        put_u16(out, b.height);
        // Four words bring the header to its 16 bytes: 1 + 3 + 2 + 2 + 8.
        for (std::uint16_t e : b.extra) put_u16(out, e);
        out.insert(out.end(), b.data.begin(), b.data.end());
    }
    return out;
}

FshBlock fsh_pixels(std::uint8_t kind, std::uint16_t width, std::uint16_t height,
                    const std::vector<std::vector<std::uint8_t>>& levels) {
    FshBlock b;
    b.kind = kind;
    b.width = width;
    b.height = height;
    const std::size_t extra_levels = levels.empty() ? 0 : levels.size() - 1;
    // Three levels mean two extra ones and give 0x2000. The field has four bits, so it holds up to
    // 15.
    b.extra[3] = static_cast<std::uint16_t>(extra_levels << 12);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::size_t exact = (std::size_t{width} >> i) * (std::size_t{height} >> i) * bits_per_pixel(kind) / 8;
        // Rounds up to a multiple of 16. An 8 by 8 image at 4 bits needs 32 bytes and keeps 32;
        // its 4 by 4 level needs 8 and is stored as 16.
        const std::size_t stored = (exact + 15) & ~std::size_t{15};
        std::vector<std::uint8_t> level = levels[i];
        // Taking the larger size means a level given with too many bytes is kept whole, not cut.
        level.resize(std::max(stored, level.size()));
        b.data.insert(b.data.end(), level.begin(), level.end());
    }
    return b;
}

std::vector<std::uint8_t> fsh_pack4(const std::vector<std::uint8_t>& indices) {
    // Rounded up, so an odd count leaves the last byte's high half 0: indices 1, 2, 3 pack to
    // 0x21, 0x03.
    std::vector<std::uint8_t> out((indices.size() + 1) / 2);
    for (std::size_t k = 0; k < indices.size(); ++k) {
        const auto v = static_cast<std::uint8_t>(indices[k] & 0x0F);
        out[k / 2] |= (k & 1) ? static_cast<std::uint8_t>(v << 4) : v;
    }
    return out;
}

FshBlock fsh_palette24(const std::vector<std::array<std::uint8_t, 4>>& entries) {
    FshBlock b;
    b.kind = 0x24;
    b.width = static_cast<std::uint16_t>(entries.size());
    b.height = 1;
    // Three bytes per entry; the alpha value is dropped.
    for (const auto& e : entries) b.data.insert(b.data.end(), {e[0], e[1], e[2]});
    return b;
}

FshBlock fsh_palette32(const std::vector<std::array<std::uint8_t, 4>>& entries) {
    FshBlock b;
    b.kind = 0x2A;
    b.width = static_cast<std::uint16_t>(entries.size());
    b.height = 1;
    // Red and blue trade places and alpha stays last.
    for (const auto& e : entries) b.data.insert(b.data.end(), {e[2], e[1], e[0], e[3]});
    return b;
}

}  // namespace zvk_testing
