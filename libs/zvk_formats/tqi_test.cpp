/*
 * Checks the movie parser, the picture decoder, its tables and the RGBA conversion on bytes built
 * by a test writer. Expectations are values worked out by hand, the text and bit position of
 * errors, and the planes that the writer's encoder reconstructs. Lossy pictures are compared byte
 * for byte with that reconstruction, and with their source only by signal-to-noise ratio; flat
 * DC-only pictures have to match the source itself. One test also writes its pictures as PNG files
 * when an environment variable asks for it.
 */
#include "zvk_formats/tqi.hpp"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/alloc_counter.hpp"
#include "testing/picture.hpp"
#include "testing/png_writer.hpp"
#include "testing/tqi_writer.hpp"

namespace {

namespace tqi = zvk_formats::tqi;
namespace w = zvk_testing::tqi;
using Bytes = std::vector<std::uint8_t>;

// A 16x16 picture whose six blocks are DC only, with these differentials.
Bytes dc_picture(std::vector<int> diffs, std::uint8_t quantiser = 60, w::PictureOptions options = {}) {
    // The values are for the four luma blocks, then U, then V, each a difference from the block
    // before it in the same plane.
    std::vector<w::BlockCode> blocks;
    for (int d : diffs) blocks.push_back({d, {}, {}, {}});
    return w::picture(16, 16, quantiser, blocks, options);
}

// The luma differences add up in one predictor, so those blocks decode to 1, 3, 6 and 10; U is 5
// and V is 6.
Bytes small_picture() { return dc_picture({1, 2, 3, 4, 5, 6}); }

// Success becomes a word that no expected error uses, so the comparison also fails when broken
// input is accepted.
std::string error_of(const tqi::Result<tqi::FrameAndBits>& r) { return r ? "decoded" : r.error().text(); }
std::string error_of(const tqi::Result<tqi::Movie>& r) { return r ? "parsed" : r.error().text(); }

TEST(TqiMovie, ParsesChunkLists) {
    const Bytes pic = small_picture();
    const auto pic_chunk = w::picture_chunk(pic);
    struct Case {
        const char* what;
        Bytes file;
        std::string error;               // empty: parses
        std::vector<tqi::PictureRange> pictures;
    };
    Bytes trailing = w::write_chunks({w::header_chunk(), pic_chunk});
    const std::size_t first = 8 + w::header_chunk().payload.size() + 8;
    trailing.insert(trailing.end(), {'S', 'C', 'D', 'l', 9, 0, 0});
    // The third field states a chunk size other than the real one; 7 is the largest that cannot
    // hold the chunk's own tag and size.
    Bytes odd = w::write_chunks({w::header_chunk(), w::sound_chunk(), {"pIQT", pic, 7}});
    const std::size_t odd_at = 2 * 8 + w::header_chunk().payload.size() + w::sound_chunk().payload.size();
    // In the last case the second range starts 28 bytes past the end of the first: 20 for the
    // whole sound chunk and 8 for the next picture's tag and size. In the case before it, the
    // chunk of size 3 behind SCEl would be an error if the walk went on.
    const std::vector<Case> cases = {
        {"empty", {}, "not an Ovra SCHl movie", {}},
        {"three bytes", {'S', 'C', 'H'}, "not an Ovra SCHl movie", {}},
        {"other tag", w::write_chunks({{"SCHm", {}, {}}, pic_chunk}), "not an Ovra SCHl movie", {}},
        {"four bytes", {'S', 'C', 'H', 'l'}, "no pictures", {}},
        {"seven bytes", {'S', 'C', 'H', 'l', 8, 0, 0}, "no pictures", {}},
        {"chunks but no picture", w::write_chunks({w::header_chunk(), w::sound_chunk(), w::end_chunk()}),
         "no pictures", {}},
        {"chunk of size 7", odd, fmt::format("chunk of size 7 at {:#x}", odd_at), {}},
        {"first chunk of size 0", w::write_chunks({{"SCHl", {}, 0}}), "chunk of size 0 at 0x0", {}},
        {"chunk past the end", w::write_chunks({w::header_chunk(), {"pIQT", pic, 500}}),
         fmt::format("chunk of size 500 at {:#x}", first - 8), {}},
        {"picture payload under 8 bytes", w::write_chunks({w::header_chunk(), {"pIQT", {16, 0, 16, 0}, {}}}),
         "no pictures", {}},
        {"first picture 100x64", w::movie({w::picture(100, 64, 60, {})}), "picture size 100x64", {}},
        {"first picture 16x0", w::movie({w::picture(16, 0, 60, {})}), "picture size 16x0", {}},
        {"fewer than 8 bytes after a chunk end the walk", trailing, "", {{first, first + pic.size()}}},
        {"SCEl ends the walk", w::write_chunks({w::header_chunk(), pic_chunk, w::end_chunk(), pic_chunk, {"xxxx", {}, 3}}),
         "", {{first, first + pic.size()}}},
        {"sound chunks are stepped over",
         w::write_chunks({w::header_chunk(), pic_chunk, w::sound_chunk(), pic_chunk, w::sound_chunk(), w::end_chunk()}), "",
         {{first, first + pic.size()}, {first + pic.size() + 20 + 8, first + 2 * pic.size() + 28}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto borrowed = tqi::Movie::parse(c.file);
        const auto kept = tqi::Movie::parse(std::make_shared<const Bytes>(c.file), 0, c.file.size());
        if (!c.error.empty()) {
            EXPECT_EQ(error_of(borrowed), c.error);
            EXPECT_EQ(error_of(kept), c.error);
            continue;
        }
        ASSERT_TRUE(borrowed) << borrowed.error().text();
        ASSERT_TRUE(kept) << kept.error().text();
        EXPECT_EQ(borrowed->pictures, c.pictures);
        EXPECT_EQ(kept->pictures, c.pictures);
        EXPECT_EQ(borrowed->width, 16);
        EXPECT_EQ(kept->height, 16);
    }
}

TEST(TqiMovie, KeptBufferOutlivesTheCaller) {
    const Bytes pic = small_picture();
    Bytes file = {0xEE, 0xEE};  // the file starts inside the buffer
    const Bytes m = w::movie({pic, dc_picture({0, 0, 0, 0, 0, 0})});
    file.insert(file.end(), m.begin(), m.end());
    auto buffer = std::make_shared<const Bytes>(file);
    auto movie = tqi::Movie::parse(buffer, 2, file.size());
    buffer.reset();
    ASSERT_TRUE(movie) << movie.error().text();
    ASSERT_EQ(movie->pictures.size(), 2u);
    const tqi::Movie copy = *movie;
    // Replaces the first movie with a failed parse, which leaves the copy as the last owner of the
    // buffer.
    movie = tqi::Movie::parse(Bytes{});
    const auto first = copy.frame_and_bits(0);
    const auto direct = tqi::decode(pic);
    ASSERT_TRUE(first && direct);
    EXPECT_EQ(first->first.y, direct->first.y);
    EXPECT_EQ(first->second, direct->second);
    EXPECT_EQ(error_of(copy.frame_and_bits(2)), "no frame 2");
    EXPECT_EQ(error_of(tqi::Movie::parse(nullptr, 0, 0)), "not an Ovra SCHl movie");
}

TEST(TqiDecode, WorkedByHand) {
    // DC only: luma +5 (all four blocks share the predictor), U +128, V -3.
    const auto dc = tqi::decode(dc_picture({5, 0, 0, 0, 128, -3}));
    ASSERT_TRUE(dc) << dc.error().text();
    // A block is its DC code, the value bits and a 2-bit end of block: 3 + 3 + 2 for +5, 3 + 0 + 2
    // for each of the three zeros, 8 + 8 + 2 for 128 and 2 + 2 + 2 for -3.
    EXPECT_EQ(dc->second, 8u + 3 * 5 + 18 + 6);
    EXPECT_EQ(dc->first.y, Bytes(256, 5));
    EXPECT_EQ(dc->first.u, Bytes(64, 128));
    EXPECT_EQ(dc->first.v, Bytes(64, 0));  // -3 clamps

    // One coefficient at scan position 1 (horizontal frequency 1): quantiser
    // 100 gives Q = 75 there, so the coefficient is (1 x 75) >> 3 = 9 over a
    // DC of 16 x 8; each row is 16 + 9/2 x sqrt(1/8) x cos((2x + 1) pi / 16).
    std::vector<w::BlockCode> blocks(6);
    blocks[0] = {16, {{0, 1}}, {}, {}};
    const auto ac = tqi::decode(w::picture(16, 16, 100, blocks));
    ASSERT_TRUE(ac) << ac.error().text();
    // The swing is 9/2 x sqrt(1/8) = 1.59, so the row runs from 17.56, rounded to 18, down to
    // 14.44, rounded to 14.
    const Bytes row = {18, 17, 17, 16, 16, 15, 15, 14};
    for (int y = 0; y < 8; ++y) EXPECT_EQ(Bytes(ac->first.y.begin() + y * 16, ac->first.y.begin() + y * 16 + 8), row);
    // Blocks 1 to 3 keep the luma predictor of 16.
    EXPECT_EQ(ac->first.y[8], 16);
    EXPECT_EQ(ac->first.y[15 * 16 + 15], 16);
}

// The bit in an error is where the bad code starts, except for a coefficient past the block, where
// it is the position after its code.
TEST(TqiDecode, RefusesBrokenPictures) {
    struct Case {
        const char* what;
        Bytes picture;
        std::string error;
    };
    std::vector<w::BlockCode> run63(6);
    // Run 63 from the DC lands on position 64. Bit 23 is 3 of DC, 6 of escape, 6 of run and 8 of
    // level.
    run63[0].coefs = {{63, 5, w::Form::Escape8}};
    std::vector<w::BlockCode> past(6);
    past[1].coefs = {{40, 1, w::Form::Escape8}, {23, -3}};  // 41 + 24 = 65
    std::vector<w::BlockCode> bad_dc(6), bad_chroma_dc(6), bad_ac(6);
    // The longest luma code is six 1 bits and a 0, the longest chroma code seven and a 0, so these
    // ones match nothing.
    bad_dc[0].raw_dc = "1111111";
    bad_chroma_dc[4].raw_dc = "11111111";
    // Index 15, the highest that is no code, met after two blocks of 5 bits and a 3-bit DC code.
    bad_ac[2].raw_end = "0000000000001111";
    // 33 bits: the last end of block's 1 is the last bit of the first word.
    std::vector<w::BlockCode> cut(6);
    cut[0].coefs = {{0, 2}};
    w::BitWriter probe;
    for (std::size_t i = 0; i < cut.size(); ++i) w::write_block(probe, cut[i], i >= 4);
    // Block 0 takes 3 + 5 + 2 = 10 bits, the other luma blocks 5 each and the chroma blocks 4
    // each.
    ASSERT_EQ(probe.bits(), 33u);
    // With the second word gone, the last end of block takes its 0 from past the end and is still
    // recognised, so only the position check refuses the picture. Two bytes make no whole word and
    // read as zeros: a 2-bit DC code, 1 value bit, then no AC code at bit 3.
    const std::vector<Case> cases = {
        {"seven bytes", Bytes(7, 0), "picture header cut short"},
        {"header alone", {16, 0, 16, 0, 60, 0, 0, 0}, "bad AC code at bit 3"},
        {"header and two bytes", {16, 0, 16, 0, 60, 0, 0, 0, 0xFF, 0xFF}, "bad AC code at bit 3"},
        {"width 100", w::picture(100, 64, 60, {}), "picture size 100x64"},
        {"height 0", w::picture(16, 0, 60, {}), "picture size 16x0"},
        {"bad luma DC code", w::picture(16, 16, 60, bad_dc), "bad DC size code at bit 0"},
        {"bad chroma DC code", w::picture(16, 16, 60, bad_chroma_dc), "bad DC size code at bit 20"},
        {"bad AC code", w::picture(16, 16, 60, bad_ac), "bad AC code at bit 13"},
        {"escape run 63", w::picture(16, 16, 60, run63), "coefficient past the block at bit 23"},
        {"runs adding past 63", w::picture(16, 16, 60, past), "coefficient past the block at bit 48"},
        {"last block cut", w::picture(16, 16, 60, cut, {1, 0}), "picture cut short"},
        {"last block cut, stray bytes after", w::picture(16, 16, 60, cut, {1, 3}), "picture cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(error_of(tqi::decode(c.picture)), c.error);
    }
    EXPECT_TRUE(tqi::decode(w::picture(16, 16, 60, cut)));
}

TEST(TqiDecode, QuantiserMatrixAroundZeroScale) {
    struct Case {
        std::uint8_t quantiser;
        std::int32_t first, second, last;
    };
    // (scale x W + 8) >> 4 with scale 1075 - 10q, shifted arithmetically.
    const Case cases[] = {{0, 538, 1075, 5577}, {107, 3, 5, 26}, {108, -2, -5, -26}, {255, -737, -1475, -7652}};
    // The scale is 5 at 107 and -5 at 108. The shift rounds down on both sides of zero: (-5 x 16 +
    // 8) >> 4 is -72 >> 4 = -5, not -4.
    for (const Case& c : cases) {
        const auto q = tqi::quant_matrix(c.quantiser);
        EXPECT_EQ(q[0], c.first) << int{c.quantiser};
        EXPECT_EQ(q[1], c.second) << int{c.quantiser};
        EXPECT_EQ(q[63], c.last) << int{c.quantiser};
    }
    // Negative entries apply unchanged: the decoder agrees with the encoder's
    // own reconstruction on both sides of zero.
    const auto source = w::test_planes(32, 32, 3);
    for (std::uint8_t quantiser : {107, 108, 130}) {
        const auto e = w::encode(source, {quantiser, false, {}});
        const auto d = tqi::decode(e.bytes);
        ASSERT_TRUE(d) << d.error().text();
        EXPECT_EQ(d->first.y, e.reconstruction.y) << int{quantiser};
        EXPECT_EQ(d->first.u, e.reconstruction.u) << int{quantiser};
    }
}

TEST(TqiDecode, TrailingBytesAreNeverRead) {
    const auto e = w::encode(w::test_planes(48, 32), {});
    const auto base = tqi::decode(e.bytes);
    ASSERT_TRUE(base) << base.error().text();
    // One to three bytes never fill a 32-bit word, so the bit count and the planes have to stay
    // the same.
    for (std::size_t tail = 1; tail <= 3; ++tail) {
        auto options = w::EncodeOptions{};
        options.picture.tail_bytes = tail;
        const auto d = tqi::decode(w::encode(w::test_planes(48, 32), options).bytes);
        ASSERT_TRUE(d) << d.error().text();
        EXPECT_EQ(d->second, base->second);
        EXPECT_EQ(d->first.y, base->first.y);
        EXPECT_EQ(d->first.v, base->first.v);
    }
}

// Writes to the working directory. A failed open returns from this helper only; the calling test
// goes on, marked as failed.
void write_golden(const std::string& name, const tqi::Frame& frame) {
    zvk_testing::PngPicture png;
    png.width = static_cast<std::uint32_t>(frame.width);
    png.height = static_cast<std::uint32_t>(frame.height);
    for (std::uint8_t b : frame.to_rgba()) png.samples.push_back(b);
    const Bytes file = zvk_testing::write_png(png);
    const auto path = std::filesystem::current_path() / name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    std::printf("wrote %s\n", path.c_str());
}

// Equality with the encoder's reconstruction checks the arithmetic to the byte; the ratio against
// the source catches the case where both agree on a wrong picture.
TEST(TqiRoundTrip, PictureOfEdgesAndDisc) {
    const auto source = w::test_planes(320, 240);
    const auto e = w::encode(source, {80, false, {}});
    const auto d = tqi::decode(e.bytes);
    ASSERT_TRUE(d) << d.error().text();
    EXPECT_GE(zvk_testing::psnr(d->first.y, source.y), 30.0);
    EXPECT_GE(zvk_testing::psnr(d->first.u, source.u), 30.0);
    EXPECT_EQ(d->first.y, e.reconstruction.y);
    EXPECT_EQ(d->first.u, e.reconstruction.u);
    EXPECT_EQ(d->first.v, e.reconstruction.v);
    if (const char* g = std::getenv("ZVK_GOLDEN"); g && std::string(g) == "write") {
        write_golden("tqi_source.png", {source.y, source.u, source.v, source.width, source.height});
        write_golden("tqi_decoded.png", d->first);
    }
}

// DC values are coded exactly whatever the quantiser, so blocks of a single value lose nothing.
TEST(TqiRoundTrip, FlatBlocksComeBackExactly) {
    const auto source = w::flat_blocks(48, 32);  // three macroblocks by two
    const auto e = w::encode(source, {60, false, {}});
    std::set<int> sizes;
    for (const auto& b : e.blocks) {
        EXPECT_TRUE(b.coefs.empty());
        // The bit length of the difference is its DC size: 5 has size 3. The set keeps the sign,
        // so 5 and -5 count as two entries.
        int size = 0;
        while ((std::abs(b.dc_diff) >> size) != 0) ++size;
        sizes.insert(b.dc_diff < 0 ? -size : size);
    }
    // Sizes end at 8, so zero and one sign give at most nine entries; ten need both signs.
    EXPECT_GE(sizes.size(), 10u) << "differentials of many sizes and both signs";
    const auto d = tqi::decode(e.bytes);
    ASSERT_TRUE(d) << d.error().text();
    EXPECT_EQ(d->first.y, source.y);
    EXPECT_EQ(d->first.u, source.u);
    EXPECT_EQ(d->first.v, source.v);
}

TEST(TqiRoundTrip, EveryEscapeForm) {
    const auto source = w::test_planes(64, 48, 5);
    // Quantiser 106 gives a scale of 15 and AC entries as small as (15 x 16 + 8) >> 4 = 15, so
    // levels can grow past what one byte holds.
    const auto e = w::encode(source, {106, true, {}});
    std::map<std::string, int> forms;
    for (const auto& b : e.blocks)
        for (const auto& c : b.coefs) {
            // One byte carries levels up to 127 either way. Larger ones need 0 or 128 and a second
            // byte, a form that can also carry a small level.
            if (c.form == w::Form::Escape8) ++forms[c.level > 0 ? "8-bit positive" : "8-bit negative"];
            if (c.form == w::Form::EscapeLong && c.level >= 128) ++forms["extension 0"];
            if (c.form == w::Form::EscapeLong && c.level <= -128) ++forms["extension 128"];
            if (c.form == w::Form::EscapeLong && std::abs(c.level) < 128) ++forms["extension, small level"];
        }
    EXPECT_EQ(forms.size(), 5u) << testing::PrintToString(forms);
    const auto d = tqi::decode(e.bytes);
    ASSERT_TRUE(d) << d.error().text();
    EXPECT_EQ(d->first.y, e.reconstruction.y);
    EXPECT_EQ(d->first.u, e.reconstruction.u);
    EXPECT_EQ(d->first.v, e.reconstruction.v);

    // The longest run the 6-bit field allows inside a block: the last
    // coefficient alone, after 62 zeros.
    std::vector<w::BlockCode> blocks(6);
    blocks[3].coefs = {{62, -200, w::Form::EscapeLong}};
    blocks[5].coefs = {{62, 1, w::Form::Escape8}};
    const auto last = tqi::decode(w::picture(16, 16, 100, blocks));
    ASSERT_TRUE(last) << last.error().text();
}

TEST(TqiRgba, ConvertsStudioRange) {
    struct Case {
        std::uint8_t y, u, v;
        std::array<std::uint8_t, 4> rgba;
    };
    const Case cases[] = {
        {16, 128, 128, {0, 0, 0, 255}},
        {235, 128, 128, {255, 255, 255, 255}},
        {128, 128, 200, {245, 72, 130, 255}},
        {0, 255, 0, {0, 36, 238, 255}},
    };
    // The third case by hand: luma is 112 x 1.1643835 = 130.4, red adds 72 x 1.5960267 = 114.9 to
    // make 245, and green loses 58.5 to leave 72. In the last case red falls below 0 and is
    // clamped.
    for (const Case& c : cases) {
        // Two pixels a row are too few for the four-pixel vector step, so this runs the scalar
        // loop; the 4x4 frame below runs the vector one where SSE2 is present.
        const tqi::Frame f{Bytes(4, c.y), Bytes(1, c.u), Bytes(1, c.v), 2, 2};
        const auto rgba = f.to_rgba();
        ASSERT_EQ(rgba.size(), 16u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((std::array<std::uint8_t, 4>{rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]}),
                      c.rgba)
                << int{c.y} << " " << int{c.u} << " " << int{c.v};
    }
    // Each chroma sample serves its 2x2 pixels: a 4x4 frame of four samples.
    const tqi::Frame f{Bytes(16, 128), {128, 255, 0, 128}, {128, 128, 128, 255}, 4, 4};
    const auto rgba = f.to_rgba();
    auto px = [&](int x, int y) { return std::vector<std::uint8_t>(rgba.begin() + (y * 4 + x) * 4, rgba.begin() + (y * 4 + x) * 4 + 4); };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(px(x, y), px(x / 2 * 2, y / 2 * 2)) << x << "," << y;
    // A conversion that used one chroma sample everywhere would pass the loop above, but not
    // these.
    EXPECT_NE(px(0, 0), px(2, 0));
    EXPECT_NE(px(0, 0), px(0, 2));
    EXPECT_NE(px(2, 0), px(2, 2));

    // Odd sides index one chroma column and row further than their planes
    // hold; such a hand-made frame converts to opaque white, never past them.
    const tqi::Frame odd{Bytes(9, 16), Bytes(1, 128), Bytes(1, 128), 3, 3};
    // Pixel (2, 2) reads chroma index 1 + 1 = 2, so three samples are needed where each plane
    // holds one.
    EXPECT_EQ(odd.to_rgba(), Bytes(36, 255));
    const tqi::Frame odd_full{Bytes(9, 16), Bytes(4, 128), Bytes(4, 128), 3, 3};
    EXPECT_EQ(odd_full.to_rgba()[4 * 8], 0);
}

TEST(TqiDecode, HugeHeaderOverFewBytesTakesLittleMemory) {
    if (!zvk_testing::counts_allocations()) GTEST_SKIP() << "allocations are not counted in this build";
    // 0xFFF0 is 65520, the largest multiple of 16 in 16 bits; whole planes of that size would take
    // about 6.4 billion bytes.
    Bytes picture = {0xF0, 0xFF, 0xF0, 0xFF, 60, 0, 0, 0};
    picture.resize(40, 0);
    zvk_testing::start_counting();
    const auto d = tqi::decode(picture);
    EXPECT_LT(zvk_testing::stop_counting().bytes, std::size_t{4} << 20);
    EXPECT_EQ(error_of(d), "bad AC code at bit 3");
    // A huge picture whose first rows decode still grows a row at a time.
    std::vector<w::BlockCode> row(6 * 4095 * 2);
    picture = w::picture(65520, 65520, 60, row);
    zvk_testing::start_counting();
    const auto two_rows = tqi::decode(picture);
    EXPECT_LT(zvk_testing::stop_counting().bytes, std::size_t{16} << 20);
    // A macroblock of empty blocks is 4 x 5 + 2 x 4 = 28 bits; the third row then begins on zeros
    // and fails 3 bits in.
    EXPECT_EQ(error_of(two_rows), fmt::format("bad AC code at bit {}", 2 * 4095 * 28 + 3));
}

TEST(TqiTables, CodesArePrefixFreeAndComplete) {
    std::vector<std::string> codes = {"10", "000001"};
    std::set<std::pair<int, int>> pairs;
    for (const auto& c : tqi::run_level_codes()) {
        codes.emplace_back(c.bits);
        EXPECT_TRUE(pairs.insert({c.run, c.level}).second) << c.bits;
        EXPECT_LE(c.run, 31);
        EXPECT_GE(c.level, 1);
        EXPECT_LE(c.level, 40);
        EXPECT_GE(codes.back().size(), 2u);
        EXPECT_LE(codes.back().size(), 16u);
    }
    EXPECT_EQ(pairs.size(), 111u);
    for (std::size_t i = 0; i < codes.size(); ++i)
        for (std::size_t j = 0; j < codes.size(); ++j)
            if (i != j) {
                // rfind from position 0 matches only at the start, so 0 means that codes[j] begins
                // with codes[i]. With such a pair the lookup table would depend on the order it is
                // filled in.
                EXPECT_NE(codes[j].rfind(codes[i], 0), 0u) << codes[i] << " is a prefix of " << codes[j];
            }

    // Every entry of the lookup table is the code its index starts with;
    // only indices starting with twelve 0 bits are no code at all.
    const auto table = tqi::ac_table();
    ASSERT_EQ(table.size(), 65536u);
    std::size_t invalid = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].kind == tqi::Ac::Invalid) {
            ++invalid;
            EXPECT_LT(i, 16u);
        }
    }
    // Sixteen entries, each below 16, are exactly the indices 0 to 15.
    EXPECT_EQ(invalid, 16u);
    // The first index of one code, the last of another and the single index of a 16-bit code test
    // the edges of the filled ranges.
    EXPECT_EQ(table[0b1000'0000'0000'0000].kind, tqi::Ac::EndOfBlock);
    EXPECT_EQ(table[0b0000'0111'1111'1111].kind, tqi::Ac::Escape);
    const tqi::Ac last = table[0b0000'0000'0001'1011];
    EXPECT_EQ(last.kind, tqi::Ac::RunLevel);
    EXPECT_EQ(last.run, 31);
    EXPECT_EQ(last.level, 1);
    EXPECT_EQ(last.length, 16);

    const auto z = tqi::zigzag();
    EXPECT_EQ(Bytes(z.begin(), z.begin() + 10), (Bytes{0, 1, 8, 16, 9, 2, 3, 10, 17, 24}));
    EXPECT_EQ(z[62], 62);
    EXPECT_EQ(z[63], 63);
    EXPECT_EQ(std::set<std::uint8_t>(z.begin(), z.end()).size(), 64u);
    const auto& b = tqi::basis();
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 8; ++j) {
            // Rows of length 1 at right angles to each other make the transposed matrix the
            // inverse, so the transform needs no extra scale.
            double dot = 0;
            for (int n = 0; n < 8; ++n) dot += b[k][n] * b[j][n];
            EXPECT_NEAR(dot, k == j ? 1.0 : 0.0, 1e-12);
        }
}

TEST(TqiTables, FirstDecodesOnManyThreadsAgree) {
    const Bytes picture = w::encode(w::test_planes(64, 48), {}).bytes;
    constexpr int kThreads = 8;
    // Each slot starts as an error, so one that was never filled would show. A thread writes only
    // its own slot, and the slots are read after the joins, so no lock is needed.
    std::vector<tqi::Result<tqi::FrameAndBits>> results(kThreads, tl::unexpected(zvk_formats::util::Error{}));
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Each thread counts itself in and spins until all have, so the decodes start close
            // together.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            results[i] = tqi::decode(picture);
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(results[i]) << results[i].error().text();
        EXPECT_EQ(results[i]->first.y, results[0]->first.y);
        EXPECT_EQ(results[i]->first.u, results[0]->first.u);
        EXPECT_EQ(results[i]->first.v, results[0]->first.v);
        EXPECT_EQ(results[i]->second, results[0]->second);
    }
}

}  // namespace
