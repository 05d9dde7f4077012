/*
 * Most tests build a bank in memory with write_fsh, parse it, and compare the decoded levels or
 * the error with exact values. Others call read_blocks and decode_pixels on hand-made bytes, to
 * reach bounds and limits without a whole bank. A parsed Fsh only borrows its input, so a bank
 * that is parsed successfully keeps its bytes in a named local for as long as the result is used.
 * Temporaries are passed only where the error or a returned vector is looked at.
 */
#include "zvk_formats/fsh.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fsh_writer.hpp"
#include "zvk_formats/budget.hpp"

namespace {

namespace fsh = zvk_formats::fsh;
using zvk_formats::util::Error;
using zvk_testing::fsh_pack4;
using zvk_testing::fsh_palette24;
using zvk_testing::fsh_palette32;
using zvk_testing::fsh_pixels;
using zvk_testing::FshBlock;
using zvk_testing::FshImage;
using zvk_testing::write_fsh;
using Bytes = std::vector<std::uint8_t>;
using Rgba = fsh::Rgba;

// All four channels of an entry differ, so a swapped channel order shows. No alpha is 255, so a
// 24-bit palette, which has no alpha and decodes to 255, gives a different result from a 32-bit
// one.
const std::vector<Rgba> kPalette{{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {1, 2, 3, 4}};

Bytes flatten(const std::vector<Rgba>& pixels) {
    Bytes out;
    for (const Rgba& p : pixels) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(Fsh, HeaderErrors) {
    // The arguments of Error::truncated are the offset of the failed read and the bytes it needed:
    // here 4 bytes at 0, with only 3 present.
    EXPECT_EQ(fsh::Fsh::parse(Bytes{'S', 'H', 'P'}).error(), Error::truncated(0, 4));
    auto magic = fsh::Fsh::parse(Bytes{83, 72, 80, 65, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(magic.error().text(), "unsupported magic [83, 72, 80, 65]");
    // The seven bytes end inside the word at 4, yet the expected error is for the image count at
    // 8: the word at 4 gets no bounds test of its own.
    EXPECT_EQ(fsh::Fsh::parse(Bytes{'S', 'H', 'P', 'I', 0, 0, 0}).error(), Error::truncated(8, 4));
    EXPECT_EQ(fsh::Fsh::parse(Bytes{'S', 'H', 'P', 'X', 0, 0, 0, 0, 0, 0, 0, 0}).error(), Error::truncated(12, 4));
    // One image whose directory entry is cut short.
    Bytes cut{'S', 'H', 'P', 'S', 0, 0, 0, 0, 1, 0, 0, 0, 'G', 'I', 'M', 'X', 'a', 'b', 'c', 'd', 0, 0};
    // A directory entry is a 4-byte name and a 4-byte offset. The entry starts at 16, so 22 bytes
    // hold the name and half of the offset at 20; cutting to 18 bytes makes the name itself the
    // first short read.
    EXPECT_EQ(fsh::Fsh::parse(cut).error(), Error::truncated(20, 4));
    cut.resize(18);
    EXPECT_EQ(fsh::Fsh::parse(cut).error(), Error::truncated(16, 4));
}

TEST(Fsh, EmptyBankAndNames) {
    const Bytes empty = write_fsh({}, "SHPX", "ABCD");
    auto bank = fsh::Fsh::parse(empty);
    ASSERT_TRUE(bank);
    EXPECT_TRUE(bank->images.empty());
    EXPECT_EQ(bank->magic, "SHPX");
    EXPECT_EQ(bank->directory_id, "ABCD");

    const FshBlock px = fsh_pixels(fsh::kDirect32, 1, 1, {{1, 2, 3, 4}});
    // Names fill four bytes. Zeros and spaces at the end are dropped while those inside stay, so
    // "A B " becomes "A B". The explicit length 4 is needed because a plain literal would end at
    // its first zero.
    const Bytes named = write_fsh({{std::string("AB\0\0", 4), {px}},
                                   {"A B ", {px}},
                                   {std::string("A\0B\0", 4), {px}}});
    auto b = fsh::Fsh::parse(named);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->images.size(), 3u);
    EXPECT_EQ(b->images[0].name, "AB");
    EXPECT_EQ(b->images[1].name, "A B");
    EXPECT_EQ(b->images[2].name, std::string("A\0B", 3));
}

TEST(Fsh, EveryPixelKindAndPaletteKindDecodesExactly) {
    // 3 x 2 pixels of indices 0..3, so that odd widths and both nibbles count.
    const std::vector<std::uint8_t> idx{0, 1, 2, 3, 2, 1};
    std::vector<Rgba> want;
    for (std::uint8_t i : idx) want.push_back(kPalette[i]);
    std::vector<Rgba> want_rgb = want;
    // 24-bit entries store no alpha, so the same pixels are expected fully opaque.
    for (Rgba& p : want_rgb) p[3] = 255;

    struct Case {
        const char* label;
        FshBlock pixels;
        std::optional<FshBlock> palette;
        std::vector<Rgba> expected;
    };
    // Direct pixels are stored blue first: entry 0, {10, 20, 30, 40}, is written as 30, 20, 10,
    // 40.
    Bytes bgra;
    for (std::uint8_t i : idx) bgra.insert(bgra.end(), {kPalette[i][2], kPalette[i][1], kPalette[i][0], kPalette[i][3]});
    // fsh_pack4 is given no width, so rows of three are not padded: the six indices fill three
    // bytes, and the second byte holds the last pixel of row 0 and the first of row 1.
    const std::vector<Case> cases{
        {"4-bit, 24-bit palette", fsh_pixels(fsh::kIndexed4, 3, 2, {fsh_pack4(idx)}), fsh_palette24(kPalette), want_rgb},
        {"4-bit, 32-bit palette", fsh_pixels(fsh::kIndexed4, 3, 2, {fsh_pack4(idx)}), fsh_palette32(kPalette), want},
        {"8-bit, 24-bit palette", fsh_pixels(fsh::kIndexed8, 3, 2, {idx}), fsh_palette24(kPalette), want_rgb},
        {"8-bit, 32-bit palette", fsh_pixels(fsh::kIndexed8, 3, 2, {idx}), fsh_palette32(kPalette), want},
        {"32-bit", fsh_pixels(fsh::kDirect32, 3, 2, {bgra}), std::nullopt, want},
    };
    for (const Case& c : cases) {
        FshImage image{"img", {c.pixels}};
        if (c.palette) image.blocks.push_back(*c.palette);
        const Bytes data = write_fsh({image});
        auto bank = fsh::Fsh::parse(data);
        ASSERT_TRUE(bank) << c.label << ": " << bank.error().text();
        auto level = bank->decode_rgba(0, 0);
        ASSERT_TRUE(level) << c.label;
        EXPECT_EQ(level->width, 3u);
        EXPECT_EQ(level->height, 2u);
        EXPECT_EQ(level->rgba, flatten(c.expected)) << c.label;
        // Also expected for the 32-bit case, which has no second block at all.
        EXPECT_TRUE(bank->images[0].fits) << c.label;
    }
}

TEST(Fsh, IndicesPastThePaletteAreMagenta) {
    // With 16 entries, index 15 is the last valid one and 200 lies past the end.
    std::vector<Rgba> sixteen(16, Rgba{1, 1, 1, 1});
    const Bytes eight = write_fsh({{"e", {fsh_pixels(fsh::kIndexed8, 2, 1, {{15, 200}}), fsh_palette32(sixteen)}}});
    auto bank = fsh::Fsh::parse(eight);
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->decode_rgba(0, 0)->rgba, (Bytes{1, 1, 1, 1, 255, 0, 255, 255}));

    // A 4-bit index can also miss when the palette has fewer than 16 entries: of four, index 3 is
    // the last and 4 is already magenta.
    const Bytes four = write_fsh({{"f", {fsh_pixels(fsh::kIndexed4, 2, 1, {fsh_pack4({3, 4})}), fsh_palette24(kPalette)}}});
    auto small = fsh::Fsh::parse(four);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->decode_rgba(0, 0)->rgba, (Bytes{1, 2, 3, 255, 255, 0, 255, 255}));

    // An empty palette is still a palette: every pixel is magenta.
    EXPECT_EQ(fsh::decode_pixels(Bytes{7}, 0, fsh::kIndexed8, 1, 1, {}).value(), (Bytes{255, 0, 255, 255}));
}

TEST(Fsh, LastPaletteOfTheChainWins) {
    const std::vector<Rgba> other{{9, 9, 9, 9}};
    const Bytes data =
        write_fsh({{"p", {fsh_pixels(fsh::kIndexed8, 1, 1, {{0}}), fsh_palette24(kPalette), fsh_palette32(other)}}});
    auto bank = fsh::Fsh::parse(data);
    ASSERT_TRUE(bank);
    // Both palettes stay in the block list; only the decoded palette is replaced. Index 0
    // therefore gives 9, 9, 9, 9 and not the first palette's 10, 20, 30, 255.
    EXPECT_EQ(bank->images[0].blocks.size(), 3u);
    EXPECT_EQ(bank->decode_rgba(0, 0)->rgba, (Bytes{9, 9, 9, 9}));
}

TEST(Fsh, PixelDecodingDetails) {
    // 3 x 1 at 4 bits reads two bytes; the third pixel is the low nibble of the second.
    const std::vector<Rgba> pal{{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
    // The low nibble comes first: 0x21 gives indices 1 and 2, and 0xF3 gives 3. The spare high
    // nibble F is ignored and does not become a magenta pixel.
    auto three = fsh::decode_pixels(Bytes{0x21, 0xF3}, 0, fsh::kIndexed4, 3, 1, pal);
    ASSERT_TRUE(three);
    EXPECT_EQ(*three, (Bytes{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
    // An odd pixel count rounds up to whole bytes, so three pixels need two.
    EXPECT_EQ(fsh::decode_pixels(Bytes{0x21}, 0, fsh::kIndexed4, 3, 1, pal).error(), Error::truncated(0, 2));
    // Unknown kinds read as 4-bit.
    EXPECT_EQ(fsh::decode_pixels(Bytes{0x21}, 0, 0x55, 2, 1, pal).value(), (Bytes{1, 1, 1, 1, 2, 2, 2, 2}));

    EXPECT_EQ(fsh::decode_pixels(Bytes{10, 20, 30, 40}, 0, fsh::kDirect32, 1, 1, {}).value(), (Bytes{30, 20, 10, 40}));
    // The bounds test counts from the offset: five bytes leave only three after offset 2, one
    // short of a pixel.
    EXPECT_EQ(fsh::decode_pixels(Bytes{1, 2, 3, 4, 5}, 2, fsh::kDirect32, 1, 1, {}).error(), Error::truncated(2, 4));
    EXPECT_EQ(fsh::decode_pixels(Bytes{1, 2}, 1, fsh::kIndexed8, 2, 1, pal).error(), Error::truncated(1, 2));
    // A huge claimed size fails on the bounds test before any allocation.
    EXPECT_EQ(fsh::decode_pixels(Bytes{1}, 0, fsh::kDirect32, 65535, 65535, {}).error(),
              Error::truncated(0, std::size_t{4} * 65535 * 65535));
}

TEST(Fsh, ImageErrors) {
    // Parsing refuses a kind it does not know, although decode_pixels, called directly, reads such
    // a kind as 4-bit indices.
    const Bytes bad_kind = write_fsh({{"odd", {FshBlock{0x60, 1, 1, {}, {}}}}});
    EXPECT_EQ(fsh::Fsh::parse(bad_kind).error().text(), "odd: unsupported image type 0x60");
    const Bytes no_palette = write_fsh({{"np", {fsh_pixels(fsh::kIndexed8, 1, 1, {{0}})}}});
    EXPECT_EQ(fsh::Fsh::parse(no_palette).error().text(), "np: indexed image without palette");

    // A palette block claiming more entries than the file holds.
    FshBlock pal = fsh_palette24(kPalette);
    // Only the width in the header changes; the block still stores four entries of 3 bytes. These
    // 12 bytes end the file, which gives the offset below, and 100 claimed entries need 300 bytes.
    pal.width = 100;
    const Bytes short_pal = write_fsh({{"sp", {fsh_pixels(fsh::kIndexed8, 1, 1, {{0}}), pal}}});
    const std::size_t entries_at = short_pal.size() - 12;
    EXPECT_EQ(fsh::Fsh::parse(short_pal).error(), Error::truncated(entries_at, 300));
}

TEST(Fsh, ChainHeadersAreReadFieldByField) {
    // The header starts at 32 with one 4-byte word, followed by 2-byte fields. Each error names
    // the first field that is cut: 37 bytes leave one byte of the field at 36, and 47 leave one
    // byte of the last field at 46.
    Bytes data(64, 0);
    data[32] = fsh::kDirect32;
    struct Case {
        std::size_t size;
        Error error;
    };
    const Case cases[] = {
        {34, Error::truncated(32, 4)}, {37, Error::truncated(36, 2)}, {39, Error::truncated(38, 2)},
        {41, Error::truncated(40, 2)}, {47, Error::truncated(46, 2)},
    };
    for (const Case& c : cases) {
        const Bytes cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(c.size));
        EXPECT_EQ(fsh::read_blocks(cut, 32).error(), c.error) << c.size;
    }
    EXPECT_EQ(fsh::read_blocks(data, 100).error(), Error::truncated(100, 4));
}

TEST(Fsh, ChainStopsAfterItsLimit) {
    // 5,000 headers, each pointing 16 bytes on.
    Bytes data(16 * 5000, 0);
    // The chain is longer than kMaxChain, so the limit ends it and not the data. Reaching the
    // limit is a success that keeps the first 4,097 headers, the last of them at 16 * 4096.
    for (std::size_t k = 0; k < 5000; ++k) {
        data[16 * k] = 0x70;
        data[16 * k + 1] = 16;
    }
    auto chain = fsh::read_blocks(data, 0);
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->size(), fsh::kMaxChain);
    EXPECT_EQ(chain->size(), 4097u);
    EXPECT_EQ(chain->back().offset, 16u * 4096);
}

TEST(Fsh, EntriesSharingOneChainStayWithinTheBudget) {
    // Images without blocks of their own point at the chain of the last one.
    const auto sharing = [](std::size_t entries, std::size_t palettes) {
        FshImage last{"last", {fsh_pixels(fsh::kIndexed8, 1, 1, {{0}})}};
        for (std::size_t k = 0; k < palettes; ++k) {
            // The red value is the palette's number, so it shows which one was used: with two
            // palettes the last has red 1. It wraps in the large case, which does not matter
            // because that bank is refused.
            last.blocks.push_back(fsh_palette32({{static_cast<std::uint8_t>(k), 0, 0, 255}}));
        }
        std::vector<FshImage> images(entries - 1, FshImage{"same", {}});
        images.push_back(last);
        return write_fsh(images);
    };
    const Bytes few = sharing(3, 2);
    auto bank = fsh::Fsh::parse(few);
    ASSERT_TRUE(bank) << bank.error().text();
    ASSERT_EQ(bank->images.size(), 3u);
    for (const fsh::Image& image : bank->images) {
        EXPECT_EQ(image.blocks, bank->images[2].blocks);
        EXPECT_EQ(image.palette, (std::vector<Rgba>{{1, 0, 0, 255}}));
    }

    // 2,000 entries over one chain of 4,097 blocks would copy 8 million
    // headers and decode as many palettes.
    const Bytes many = sharing(2000, fsh::kMaxChain - 1);
    // With kMaxChain - 1 palettes and the pixel block, the shared chain is exactly as long as the
    // reader will follow, the worst case per entry.
    auto refused = fsh::Fsh::parse(many);
    ASSERT_FALSE(refused);
    // The limit depends on the size of the file, so it is computed by the same Budget function and
    // not written as a number.
    const std::uint64_t limit = zvk_formats::util::Budget::for_size(many.size()).limit;
    EXPECT_EQ(refused.error().text(), "block chains expand past " + std::to_string(limit) + " bytes");
}

TEST(Fsh, MipLevelsOfA64By16Texture) {
    std::vector<std::vector<std::uint8_t>> levels;
    for (unsigned i = 0; i <= 6; ++i) {
        // The product is 0 once a side shifts to nothing: level 5 is 2 * 0. Such levels still
        // store one byte here.
        const std::size_t n = std::max<std::size_t>(1, (64u >> i) * (16u >> i));
        levels.push_back(std::vector<std::uint8_t>(n, static_cast<std::uint8_t>(i)));
    }
    std::vector<Rgba> pal;
    // Entry i is the grey i and level i is filled with index i, so the first decoded byte tells
    // which level's bytes were read.
    for (std::uint8_t i = 0; i < 8; ++i) pal.push_back({i, i, i, 255});
    FshBlock pixels = fsh_pixels(fsh::kIndexed8, 64, 16, levels);
    const Bytes data = write_fsh({{"mip", {pixels, fsh_palette32(pal)}}});
    auto bank = fsh::Fsh::parse(data);
    ASSERT_TRUE(bank);
    const fsh::Image& img = bank->images[0];
    // Level 4 has 4 x 1 pixels but counts as 16 stored bytes. Levels 5 and 6 count as 0 because
    // their height, 16 >> 5 and 16 >> 6, is 0 before it is raised to 1.
    EXPECT_EQ(img.level_sizes, (std::vector<std::uint64_t>{1024, 256, 64, 16, 16, 0, 0}));
    // The writer stored one byte for levels 5 and 6; the reader counts them as 0.
    EXPECT_FALSE(img.fits);

    struct Case {
        std::size_t level;
        std::uint32_t width, height;
        std::uint8_t first;
    };
    // The sizes before level 5 add up to 1376, and level 5 adds 0, so levels 5 and 6 both start
    // there. Level 6 therefore reads the byte stored for level 5 and expects 5, not 6.
    const Case cases[] = {{0, 64, 16, 0}, {2, 16, 4, 2}, {4, 4, 1, 4}, {5, 2, 1, 5}, {6, 1, 1, 5}};
    for (const Case& c : cases) {
        auto level = bank->decode_rgba(0, c.level);
        ASSERT_TRUE(level) << c.level;
        EXPECT_EQ(level->width, c.width) << c.level;
        EXPECT_EQ(level->height, c.height) << c.level;
        EXPECT_EQ(level->rgba.size(), std::size_t{4} * c.width * c.height);
        EXPECT_EQ(level->rgba[0], c.first) << c.level;
    }
}

TEST(Fsh, DecodeRgbaChecksItsArguments) {
    const Bytes data = write_fsh({{"one", {fsh_pixels(fsh::kDirect32, 2, 2, {{}, {}})}}});
    auto bank = fsh::Fsh::parse(data);
    ASSERT_TRUE(bank);
    EXPECT_TRUE(bank->decode_rgba(0, 1));
    EXPECT_EQ(bank->decode_rgba(1, 0).error().text(), "image 1 out of range (1 images)");
    EXPECT_EQ(bank->decode_rgba(0, 2).error().text(), "one: level 2 out of range (2 levels)");

    // Levels that the header promises but the file does not hold.
    Bytes cut = data;
    // Level 1 starts 16 bytes before the end, so dropping 13 leaves 3 of the 4 bytes its single
    // pixel needs. Parsing still succeeds, as the pixel bytes are checked only when a level is
    // decoded.
    cut.resize(cut.size() - 13);
    auto short_bank = fsh::Fsh::parse(cut);
    ASSERT_TRUE(short_bank);
    EXPECT_EQ(short_bank->decode_rgba(0, 1).error(), Error::truncated(data.size() - 16, 4));
}

}  // namespace
