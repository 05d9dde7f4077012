// The art's PNG decoding: every colour type to 8-bit RGBA, interlacing,
// cut files and sizes refused from the header alone.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "testing/png_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_style/png.hpp"

namespace {

using zvk_testing::PngPicture;

// A picture to encode and the RGBA bytes it must decode to. The height is not stored, as these
// pictures are all one row.
struct Case {
    const char* name;
    PngPicture png;
    std::uint32_t width;
    std::vector<std::uint8_t> rgba;
};

TEST(StylePng, EveryKindOfPictureDecodesToTheRgbaOfItsType) {
    // 16-bit samples keep their high byte and are not rounded: 0x34ff gives 0x34. 2-bit greys are
    // multiplied by 85 to reach 255. The palette has three colours but only two alpha entries, so
    // the third colour is opaque.
    const std::vector<Case> cases = {
        {"grey_alpha16", {2, 1, 4, 16, {0x1234, 0xffff, 0xab80, 0x80ff}}, 2, {0x12, 0x12, 0x12, 0xff, 0xab, 0xab, 0xab, 0x80}},
        {"grey2", {4, 1, 0, 2, {0, 1, 2, 3}}, 4, {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
        {"palette_trns",
         {3, 1, 3, 8, {0, 1, 2}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {0, 128}},
         3,
         {255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255}},
        {"rgb16", {1, 1, 2, 16, {0x1280, 0x34ff, 0x5600}}, 1, {0x12, 0x34, 0x56, 255}},
        {"rgba8", {1, 1, 6, 8, {9, 8, 7, 6}}, 1, {9, 8, 7, 6}},
    };
    zvk_testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = zvk_testing::write_png(c.png);
        // Where pngcheck is installed it confirms that the test's own writer made a valid file, so
        // a failure below points at the decoder.
        if (zvk_testing::have_program("pngcheck")) {
            const auto path = dir.write(std::string(c.name) + ".png", bytes);
            const auto check = zvk_testing::run_command("pngcheck -q " + zvk_testing::shell_quoted(path.string()));
            EXPECT_EQ(check.status, 0) << check.output;
        }
        const auto picture = zvk_style::decode_png(bytes);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, 1u);
        EXPECT_EQ(picture->pixels, c.rgba);
    }
}

// Fills the picture from a fixed seed, so two calls of the same size give the same pixels whether
// interlaced or not.
PngPicture noisy(std::uint32_t width, std::uint32_t height, bool interlaced) {
    PngPicture png{width, height, 6, 8};
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < std::size_t{width} * height * 4; ++i) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte, since the low bits of such a generator repeat after short cycles.
        png.samples.push_back(static_cast<std::uint16_t>(state >> 24));
    }
    png.interlaced = interlaced;
    return png;
}

TEST(StylePng, AnInterlacedPictureDecodesAsItsTwinAndACutOneGivesNothingQuietly) {
    // Neither 13 nor 11 is a multiple of 8, so interlacing has to deal with incomplete blocks at
    // the right and bottom.
    const auto plain = zvk_style::decode_png(zvk_testing::write_png(noisy(13, 11, false)));
    const auto interlaced_bytes = zvk_testing::write_png(noisy(13, 11, true));
    const auto interlaced = zvk_style::decode_png(interlaced_bytes);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(interlaced);
    EXPECT_EQ(plain->pixels, interlaced->pixels);

    // Without this, a file under 100 bytes would make the subtraction below wrap round to a huge
    // length.
    ASSERT_GT(interlaced_bytes.size(), 100u);
    // The last 100 bytes hold the end chunk and the tail of the image data.
    const std::span<const std::uint8_t> cut(interlaced_bytes.data(), interlaced_bytes.size() - 100);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(zvk_style::decode_png(cut));
    EXPECT_FALSE(zvk_style::decode_png(std::vector<std::uint8_t>{'n', 'o', 't'}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// PNG stores its integers with the high byte first.
std::vector<std::uint8_t> big_endian(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

TEST(StylePng, AHugeHeaderIsRefusedBeforeItsPixelsAreAllocated) {
    std::vector<std::uint8_t> header = big_endian(20000);
    for (std::uint8_t b : big_endian(20000)) header.push_back(b);
    // Completes the 13 header bytes after width and height: 8 bits, colour type 6, then the
    // standard compression and filter methods and no interlacing.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    // A little image data, so that only the size can stop the decoder.
    const std::vector<std::uint8_t> data{0x78, 0x9c, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01};
    const auto bytes = zvk_testing::png_from_chunks({{"IHDR", header}, {"IDAT", data}, {"IEND", {}}});
    EXPECT_FALSE(zvk_style::decode_png(bytes));
    // ru_maxrss is the peak over the whole life of the process, so memory that was taken and freed
    // again still counts, as does that of tests run earlier in it.
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    // 20000 x 20000 x 4 would be 1.6 GB; kilobytes here.
    EXPECT_LT(usage.ru_maxrss, 400L * 1024);
}

}  // namespace
