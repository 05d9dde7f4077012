/*
 * Loads PNG files as textures and builds their mip chains. A file is read whole, decoded to RGBA
 * under a memory limit and stored as level 0; the full loader then hands that level to the chain
 * builder, which halves it repeatedly down to 1 x 1. Each failure comes back as a message with the
 * file's path in front.
 */
#include <fmt/format.h>

#include <algorithm>

#include "zvk_assets/png_decode.hpp"
#include "zvk_assets/remaster.hpp"
#include "zvk_core/files.hpp"

namespace zvk_assets::remaster {
namespace fs = std::filesystem;

Result<texture::Texture> load_png_level0(const fs::path& path) {
    const auto fail = [&](std::string_view message) {
        return zvk_core::fail(Error{fmt::format("{}: {}", path.string(), message)});
    };
    // The file's bytes are held while decoding: a file past the limit could
    // never decode within it.
    const auto bytes = zvk_core::read_regular_file(path, png_memory_limit);
    if (!bytes) return fail(bytes.error().text());

    // The limit is on the decoded picture, which is always RGBA here, not on
    // the file's rows: a grey file's rows are a quarter of it. The mip chain
    // built afterwards adds at most a third more, so a 4096 x 4096 texture
    // still loads.
    const auto limit = [](std::uint32_t width, std::uint32_t height) -> std::optional<std::string> {
        // Widened before multiplying: libpng keeps both sides below 2^31, so the product fits 64
        // bits.
        const std::uint64_t needed = std::uint64_t{width} * height * 4;
        // The bound is inclusive: 4096 x 4096 x 4 is exactly 67108864 and passes.
        if (needed <= png_memory_limit) return std::nullopt;
        return fmt::format("{} x {} pixels need {} bytes, more than the decoding limit of {}", width, height, needed,
                           png_memory_limit);
    };
    // The same limit serves twice, as libpng's cap for one chunk and, through `limit`, as the cap
    // on the whole picture.
    auto picture = png::decode_rgba(*bytes, png_memory_limit, limit);
    if (!picture) return fail(picture.error());
    texture::Texture t;
    t.name = path.string();
    t.width = picture->width;
    t.height = picture->height;
    t.levels.push_back(std::move(picture->pixels));
    return t;
}

Result<texture::Texture> load_png(const fs::path& path) {
    auto t = load_png_level0(path);
    // Level 0 is moved out and comes back as the first entry of the new list, so its pixels are
    // not copied.
    if (t) t->levels = mip_chain(t->width, t->height, std::move(t->levels[0]));
    return t;
}

std::size_t mip_level_count(std::uint32_t width, std::uint32_t height) {
    // Halving as mip_chain does.
    std::size_t count = 1;
    // 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1, which makes 4 levels. The rounding must stay the same
    // as in mip_chain, or the count and the chain disagree.
    for (std::uint32_t w = width, h = height; w > 1 || h > 1; ++count) {
        w = std::max<std::uint32_t>(1, w / 2);
        h = std::max<std::uint32_t>(1, h / 2);
    }
    return count;
}

std::vector<std::vector<std::uint8_t>> mip_chain(std::uint32_t width, std::uint32_t height,
                                                 std::vector<std::uint8_t> rgba) {
    std::size_t w = width, h = height;
    rgba.resize(w * h * 4);
    std::vector<std::vector<std::uint8_t>> levels;
    levels.push_back(std::move(rgba));
    while (w > 1 || h > 1) {
        const std::size_t nw = std::max<std::size_t>(1, w / 2);
        const std::size_t nh = std::max<std::size_t>(1, h / 2);
        // Refers into `levels`, so it holds only until the push_back below, which may move the
        // entries; `next` is built apart for that reason.
        const std::vector<std::uint8_t>& prev = levels.back();
        std::vector<std::uint8_t> next(nw * nh * 4);
        for (std::size_t y = 0; y < nh; ++y) {
            for (std::size_t x = 0; x < nw; ++x) {
                // The clamp matters once a side has shrunk to 1: both indices become 0 and the
                // single column counts twice. With an odd side such as 5, the new side is 2 and
                // column 4 is not sampled.
                const std::size_t xs[2] = {std::min(2 * x, w - 1), std::min(2 * x + 1, w - 1)};
                const std::size_t ys[2] = {std::min(2 * y, h - 1), std::min(2 * y + 1, h - 1)};
                const std::uint8_t* p[4] = {&prev[(ys[0] * w + xs[0]) * 4], &prev[(ys[0] * w + xs[1]) * 4],
                                            &prev[(ys[1] * w + xs[0]) * 4], &prev[(ys[1] * w + xs[1]) * 4]};
                std::uint32_t alpha = 0;
                for (const std::uint8_t* q : p) alpha += q[3];
                std::uint8_t* out = &next[(y * nw + x) * 4];
                if (alpha == 4 * 255) {
                    // Opaque: (255 s + 510) / 1020 is exactly (s + 2) / 4, without the divisions.
                    for (int c = 0; c < 3; ++c) {
                        out[c] = static_cast<std::uint8_t>((std::uint32_t{p[0][c]} + p[1][c] + p[2][c] + p[3][c] + 2) >> 2);
                    }
                    out[3] = 255;
                    continue;
                }
                for (int c = 0; c < 3; ++c) {
                    std::uint32_t sum = 0;
                    if (alpha > 0) {
                        // One opaque pixel of value 200 among three transparent ones gives (200 *
                        // 255 + 127) / 255 = 200, so the colour is not darkened; its alpha becomes
                        // (255 + 2) / 4 = 64. The sum stays below 2^18.
                        for (const std::uint8_t* q : p) sum += std::uint32_t{q[c]} * q[3];
                        out[c] = static_cast<std::uint8_t>((sum + alpha / 2) / alpha);
                    } else {
                        // With no alpha at all the weights would divide by zero, so the plain
                        // rounded average is taken.
                        for (const std::uint8_t* q : p) sum += q[c];
                        out[c] = static_cast<std::uint8_t>((sum + 2) / 4);
                    }
                }
                out[3] = static_cast<std::uint8_t>((alpha + 2) / 4);
            }
        }
        levels.push_back(std::move(next));
        // Changed only after the level is done, since the indexing into `prev` uses the old width
        // and height.
        w = nw;
        h = nh;
    }
    return levels;
}

}  // namespace zvk_assets::remaster
