#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "testing/gl_bptc.hpp"
#include "testing/picture.hpp"
#include "zvk_assets/bc7_decode.hpp"
#include "zvk_assets/bc7_encode.hpp"
#include "zvk_assets/bc7_format.hpp"

namespace zvk_assets::bc7 {
namespace {

std::vector<std::uint8_t> gl_decode(const std::vector<std::uint8_t>& blocks, std::uint32_t w, std::uint32_t h) {
    auto decoded = zvk_testing::gl_decode_bptc(blocks, w, h);
    EXPECT_TRUE(decoded.has_value()) << decoded.error();
    return decoded.value_or(std::vector<std::uint8_t>{});
}

int max_difference(const Pixels& a, const Pixels& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

TEST(Bc7Format, AnchorsLieInTheirOwnSubsets) {
    for (int subsets : {2, 3}) {
        for (int p = 0; p < 64; ++p) {
            for (int s = 0; s < subsets; ++s) {
                EXPECT_EQ(subset_of(subsets, p, anchor_of(subsets, p, s)), s) << subsets << " " << p;
            }
        }
    }
}

TEST(Bc7Format, EveryModeAddsUpTo128Bits) {
    for (int m = 0; m < 8; ++m) {
        const ModeInfo& i = modes[m];
        const int endpoints = 2 * i.subsets;
        const int bits = m + 1 + i.partition_bits + i.rotation_bits + i.index_selection_bits +
                         endpoints * (3 * i.color_bits + i.alpha_bits) + endpoints * i.endpoint_pbits +
                         i.subsets * i.shared_pbits + 16 * i.index_bits - i.subsets +
                         (i.index2_bits ? 16 * i.index2_bits - 1 : 0);
        EXPECT_EQ(bits, 128) << "mode " << m;
    }
}

// Random blocks of every mode, decoded by us and by the OpenGL driver: the
// tables, bit order, p-bits, rotations and index selection all agree.
TEST(Bc7Decode, AgreesWithOpenGlOnRandomBlocksOfEveryMode) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> blocks;
    for (int mode = -1; mode < 8; ++mode) {
        for (int n = 0; n < 200; ++n) {
            Block b;
            for (auto& byte : b) byte = static_cast<std::uint8_t>(random());
            b[0] = mode < 0 ? 0 : static_cast<std::uint8_t>((b[0] & ~((2 << mode) - 1)) | (1 << mode));
            ASSERT_EQ(mode_of(b), mode);
            blocks.insert(blocks.end(), b.begin(), b.end());
        }
    }
    // One block row: a texture 4 pixels high.
    const std::uint32_t width = static_cast<std::uint32_t>(blocks.size() / 16 * 4);
    const auto ours = decode_level(blocks, width, 4);
    const auto theirs = gl_decode(blocks, width, 4);
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t px = 0; px < ours.size() / 4; ++px) {
        const std::size_t block = px % width / 4;
        for (int c = 0; c < 4; ++c) {
            ASSERT_EQ(ours[px * 4 + c], theirs[px * 4 + c])
                << "mode " << int(mode_of(*reinterpret_cast<const Block*>(&blocks[block * 16]))) << " block "
                << block << " pixel " << px << " channel " << c;
        }
    }
}

// A tile whose colours run along one line (as BC7 can hold them) with a
// little noise; `kind` adds alpha or a second colour.
Pixels tile(std::uint32_t seed, int kind) {
    std::mt19937 random(seed);
    Pixels px{};
    for (int i = 0; i < 16; ++i) {
        const int x = i % 4, y = i / 4;
        int rgba[4] = {40 + 6 * i, 200 - 5 * i, 90 + 3 * i, 255};
        if (kind == 1) rgba[3] = 30 + 12 * i;                          // soft alpha ramp
        if (kind == 2 && x >= 2) rgba[0] = 250, rgba[1] = 10;          // two colours
        if (kind == 3) rgba[3] = (y < 2) ? 0 : 255;                    // cut-out
        for (int c = 0; c < 4; ++c) {
            const int noise = kind == 3 && c == 3 ? 0 : int(random() % 5) - 2;
            px[4 * i + c] = static_cast<std::uint8_t>(std::clamp(rgba[c] + noise, 0, 255));
        }
    }
    return px;
}

// Each mode the encoder uses, forced: the block decodes as that mode, our
// decoder and the driver agree on it, and the error stays small.
TEST(Bc7Encode, EachModeRoundTripsThroughBothDecoders) {
    struct Case {
        int mode;
        int kind;
        int tolerance;
    };
    const Case cases[] = {
        {1, 2, 12}, {3, 2, 12}, {4, 1, 16}, {5, 1, 24},  // 5: 2-bit colour indices on a long ramp
        {6, 0, 8}, {6, 1, 8}, {7, 1, 16}, {7, 3, 16},
    };
    for (const Case& c : cases) {
        const Pixels px = tile(static_cast<std::uint32_t>(c.mode * 10 + c.kind), c.kind);
        const Block block = encode_block_in_mode(px, c.mode);
        EXPECT_EQ(mode_of(block), c.mode);
        const Pixels ours = decode_block(block);
        EXPECT_LE(max_difference(ours, px), c.tolerance) << "mode " << c.mode << " kind " << c.kind;
        const auto theirs = gl_decode(std::vector<std::uint8_t>(block.begin(), block.end()), 4, 4);
        ASSERT_EQ(theirs.size(), 64u);
        EXPECT_TRUE(std::equal(ours.begin(), ours.end(), theirs.begin())) << "mode " << c.mode;
    }
}

TEST(Bc7Encode, FlatAndTwoColourBlocksAreExactOrNearly) {
    Pixels flat;
    for (int i = 0; i < 16; ++i) {
        flat[4 * i] = 12, flat[4 * i + 1] = 200, flat[4 * i + 2] = 99, flat[4 * i + 3] = 255;
    }
    EXPECT_LE(max_difference(decode_block(encode_block(flat)), flat), 1);

    // A hard edge between two flat colours needs two subsets.
    Pixels edge;
    for (int i = 0; i < 16; ++i) {
        const bool left = i % 4 < 2;
        edge[4 * i] = left ? 255 : 0, edge[4 * i + 1] = left ? 0 : 0, edge[4 * i + 2] = left ? 0 : 255;
        edge[4 * i + 3] = 255;
    }
    const Block block = encode_block(edge);
    EXPECT_LE(max_difference(decode_block(block), edge), 2);

    // Transparent pixels keep their alpha.
    Pixels cutout = tile(5, 3);
    const Pixels back = decode_block(encode_block(cutout));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[4 * i + 3], cutout[4 * i + 3], 4) << i;
}

