/*
 * Paints small pictures in memory and encodes them as texture banks or PNG files. Strokes are
 * built from discs and discs from single clipped pixels, each overwriting what was there, so later
 * painting covers earlier painting without blending. The noise functions depend only on their
 * arguments, so the same calls give the same picture on each run. Encoding comes last and leaves
 * the canvas unchanged.
 */
#include "testing/game_data/paint.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "testing/fsh_writer.hpp"
#include "testing/png_writer.hpp"
#include "zvk_formats/fsh.hpp"

namespace zvk_testing::game_data {

void Canvas::set(int x, int y, Rgba c, bool wrap) {
    if (wrap) {
        // The remainder of a negative number is negative in C++, hence the second step: at width
        // 64, x = -1 gives -1, then 63.
        x = ((x % width) + width) % width;
        y = ((y % height) + height) % height;
    }
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    at(x, y) = c;
}

// x1 and y1 are exclusive, so a rectangle from 0 to 4 fills four pixels. Clipping the loop bounds
// is what makes the unchecked at() valid.
void Canvas::rect(int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) at(x, y) = c;
}

void Canvas::disc(float cx, float cy, float r, Rgba c) {
    // Casting to int drops the fraction towards zero, so the box is widened by a pixel each way;
    // the distance test on pixel centres then decides.
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
        for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            if (dx * dx + dy * dy <= r * r) set(x, y, c);
        }
}

void Canvas::line(float x0, float y0, float x1, float y1, float w, Rgba c) {
    const float len = std::hypot(x1 - x0, y1 - y0);
    // Two steps per pixel of length keep the discs overlapping into a stroke with round ends,
    // which reach w / 2 past both points. A zero-length line still draws a dot.
    const int steps = std::max(1, static_cast<int>(len * 2));
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, w / 2, c);
    }
}

void Canvas::grain(float amount, std::uint32_t seed) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // One factor serves all three colours, which keeps the hue, and alpha is untouched. An
            // amount of 0.2 scales by 0.9 to 1.1. A second call works on the already grained
            // pixels.
            const float k = 1 + amount * (hash01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) - 0.5f);
            Rgba& p = at(x, y);
            for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(std::clamp(static_cast<float>(p[i]) * k, 0.0f, 255.0f));
        }
}

Rgba mix(Rgba a, Rgba b, float t) {
    Rgba out{};
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(std::lround(static_cast<float>(a[i]) + (static_cast<float>(b[i]) - static_cast<float>(a[i])) * std::clamp(t, 0.0f, 1.0f)));
    return out;
}

float hash01(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Unsigned arithmetic wraps by definition, so results do not vary by platform. The added
    // constants keep b and c from dropping out when they are 0.
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // 24 bits fit a float exactly, so the result can be 0 but stays below 1.
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

float smooth_noise(float x, float y, float cell, int period, std::uint32_t seed) {
    const float u = x / cell, v = y / cell;
    const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
    const float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j);
    // Only columns wrap. With cell 16 and period 4, x = 70 falls in column 4, which reads as
    // column 0, just as x = 6 does. A picture tiles across when its width is a multiple of period
    // * cell.
    const auto at = [&](int a, int b) {
        return hash01(static_cast<std::uint32_t>(((a % period) + period) % period), static_cast<std::uint32_t>(b), seed);
    };
    // These weights level off at both ends of a cell, so no creases show along the cell borders.
    const float su = fu * fu * (3 - 2 * fu), sv = fv * fv * (3 - 2 * fv);
    const float top = at(i, j) + (at(i + 1, j) - at(i, j)) * su;
    const float bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * su;
    return top + (bottom - top) * sv;
}

std::vector<std::uint8_t> canvas_bank(std::string_view image, const Canvas& canvas, std::size_t max_levels) {
    std::vector<std::vector<std::uint8_t>> levels;
    std::vector<Rgba> level = canvas.pixels;
    int w = canvas.width, h = canvas.height;
    while (true) {
        std::vector<std::uint8_t> bgra;
        bgra.reserve(level.size() * 4);
        // The bank's pixels are stored blue first, unlike the canvas.
        for (const Rgba& p : level) bgra.insert(bgra.end(), {p[2], p[1], p[0], p[3]});
        levels.push_back(std::move(bgra));
        // Tested after a level is stored, so there is always at least one. Halving stops when
        // either side reaches 1: 64 x 16 ends at 4 x 1, its fifth level.
        if (w == 1 || h == 1 || levels.size() >= std::min<std::size_t>(max_levels, 16)) break;
        std::vector<Rgba> next(static_cast<std::size_t>(w / 2 * (h / 2)));
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                Rgba& out = next[static_cast<std::size_t>(y * (w / 2) + x)];
                for (int i = 0; i < 4; ++i) {
                    int sum = 0;
                    // k walks the 2 x 2 block, k / 2 choosing the row and k % 2 the column; w must
                    // still be the larger level's width. Adding 2 before dividing rounds to
                    // nearest, so a sum of 42 gives 11.
                    for (int k = 0; k < 4; ++k) sum += level[static_cast<std::size_t>((2 * y + k / 2) * w + 2 * x + k % 2)][i];
                    out[i] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
            }
        level = std::move(next);
        w /= 2, h /= 2;
    }
    return write_fsh({{std::string(image), {fsh_pixels(zvk_formats::fsh::kDirect32, static_cast<std::uint16_t>(canvas.width),
                                                         static_cast<std::uint16_t>(canvas.height), levels)}}});
}

std::vector<std::uint8_t> canvas_png(const Canvas& canvas) {
    PngPicture p;
    p.width = static_cast<std::uint32_t>(canvas.width);
    p.height = static_cast<std::uint32_t>(canvas.height);
    p.samples.reserve(canvas.pixels.size() * 4);
    for (const Rgba& px : canvas.pixels) p.samples.insert(p.samples.end(), px.begin(), px.end());
    return write_png(p);
}

}  // namespace zvk_testing::game_data
