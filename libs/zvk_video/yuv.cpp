/*
 * Turns the three planes of a 4:2:0 picture into BGRA pixels, averaging blocks of 2^step x 2^step
 * luma samples on the way. to_bgra allocates the result and cuts its rows into bands, and
 * convert_rows fills one band, on a thread of its own or on the caller's. Bands write to separate
 * slices and read the shared planes, so they need no lock. All threads are joined before the
 * result is returned, which is why borrowed planes have to last no longer than the call.
 */
#include "zvk_video/yuv.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <system_error>
#include <thread>

namespace zvk_video::yuv {
namespace {

// The sum of an n x n block of a plane at (x, y), in plane samples.
unsigned block_sum(const std::uint8_t* plane, std::size_t stride, std::size_t x, std::size_t y, unsigned n) {
    // The largest block is 16 x 16, at most 256 * 255 = 65280, so the sum can't overflow.
    unsigned sum = 0;
    for (unsigned j = 0; j < n; ++j) {
        const std::uint8_t* row = plane + (y + j) * stride + x;
        for (unsigned i = 0; i < n; ++i) sum += row[i];
    }
    return sum;
}

// The shift rounds down for negative values too, so a colour below black, such as -1060 >> 8 = -5,
// is still negative when it is clamped to 0.
std::uint32_t clamped(int v) { return static_cast<std::uint32_t>(std::clamp(v >> 8, 0, 255)); }

// What one chroma pair adds to each of B, G and R.
struct Chroma {
    // Factors are in 1/256 and 128 is the neutral value, where all three parts are 0. They are
    // computed apart from luma so that two pixels can share them.
    Chroma(int u, int v) : b(541 * (u - 128)), g(-55 * (u - 128) - 136 * (v - 128)), r(459 * (v - 128)) {}
    int b, g, r;
};

// B, G, R, 255 as one little-endian word.
void store(std::uint8_t* pixel, int y, const Chroma& c) {
    // 4640 is 298 * 16 - 128: it puts luma 16 at black and adds half a unit for rounding. Luma 17
    // gives 426 >> 8 = 1, and luma 235 gives 65390 >> 8 = 255.
    const int l = 298 * y - 4640;
    const std::uint32_t word = 0xff000000u | clamped(l + c.r) << 16 | clamped(l + c.g) << 8 | clamped(l + c.b);
    // Copied rather than stored through a cast pointer, which would need an aligned address.
    std::memcpy(pixel, &word, 4);
}

void store(std::uint8_t* pixel, int y, int u, int v) { store(pixel, y, Chroma(u, v)); }

}  // namespace

void convert_rows(const Planes& p, unsigned step, std::uint32_t first_row, std::uint32_t rows,
                  std::span<std::uint8_t> out) {
    assert(step <= max_step);
    const std::uint32_t width = p.width >> step;
    assert(out.size() == std::size_t{rows} * width * 4);
    const unsigned n = 1u << step;
    for (std::uint32_t r = 0; r < rows; ++r) {
        // Counted from the top of the picture, while the output position counts from the top of
        // the band. The chroma row depends on the former, so a band gives the same pixels wherever
        // it starts.
        const std::size_t oy = first_row + r;
        std::uint8_t* pixel = out.data() + std::size_t{r} * width * 4;
        if (step == 0) {
            // The common case on its own: each chroma sample serves two pixels.
            const std::uint8_t* y = p.y + oy * p.y_stride;
            const std::uint8_t* u = p.u + (oy / 2) * p.uv_stride;
            const std::uint8_t* v = p.v + (oy / 2) * p.uv_stride;
            std::size_t ox = 0;
            for (; ox + 1 < width; ox += 2, pixel += 8) {
                const Chroma c(u[ox / 2], v[ox / 2]);
                store(pixel, y[ox], c);
                store(pixel + 4, y[ox + 1], c);
            }
            // The last column of an odd width has a chroma sample to itself. With width 5 it is
            // pixel 4 with sample 2, so the chroma rows must hold the half rounded up.
            if (ox < width) store(pixel, y[ox], Chroma(u[ox / 2], v[ox / 2]));
            continue;
        }
        // Chroma already has the output's size here, so it is taken as it is and luma alone is
        // averaged. The 2 added rounds halves up: a sum of 66 gives 17, a sum of 65 gives 16.
        if (step == 1) {
            const std::uint8_t* y0 = p.y + 2 * oy * p.y_stride;
            const std::uint8_t* y1 = y0 + p.y_stride;
            const std::uint8_t* u = p.u + oy * p.uv_stride;
            const std::uint8_t* v = p.v + oy * p.uv_stride;
            for (std::size_t ox = 0; ox < width; ++ox, pixel += 4) {
                const int sum = y0[2 * ox] + y0[2 * ox + 1] + y1[2 * ox] + y1[2 * ox + 1];
                store(pixel, (sum + 2) >> 2, u[ox], v[ox]);
            }
            continue;
        }
        // From step 2 on chroma is averaged as well, over blocks of half the side. Step 2 sums 16
        // luma samples (add 8, shift by 4) and 4 chroma samples (add 2, shift by 2). Lower steps
        // can't come this way, since 2 * step - 3 would fall below zero.
        const unsigned m = n / 2;
        const unsigned y_round = 1u << (2 * step - 1);
        const unsigned uv_round = 1u << (2 * step - 3);
        const unsigned uv_shift = 2 * step - 2;
        for (std::size_t ox = 0; ox < width; ++ox, pixel += 4) {
            const unsigned y = (block_sum(p.y, p.y_stride, n * ox, n * oy, n) + y_round) >> (2 * step);
            const unsigned u = (block_sum(p.u, p.uv_stride, m * ox, m * oy, m) + uv_round) >> uv_shift;
            const unsigned v = (block_sum(p.v, p.uv_stride, m * ox, m * oy, m) + uv_round) >> uv_shift;
            store(pixel, static_cast<int>(y), static_cast<int>(u), static_cast<int>(v));
        }
    }
}

std::vector<std::uint8_t> to_bgra(const Planes& picture, unsigned step, unsigned threads) {
    const std::uint32_t width = picture.width >> step;
    const std::uint32_t height = picture.height >> step;
    std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
    if (out.empty()) return out;
    const std::uint32_t n = std::clamp(threads, 1u, 4u);
    // Rounded up so that at most n bands cover all rows, then made even, which keeps two rows that
    // share a chroma row in one band. 38 rows on four threads give 10, 10, 10 and 8.
    std::uint32_t band = (height + n - 1) / n;
    band += band % 2;
    const std::size_t row_bytes = std::size_t{width} * 4;
    {
        std::vector<std::jthread> workers;  // joined at the end of this block
        for (std::uint32_t first = 0; first < height; first += band) {
            const std::uint32_t rows = std::min(band, height - first);
            const std::span<std::uint8_t> slice(out.data() + first * row_bytes, rows * row_bytes);
            const auto work = [&picture, step, first, rows, slice] {
                convert_rows(picture, step, first, rows, slice);
            };
            // One band covers the picture, so no thread is started for it.
            if (rows == height) {
                work();
                break;
            }
            try {
                workers.emplace_back(work);
            } catch (const std::system_error&) {
                work();  // no thread to be had: this band on the caller's
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> to_bgra(const Planes& picture, unsigned step) {
    // The system may answer 0 when it doesn't know.
    return to_bgra(picture, step, std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace zvk_video::yuv