// Varied tiles whose encoding is pinned by checksum: a change to the
// encoder that alters any block shows here and must justify itself by PSNR.
std::vector<Pixels> pinned_tiles(int kind) {
    std::mt19937 random(static_cast<std::uint32_t>(100 + kind));
    std::vector<Pixels> tiles;
    for (int n = 0; n < 300; ++n) {
        Pixels px{};
        const int shade[2][4] = {{int(random() % 256), int(random() % 256), int(random() % 256), 255},
                                 {int(random() % 256), int(random() % 256), int(random() % 256), 255}};
        const int noise = 1 + int(random() % 12);
        const int cut = int(random() % 16);
        for (int i = 0; i < 16; ++i) {
            for (int c = 0; c < 4; ++c) {
                int v = 0;
                switch (kind) {
                    case 0: v = shade[0][c] + (shade[1][c] - shade[0][c]) * i / 15; break;  // ramp
                    case 1: v = shade[i % 4 < cut % 4 ? 0 : 1][c]; break;                  // hard edge
                    case 2: v = c == 3 ? (i < cut ? 0 : 255) : shade[0][c]; break;         // cut-out
                    case 3: v = int(random() % 256); break;                                // noise
                    case 5: v = shade[(i + cut) % 3 == 0 ? 0 : 1][c]; break;               // opaque mix
                    default: v = c == 3 ? 20 + 14 * i : shade[0][c] + (i % 4) * 9; break;  // alpha ramp
                }
                if (kind != 5 || c != 3) v += int(random() % (2 * noise + 1)) - noise;
                px[4 * i + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        }
        tiles.push_back(px);
    }
    return tiles;
}

TEST(Bc7Encode, BlocksOfVariedTilesArePinned) {
    const std::uint64_t expected[6] = {6464007298725383131ull, 15266369602214431411ull, 17756175592831771463ull,
                                        13584936467186386801ull, 4031036256824052416ull, 7282677261683368814ull};
    for (int kind = 0; kind < 6; ++kind) {
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (const Pixels& px : pinned_tiles(kind)) {
            for (std::uint8_t byte : encode_block(px)) hash = (hash ^ byte) * 0x100000001b3ull;
        }
        EXPECT_EQ(hash, expected[kind]) << "kind " << kind;
    }
}

// The same tiles decoded by the driver: the encoder's choices among modes
// and partitions may change, but never at a loss of quality.
TEST(Bc7Encode, VariedTilesKeepTheirPsnr) {
    const double floor_db[6] = {38.14, 39.53, 38.80, 15.54, 33.42, 39.36};
    for (int kind = 0; kind < 6; ++kind) {
        std::vector<std::uint8_t> pixels, blocks;
        for (const Pixels& px : pinned_tiles(kind)) {
            const Block block = encode_block(px);
            pixels.insert(pixels.end(), px.begin(), px.end());
            blocks.insert(blocks.end(), block.begin(), block.end());
        }
        // One tile a block, side by side: compare tile by tile.
        const auto width = static_cast<std::uint32_t>(blocks.size() / 16 * 4);
        const auto decoded = gl_decode(blocks, width, 4);
        std::vector<std::uint8_t> tiles(decoded.size());
        for (std::size_t px = 0; px < decoded.size() / 4; ++px) {
            const std::size_t x = px % width, y = px / width;
            std::copy_n(&decoded[px * 4], 4, &tiles[((x / 4) * 16 + y * 4 + x % 4) * 4]);
        }
        const double db = zvk_testing::psnr(pixels, tiles);
        std::printf("kind %d: %.3f dB\n", kind, db);
        EXPECT_GE(db, floor_db[kind]) << "kind " << kind;
    }
}

}  // namespace
}  // namespace zvk_assets::bc7
