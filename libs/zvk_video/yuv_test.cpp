/*
 * Checks the conversion from 4:2:0 planes to BGRA against worked values, against means taken in
 * floating point, and against itself with different thread counts. flat() builds planes of a
 * single colour for cases that can be worked out by hand, and noise() fills the same shapes with
 * repeatable pseudo-random samples for comparisons over many pixels. Both return an Owned, whose
 * planes() lends pointers into its vectors, so the Owned has to outlive the conversion.
 */
#include "zvk_video/yuv.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zvk_video::yuv::Planes;
using zvk_video::yuv::to_bgra;

// Planes with a stride wider than the picture, so that strides are used.
struct Owned {
    std::vector<std::uint8_t> y, u, v;
    std::uint32_t width = 0, height = 0;
    std::size_t y_stride = 0, uv_stride = 0;
    Planes planes() const { return {y.data(), u.data(), v.data(), y_stride, uv_stride, width, height}; }
};

Owned flat(std::uint32_t w, std::uint32_t h, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    Owned o;
    o.width = w;
    o.height = h;
    // The two strides get different padding, so mixing them up shows. Chroma sizes are rounded up,
    // because the last column or row of an odd picture needs a sample of its own.
    o.y_stride = w + 7;
    o.uv_stride = (w + 1) / 2 + 3;
    o.y.assign(o.y_stride * h, y);
    o.u.assign(o.uv_stride * ((h + 1) / 2), u);
    o.v.assign(o.uv_stride * ((h + 1) / 2), v);
    return o;
}

Owned noise(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    Owned o = flat(w, h, 0, 0, 0);
    // The padding is filled too. A converter that ignored the stride would read samples that
    // belong elsewhere and give other bytes. The seed runs on from plane to plane, so the three
    // differ.
    for (auto* plane : {&o.y, &o.u, &o.v})
        for (auto& s : *plane) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte, because the low bits of such a generator repeat after short periods.
            s = static_cast<std::uint8_t>(seed >> 24);
        }
    return o;
}

TEST(Yuv, BlackAndWhiteOfLimitedRange) {
    struct Case {
        std::uint8_t y, u, v;
        std::array<std::uint8_t, 4> bgra;
    };
    // The third case is a strong red worked through: luma gives 298 * 81 - 4640 = 19498. Blue adds
    // 541 * -38 and falls to -1060, clamped to 0; green comes to 6356 >> 8 = 24; red comes to
    // 70906 >> 8 = 276, clamped to 255. The last case is the smallest step above black.
    for (const Case c : {Case{16, 128, 128, {0, 0, 0, 255}}, Case{235, 128, 128, {255, 255, 255, 255}},
                         Case{81, 90, 240, {0, 24, 255, 255}}, Case{17, 128, 128, {1, 1, 1, 255}}}) {
        const Owned o = flat(6, 4, c.y, c.u, c.v);
        const auto out = to_bgra(o.planes(), 0);
        ASSERT_EQ(out.size(), 6u * 4 * 4);
        for (std::size_t i = 0; i < out.size(); i += 4)
            ASSERT_EQ((std::array{out[i], out[i + 1], out[i + 2], out[i + 3]}), c.bgra) << int{c.y} << " at " << i;
    }
}

// The grey level a luma value gives with neutral chroma.
std::uint8_t grey(int y) { return static_cast<std::uint8_t>(std::clamp((298 * y - 4640) >> 8, 0, 255)); }

TEST(Yuv, ReductionAveragesBlocksRoundingHalfUp) {
    // Luma 16 everywhere but one sample per block of 2^s x 2^s raised so that
    // the block's mean is exactly 16.5: rounded up it is 17, a grey of 1, where
    // a truncating average would give 0.
    for (unsigned step = 1; step <= 4; ++step) {
        const unsigned n = 1u << step;
        // Gives 4 x 2 output pixels at every step. With neutral chroma the three colours are
        // equal, so looking at blue is enough.
        Owned o = flat(4 * n, 2 * n, 16, 128, 128);
        for (std::uint32_t by = 0; by < o.height; by += n)
            for (std::uint32_t bx = 0; bx < o.width; bx += n) o.y[by * o.y_stride + bx] = 16 + n * n / 2;
        // At step 1 the raised sample is 18 and the block's sum 66, a quarter of which is 16.5. At
        // step 4 it is 144, which still fits a byte.
        const auto out = to_bgra(o.planes(), step);
        ASSERT_EQ(out.size(), 4u * 2 * 4) << step;
        for (std::size_t i = 0; i < out.size(); i += 4) EXPECT_EQ(out[i], grey(17)) << "step " << step;
        // One short of the half: stays 16.
        for (std::uint32_t by = 0; by < o.height; by += n)
            for (std::uint32_t bx = 0; bx < o.width; bx += n) --o.y[by * o.y_stride + bx];
        // At step 1 the sum is now 65, a mean of 16.25. Together with the check above this pins
        // the rounding to exactly the half.
        EXPECT_EQ(to_bgra(o.planes(), step)[0], grey(16)) << "step " << step;
    }
}

