/*
 * Turns one RGBA level into BC7 blocks. A complete picture whose sides are multiples of 4 is read
 * in place; otherwise a padded copy is built first. The block rows are then cut into contiguous
 * runs, and each run is encoded straight into its own stretch of one output buffer, so the cut
 * decides who writes a block but not where it lands.
 */
#include "zvk_assets/compress.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

#include "zvk_assets/bc7_encode.hpp"

namespace zvk_assets::compress {
namespace {

// Rounds a side up to a multiple of 4: 5 gives (4 & ~3) + 4 = 8, and 8 gives (7 & ~3) + 4 = 8.
std::size_t padded(std::uint32_t side) { return ((static_cast<std::size_t>(side) - 1) & ~std::size_t{3}) + 4; }

// Compresses the block rows [first, first + rows) of a padded picture
// `pw` pixels wide.
void encode_rows(const std::uint8_t* picture, std::size_t pw, std::size_t first, std::size_t rows,
                 std::uint8_t* out) {
    for (std::size_t by = first; by < first + rows; ++by) {
        for (std::size_t bx = 0; bx < pw / 4; ++bx) {
            bc7::Pixels px;
            for (std::size_t y = 0; y < 4; ++y) {
                const std::uint8_t* row = picture + ((by * 4 + y) * pw + bx * 4) * 4;
                std::copy_n(row, 16, px.begin() + static_cast<std::ptrdiff_t>(y * 16));
            }
            const bc7::Block block = bc7::encode_block(px);
            out = std::copy(block.begin(), block.end(), out);
        }
    }
}

}  // namespace

std::size_t level_bytes(std::uint32_t width, std::uint32_t height) {
    return ((static_cast<std::size_t>(width) + 3) / 4) * ((static_cast<std::size_t>(height) + 3) / 4) * 16;
}

std::vector<std::size_t> chunk_rows(std::size_t block_rows, std::size_t hardware_threads) {
    if (hardware_threads == 0) hardware_threads = 4;
    const std::size_t threads = std::max<std::size_t>(1, std::min(block_rows, hardware_threads));
    // Rounding up can leave fewer chunks than threads: 9 rows on 4 threads make 3 chunks of 3. The
    // minimum of 1 thread above keeps this division valid for 0 rows, which give an empty list.
    const std::size_t each = (block_rows + threads - 1) / threads;
    std::vector<std::size_t> chunks;
    for (std::size_t first = 0; first < block_rows; first += each) {
        chunks.push_back(std::min(each, block_rows - first));
    }
    return chunks;
}

std::vector<std::uint8_t> encode_level(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height) {
    return encode_level(rgba, width, height, std::thread::hardware_concurrency());
}

std::vector<std::uint8_t> encode_level(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height, std::size_t hardware_threads) {
    // The clamps to width - 1 and height - 1 below would wrap around for a side of 0.
    if (width == 0 || height == 0) return {};
    const std::size_t pw = padded(width);
    const std::size_t ph = padded(height);
    // A short buffer must go through the copy, since the workers read the full picture without
    // checking its size.
    const bool whole = rgba.size() >= static_cast<std::size_t>(width) * height * 4;
    std::vector<std::uint8_t> copy;
    const std::uint8_t* picture = rgba.data();
    if (pw != width || ph != height || !whole) {
        // Pixels missing from a short buffer stay zero.
        copy.resize(pw * ph * 4);
        for (std::size_t y = 0; y < ph; ++y) {
            const std::size_t sy = std::min<std::size_t>(y, height - 1);
            for (std::size_t x = 0; x < pw; ++x) {
                const std::size_t sx = std::min<std::size_t>(x, width - 1);
                const std::size_t from = (sy * width + sx) * 4;
                if (from + 4 <= rgba.size()) std::copy_n(&rgba[from], 4, &copy[(y * pw + x) * 4]);
            }
        }
        picture = copy.data();
    }

    // Chunks write disjoint parts of one output, in chunk order.
    std::vector<std::uint8_t> out((pw / 4) * (ph / 4) * 16);
    const std::size_t row_bytes = (pw / 4) * 16;
    const std::vector<std::size_t> chunks = chunk_rows(ph / 4, hardware_threads);
    {
        // Leaving this scope joins the workers, so every block is written before `out` is returned
        // and `copy` outlives its readers.
        std::vector<std::jthread> workers;
        workers.reserve(chunks.size());
        std::size_t first = 0;
        for (std::size_t rows : chunks) {
            std::uint8_t* dest = out.data() + first * row_bytes;
            try {
                // Captured by value, because `first` moves on while the worker runs.
                workers.emplace_back([=] { encode_rows(picture, pw, first, rows, dest); });
            } catch (const std::system_error&) {
                // No thread to be had: this chunk is done here instead.
                encode_rows(picture, pw, first, rows, dest);
            }
            first += rows;
        }
    }
    return out;
}

}  // namespace zvk_assets::compress
