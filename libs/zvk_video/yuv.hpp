#pragma once
// Decoded 4:2:0 pictures to BGRA, reduced by a power of two on the way:
// integer-only (BT.709 limited range in 8.8 fixed point) and split into
// bands of rows over at most four short-lived threads.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zvk_video::yuv {

// One picture as the H.264 decoder returns it; U and V have half the width
// and half the height and share one stride. The planes are borrowed.
struct Planes {
    const std::uint8_t* y = nullptr;
    const std::uint8_t* u = nullptr;
    const std::uint8_t* v = nullptr;
    std::size_t y_stride = 0;
    std::size_t uv_stride = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The reduction steps there are: 2^0 to 2^4.
constexpr unsigned max_step = 4;

// (width >> step) x (height >> step) pixels of B, G, R, 255, rows from the
// top, over the system's parallelism (at most four threads).
std::vector<std::uint8_t> to_bgra(const Planes& picture, unsigned step);
// The same over at most `threads` threads (0 counts as 1).
std::vector<std::uint8_t> to_bgra(const Planes& picture, unsigned step, unsigned threads);

// Output rows [first_row, first_row + rows) into `out`, which holds
// exactly those rows (rows x (width >> step) x 4 bytes).
void convert_rows(const Planes& picture, unsigned step, std::uint32_t first_row, std::uint32_t rows,
                  std::span<std::uint8_t> out);

}  // namespace zvk_video::yuv