TEST(Yuv, ReducedChromaIsTheMeanOfItsBlock) {
    // Against means taken in floating point: U and V from a 2^(s-1) block of
    // the half-size planes from step 2 on, the sample itself at step 1.
    const Owned o = noise(64, 48, 7);
    for (unsigned step = 1; step <= 4; ++step) {
        const auto out = to_bgra(o.planes(), step);
        const std::uint32_t w = o.width >> step, h = o.height >> step;
        ASSERT_EQ(out.size(), std::size_t{w} * h * 4);
        const unsigned n = 1u << step, m = n / 2;
        const auto mean = [](const std::vector<std::uint8_t>& p, std::size_t stride, std::size_t x, std::size_t y,
                             unsigned size) {
            double sum = 0;
            for (unsigned j = 0; j < size; ++j)
                for (unsigned i = 0; i < size; ++i) sum += p[(y + j) * stride + x + i];
            // The sums are small whole numbers and the divisors powers of two, so the
            // floating-point mean is exact. That is why the results can be compared for equality
            // and not within a tolerance.
            return static_cast<int>(std::floor(sum / (size * size) + 0.5));
        };
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                // The expected value follows the order of the converter: average first, round to a
                // whole sample, then convert. Averaging converted colours would give other
                // results. At step 1 the chroma block is 1 x 1, and its mean is the sample itself.
                const int Y = mean(o.y, o.y_stride, n * x, n * y, n);
                const int U = mean(o.u, o.uv_stride, m * x, m * y, m);
                const int V = mean(o.v, o.uv_stride, m * x, m * y, m);
                const int C = 298 * Y, D = U - 128, E = V - 128;
                const auto c = [](int v) { return std::clamp(v >> 8, 0, 255); };
                const std::uint8_t* p = &out[(std::size_t{y} * w + x) * 4];
                ASSERT_EQ(p[0], c(C + 541 * D - 4640)) << step << " " << x << "," << y;
                ASSERT_EQ(p[1], c(C - 55 * D - 136 * E - 4640)) << step << " " << x << "," << y;
                ASSERT_EQ(p[2], c(C + 459 * E - 4640)) << step << " " << x << "," << y;
                ASSERT_EQ(p[3], 255);
            }
    }
}

TEST(YuvThreads, AnyThreadCountGivesTheSameBytes) {
    // 38 rows: bands of 10 (raised to even) on four threads, 13 -> 14 on three.
    for (const auto& [w, h] : {std::pair{64u, 38u}, std::pair{66u, 2u}, std::pair{18u, 7u}}) {
        const Owned o = noise(w, h, w * h);
        for (unsigned step = 0; step <= 1; ++step) {
            // One thread does the whole picture in a single call, which makes it the measure for
            // the split runs.
            const auto one = to_bgra(o.planes(), step, 1);
            for (unsigned threads = 2; threads <= 4; ++threads)
                EXPECT_EQ(to_bgra(o.planes(), step, threads), one) << w << "x" << h << " step " << step;
            EXPECT_EQ(to_bgra(o.planes(), step), one);
        }
    }
}

TEST(Yuv, PictureSmallerThanItsReductionIsEmpty) {
    const Owned o = flat(8, 8, 16, 128, 128);
    // 8 >> 4 is 0 in both directions, so there is no pixel to make. One step less leaves a single
    // pixel of 4 bytes.
    EXPECT_TRUE(to_bgra(o.planes(), 4).empty());
    EXPECT_EQ(to_bgra(o.planes(), 3).size(), 4u);
}

}  // namespace
