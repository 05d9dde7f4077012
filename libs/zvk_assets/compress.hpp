#pragma once
// BC7 compression of RGBA texture levels, the work of one level spread over
// worker threads, and (bc7_cache.hpp) the disk cache of compressed textures.
//
// Threads: `encode_level` starts its own workers, which share the padded
// picture read-only and live only for the call; it may be called from any
// thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zvk_assets::compress {

struct Bc7 {
    std::vector<std::vector<std::uint8_t>> levels;  // BC7 blocks per level, level 0 first
    std::uint32_t width = 0;                        // of level 0
    std::uint32_t height = 0;
};

// Bytes of a level of BC7 blocks: ceil(w/4) x ceil(h/4) blocks of 16 bytes.
std::size_t level_bytes(std::uint32_t width, std::uint32_t height);

// The block rows that each worker takes, top to bottom, for `block_rows`
// rows and `hardware_threads` threads (0: unknown, taken as 4).
std::vector<std::size_t> chunk_rows(std::size_t block_rows, std::size_t hardware_threads);

// The BC7 blocks of one RGBA level (4 bytes a pixel, row by row) of at
// least 1 x 1 pixels; sides not a multiple of 4 are padded by repeating the
// last column and row. Uses as many threads as the hardware reports.
std::vector<std::uint8_t> encode_level(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height);
// The same with the thread count taken from `hardware_threads`.
std::vector<std::uint8_t> encode_level(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height, std::size_t hardware_threads);

}  // namespace zvk_assets::compress
