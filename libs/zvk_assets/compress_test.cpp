/*
 * Checks level compression from the outside: how block rows are split, how odd sides are padded,
 * how close the decoded picture stays to its source, and that the thread count leaves the bytes
 * unchanged. Decoding goes through the project's decoder, the OpenGL driver or both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "testing/gl_bptc.hpp"
#include "testing/picture.hpp"
#include "zvk_assets/bc7_decode.hpp"
#include "zvk_assets/compress.hpp"

namespace zvk_assets::compress {
namespace {

using zvk_testing::gradient_and_noise;
using zvk_testing::psnr;

TEST(Bc7Level, SplitsBlockRowsAmongThreads) {
    struct Case {
        std::size_t rows, threads;
        std::vector<std::size_t> chunks;
    };
    // For 10 rows and 3 threads the chunk size is (10 + 2) / 3 = 4, which leaves 2 rows for the
    // last.
    const Case cases[] = {
        {256, 16, std::vector<std::size_t>(16, 16)},
        {10, 3, {4, 4, 2}},
        {2, 16, {1, 1}},      // never more threads than rows
        {9, 0, {3, 3, 3}},    // unknown hardware: 4 threads, chunks of 3
        {1, 1, {1}},
    };
    for (const Case& c : cases) EXPECT_EQ(chunk_rows(c.rows, c.threads), c.chunks) << c.rows << " " << c.threads;
}

// A 6 x 5 level is padded to 8 x 8 by repeating its last column and row;
// our decoder and the OpenGL driver agree on the 4 blocks.
TEST(Bc7Level, PadsOddSidesAndAgreesWithOpenGl) {
    const auto rgba = gradient_and_noise(6, 5, 1);
    const auto blocks = encode_level(rgba, 6, 5);
    ASSERT_EQ(blocks.size(), 64u);
    EXPECT_EQ(level_bytes(6, 5), 64u);

    std::vector<std::uint8_t> padded(8 * 8 * 4);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Columns 6 and 7 repeat column 5, and rows 5 to 7 repeat row 4.
            const int sx = std::min(x, 5), sy = std::min(y, 4);
            std::copy_n(&rgba[(sy * 6 + sx) * 4], 4, &padded[(y * 8 + x) * 4]);
        }
    }
    // The 8 x 8 picture needs no padding inside encode_level, so equal bytes show that the 6 x 5
    // call padded in just this way.
    EXPECT_EQ(encode_level(padded, 8, 8), blocks);

    const auto ours = bc7::decode_level(blocks, 6, 5);
    const auto theirs = zvk_testing::gl_decode_bptc(blocks, 6, 5);
    ASSERT_TRUE(theirs.has_value()) << theirs.error();
    EXPECT_EQ(ours, *theirs);
}

TEST(Bc7Level, OnePixelGivesOneBlockOfThatPixel) {
    const std::vector<std::uint8_t> pixel = {200, 100, 50, 255};
    const auto blocks = encode_level(pixel, 1, 1);
    ASSERT_EQ(blocks.size(), 16u);
    // Decoded as 4 x 4 to see the padding as well as the one real pixel; BC7 is lossy, hence the
    // tolerance of 1.
    const auto back = bc7::decode_level(blocks, 4, 4);
    for (std::size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], pixel[i % 4], 1) << i;
}

// Pictures of the level tests, each no worse than the encoder has ever
// made it.
TEST(Bc7Level, GradientsWithNoiseKeepTheirPsnr) {
    struct Case {
        std::uint32_t width, height, seed;
        double floor_db;
    };
    const Case cases[] = {{256, 256, 2, 47.67}, {36, 44, 3, 38.51}, {6, 5, 1, 28.08}};
    for (const Case& c : cases) {
        const auto rgba = gradient_and_noise(c.width, c.height, c.seed);
        const auto blocks = encode_level(rgba, c.width, c.height);
        const auto decoded = zvk_testing::gl_decode_bptc(blocks, c.width, c.height);
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        const double db = psnr(rgba, *decoded);
        std::printf("%ux%u: %.3f dB\n", c.width, c.height, db);
        EXPECT_GE(db, c.floor_db) << c.width << "x" << c.height;
    }
}

TEST(Bc7Level, OneThreadAndManyGiveTheSameBytes) {
    const auto rgba = gradient_and_noise(36, 44, 3);  // 11 block rows, odd splits
    const auto one = encode_level(rgba, 36, 44, 1);
    // The 11 rows split into 6 + 5 for 2 threads, 4 + 4 + 3 for 3, five chunks of 2 and one of 1
    // for 7, and single rows for 16.
    for (std::size_t threads : {2, 3, 7, 16}) EXPECT_EQ(encode_level(rgba, 36, 44, threads), one) << threads;
}

}  // namespace
}  // namespace zvk_assets::compress
