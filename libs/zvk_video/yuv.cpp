#include "zvk_video/yuv.hpp"

#include <algorithm>
#include <cassert>
#include <system_error>
#include <thread>

namespace zvk_video::yuv {
namespace {

// The sum of an n x n block of a plane at (x, y), in plane samples.
unsigned block_sum(const std::uint8_t* plane, std::size_t stride, std::size_t x, std::size_t y, unsigned n) {
    unsigned sum = 0;
    for (unsigned j = 0; j < n; ++j) {
        const std::uint8_t* row = plane + (y + j) * stride + x;
        for (unsigned i = 0; i < n; ++i) sum += row[i];
    }
    return sum;
}

std::uint8_t clamped(int v) { return static_cast<std::uint8_t>(std::clamp(v >> 8, 0, 255)); }

void store(std::uint8_t* pixel, int y, int u, int v) {
    const int c = 298 * y;
    const int d = u - 128;
    const int e = v - 128;
    pixel[0] = clamped(c + 541 * d - 4640);
    pixel[1] = clamped(c - 55 * d - 136 * e - 4640);
    pixel[2] = clamped(c + 459 * e - 4640);
    pixel[3] = 255;
}

}  // namespace

void convert_rows(const Planes& p, unsigned step, std::uint32_t first_row, std::uint32_t rows,
                  std::span<std::uint8_t> out) {
    assert(step <= max_step);
    const std::uint32_t width = p.width >> step;
    assert(out.size() == std::size_t{rows} * width * 4);
    const unsigned n = 1u << step;
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::size_t oy = first_row + r;
        std::uint8_t* pixel = out.data() + std::size_t{r} * width * 4;
        for (std::size_t ox = 0; ox < width; ++ox, pixel += 4) {
            int y = 0;
            int u = 0;
            int v = 0;
            if (step == 0) {
                y = p.y[oy * p.y_stride + ox];
                u = p.u[(oy / 2) * p.uv_stride + ox / 2];
                v = p.v[(oy / 2) * p.uv_stride + ox / 2];
            } else if (step == 1) {
                y = static_cast<int>((block_sum(p.y, p.y_stride, 2 * ox, 2 * oy, 2) + 2) >> 2);
                u = p.u[oy * p.uv_stride + ox];
                v = p.v[oy * p.uv_stride + ox];
            } else {
                const unsigned m = n / 2;
                y = static_cast<int>((block_sum(p.y, p.y_stride, n * ox, n * oy, n) + (1u << (2 * step - 1))) >>
                                     (2 * step));
                const unsigned round = 1u << (2 * step - 3);
                const unsigned shift = 2 * step - 2;
                u = static_cast<int>((block_sum(p.u, p.uv_stride, m * ox, m * oy, m) + round) >> shift);
                v = static_cast<int>((block_sum(p.v, p.uv_stride, m * ox, m * oy, m) + round) >> shift);
            }
            store(pixel, y, u, v);
        }
    }
}

std::vector<std::uint8_t> to_bgra(const Planes& picture, unsigned step, unsigned threads) {
    const std::uint32_t width = picture.width >> step;
    const std::uint32_t height = picture.height >> step;
    std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
    if (out.empty()) return out;
    const std::uint32_t n = std::clamp(threads, 1u, 4u);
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
    return to_bgra(picture, step, std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace zvk_video::yuv
