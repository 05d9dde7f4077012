/*
 * Writes small pictures into temporary folders and checks the files byte by byte or through the
 * PNG decoder. read_back and decode record a failure and return something empty, so they can be
 * used inside expressions; noise supplies repeatable pixels. The later tests cover the errors: a
 * path that cannot be opened, a device that takes no bytes, and pixels the encoder refuses.
 */
#include "zvk_game/fe/write_png.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_dir.hpp"
#include "zvk_assets/png_decode.hpp"
#include "zvk_core/files.hpp"

namespace {

using zvk_game::fe::write_png;

std::vector<std::uint8_t> read_back(const std::filesystem::path& path) {
    auto bytes = zvk_core::read_file(path);
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

zvk_assets::png::Rgba decode(const std::vector<std::uint8_t>& bytes) {
    auto rgba = zvk_assets::png::decode_rgba(bytes, std::nullopt, [](std::uint32_t, std::uint32_t) {
        return std::optional<std::string>();
    });
    // The error is streamed only when the expectation fails, so it is not asked of a good result.
    EXPECT_TRUE(rgba) << rgba.error();
    return rgba ? *rgba : zvk_assets::png::Rgba{};
}

// Pixels that do not compress, so the file is larger than the written bytes' buffer.
std::vector<std::uint8_t> noise(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    // A fixed start gives the same bytes on each run. It must not be 0: the shifts and xors below
    // would then give 0 for good.
    std::uint32_t state = 2463534242u;
    for (auto& byte : out) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return out;
}

// Reads four bytes with the highest first, as PNG stores its numbers: 0, 0, 1, 2 gives 258. The
// bytes are widened to unsigned before the shift, since a byte of 128 or more shifted by 24 does
// not fit a signed int. The caller makes sure that at + 3 is inside the vector.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

TEST(WritePng, OnePixelIsAnOpaqueRgbaEightBitPictureEndingWithIend) {
    zvk_testing::TempDir dir;
    const auto path = dir.path() / "one.png";
    ASSERT_TRUE(write_png(path, 1, 1, {10, 20, 30, 0}));
    const auto bytes = read_back(path);
    // 33 is the 8-byte signature plus the IHDR chunk (4 length, 4 name, 13 data, 4 checksum); 12
    // is an IEND chunk, which has no data. Passing this also keeps the fixed offsets below in
    // range.
    ASSERT_GT(bytes.size(), 33u + 12u);
    // IHDR straight after the signature: size, depth 8, RGBA, not interlaced.
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    EXPECT_EQ(be32(bytes, 16), 1u);
    EXPECT_EQ(be32(bytes, 20), 1u);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 6);
    EXPECT_EQ(bytes[28], 0);
    // Length 0, the name, then the checksum, which covers the name alone and so is the same in any
    // PNG.
    const std::vector<std::uint8_t> iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 12, bytes.end()), iend);
    const auto rgba = decode(bytes);
    EXPECT_EQ(rgba.pixels, (std::vector<std::uint8_t>{10, 20, 30, 255}));
}

TEST(WritePng, EveryAlphaBecomesOpaqueAndColoursStayAsTheyWere) {
    zvk_testing::TempDir dir;
    const std::uint32_t width = 97;
    const std::uint32_t height = 61;
    auto pixels = noise(std::size_t{width} * height * 4);
    // A step of 16 bytes clears the alpha of one pixel in four; the others keep noise there, so
    // both zero and odd values have to come out as 255.
    for (std::size_t i = 3; i < pixels.size(); i += 16) pixels[i] = 0;
    auto expected = pixels;
    for (std::size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
    const auto path = dir.path() / "wide.png";
    ASSERT_TRUE(write_png(path, width, height, pixels));
    const auto bytes = read_back(path);
    // The file went out through several full buffers.
    EXPECT_GT(bytes.size(), 2u * 8192u);
    const auto rgba = decode(bytes);
    EXPECT_EQ(rgba.width, width);
    EXPECT_EQ(rgba.height, height);
    EXPECT_EQ(rgba.pixels, expected);
}

TEST(WritePng, AnExistingFileIsOverwrittenWhole) {
    zvk_testing::TempDir dir;
    // Far longer than the new picture: without truncation the old tail would remain and the size
    // below would still be 100000.
    const auto path = dir.write("old.png", std::string(100000, 'x'));
    ASSERT_TRUE(write_png(path, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}));
    const auto bytes = read_back(path);
    EXPECT_LT(bytes.size(), 1000u);
    EXPECT_EQ(decode(bytes).pixels, (std::vector<std::uint8_t>{1, 2, 3, 255, 5, 6, 7, 255}));
}

TEST(WritePng, AFileThatCannotBeMadeGivesThePathAndTheSystemText) {
    zvk_testing::TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.png");
    // Opening creates a file but not the folder above it, and a folder cannot be opened for
    // writing, so both cases fail at the open.
    const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {dir.path() / "missing" / "a.png", "No such file or directory"},
        {dir.path() / "folder.png", "Is a directory"},
    };
    for (const auto& [path, text] : cases) {
        const auto written = write_png(path, 1, 1, {0, 0, 0, 0});
        ASSERT_FALSE(written) << path;
        EXPECT_EQ(written.error(), path.string() + ": " + text);
    }
}

TEST(WritePng, AFileThatCannotBeFinishedIsAnError) {
    // The device takes the open and refuses every byte: a small picture
    // fails only at the last buffer, a large one while its rows go out.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The larger case has 200 x 200 x 4 = 160000 bytes of noise, too many to go out as one small
    // block.
    for (std::uint32_t size : {1u, 200u}) {
        const auto written = write_png("/dev/full", size, size, noise(std::size_t{size} * size * 4));
        ASSERT_FALSE(written) << size;
        EXPECT_EQ(written.error(), "/dev/full: No space left on device") << size;
    }
}

TEST(WritePng, PixelsOfTheWrongCountOrAnEmptyPictureAreRefused) {
    zvk_testing::TempDir dir;
    const auto short_path = dir.path() / "short.png";
    // A 2x2 picture needs 16 bytes. With 12 the alpha step is passed over, and the encoder's
    // refusal comes before the path is opened.
    const auto short_one = write_png(short_path, 2, 2, std::vector<std::uint8_t>(12));
    ASSERT_FALSE(short_one);
    EXPECT_EQ(short_one.error(), "12 bytes of pixels for a 2x2 picture");
    EXPECT_FALSE(std::filesystem::exists(short_path));
    // The encoder's own text for a header it will not write.
    const auto empty = write_png(dir.path() / "empty.png", 0, 4, {});
    // 0 x 4 x 4 is 0 bytes, so the pixel count is right here and the refusal is about the size
    // itself.
    ASSERT_FALSE(empty);
    EXPECT_FALSE(empty.error().empty());
}

}  // namespace
