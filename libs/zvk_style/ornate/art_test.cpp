// The art table read from a folder of pictures: names, messages and the
// shrinking of large pictures.

#include <gtest/gtest.h>

#include "testing/gui_harness.hpp"
#include "testing/png_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_style/ornate/art.hpp"

namespace {

using zvk_style::Picture;
using zvk_style::ornate::Art;
using zvk_style::ornate::FrameKind;

// Uses EXPECT because gtest's ASSERT macros need a function returning void; a failed start gives
// null, which each caller asserts on before using it.
std::unique_ptr<zvk_testing::Harness> headless() {
    auto h = zvk_testing::Harness::start_frames([](gui::Context&) {}, {320, 240});
    EXPECT_TRUE(h) << h.error();
    return h ? std::move(*h) : nullptr;
}

// The i / 13 term shifts the steps of 7 so that rows and channels differ, and the remainder keeps
// samples within 8 bits: i = 37 gives 259 + 2 = 261, stored as 5.
std::vector<std::uint16_t> ramp(std::size_t n) {
    std::vector<std::uint16_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint16_t>((i * 7 + i / 13) % 256);
    return v;
}

std::vector<std::uint8_t> rgba_png(std::uint32_t w, std::uint32_t h) {
    // Four samples per pixel; the size_t factor comes first so the product is not computed in 32
    // bits.
    return zvk_testing::write_png({w, h, 6, 8, ramp(std::size_t{w} * h * 4)});
}

TEST(StyleArt, AnEmptyFolderHoldsNoNameAndPrintsNothing) {
    auto h = headless();
    ASSERT_TRUE(h);
    zvk_testing::TempDir dir;
    // A folder where a picture would be cannot be read: silently absent.
    std::filesystem::create_directory(dir.path() / "hero.png");
    // Capture starts after the harness, so only what load prints is compared.
    testing::internal::CaptureStderr();
    const Art art = Art::load(h->context(), dir.path());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(art.empty());
    for (auto name : zvk_style::ornate::art_names) EXPECT_FALSE(art.get(name)) << name;
    EXPECT_FALSE(has_frame(art, FrameKind{false}));
    EXPECT_FALSE(has_frame(art, FrameKind{true}));
}

// The bad file is the ornate corner, while the simple corner and the gold line load, so one frame
// kind is complete and the other is not.
TEST(StyleArt, AFileThatIsNoPngIsNamedOnStandardErrorAndLeftOut) {
    auto h = headless();
    ASSERT_TRUE(h);
    zvk_testing::TempDir dir;
    const auto corner = dir.write("corner.png", "this is text, not a picture\n");
    dir.write("gold_line.png", rgba_png(8, 4));
    dir.write("corner_simple.png", rgba_png(16, 16));
    testing::internal::CaptureStderr();
    const Art art = Art::load(h->context(), dir.path());
    // Comparing the whole output also proves that the two good files and the absent names print
    // nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), corner.string() + ": not a PNG this reads\n");
    EXPECT_FALSE(art.get("corner"));
    ASSERT_TRUE(art.get("gold_line"));
    EXPECT_EQ(art.get("gold_line")->width(), 8u);
    EXPECT_FALSE(has_frame(art, FrameKind{false}));
    EXPECT_TRUE(has_frame(art, FrameKind{true}));
}

TEST(StyleArt, LargePicturesShrinkToTheirGroupsLargestSide) {
    auto h = headless();
    ASSERT_TRUE(h);
    zvk_testing::TempDir dir;
    dir.write("icon_play.png", rgba_png(1024, 512));
    dir.write("flag_spain.png", rgba_png(300, 200));
    dir.write("hero.png", rgba_png(300, 200));
    const std::uint32_t gpu_side = h->context().max_texture_side();
    // Just 808 columns over the GPU's limit, with three rows to keep the picture small.
    dir.write("backdrop.png", rgba_png(gpu_side + 808, 3));
    const Art art = Art::load(h->context(), dir.path());
    struct Size {
        const char* name;
        std::uint32_t width, height;
    };
    // Computed in float as shrink_to does, so the expected height is cut down in the same way.
    const float s = float(gpu_side) / float(gpu_side + 808);
    // 1024 x 512 scales by 1/8 to 128 x 64, and 300 x 200 by 256/300 to 256 x 170, the 170.67
    // being cut. The hero has the same size as the flag but keeps it, since its limit is the
    // GPU's.
    for (const Size& want : {Size{"icon_play", 128, 64}, Size{"flag_spain", 256, 170}, Size{"hero", 300, 200},
                             Size{"backdrop", gpu_side, static_cast<std::uint32_t>(3 * s)}}) {
        SCOPED_TRACE(want.name);
        const auto texture = art.get(want.name);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width(), want.width);
        EXPECT_EQ(texture->height(), want.height);
    }
}

// Written plainly, apart from the library's loop.
std::vector<std::uint8_t> box_average(const Picture& p, std::uint32_t nw, std::uint32_t nh) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t y = 0; y < nh; ++y) {
        for (std::uint32_t x = 0; x < nw; ++x) {
            // These products stay in 32 bits, which is ample for the cases below: the largest is
            // 128 * 1024 = 131072.
            const std::uint32_t left = x * p.width / nw, top = y * p.height / nh;
            std::uint32_t right = (x + 1) * p.width / nw, bottom = (y + 1) * p.height / nh;
            if (right <= left) right = left + 1;
            if (bottom <= top) bottom = top + 1;
            for (int c = 0; c < 4; ++c) {
                unsigned total = 0, count = 0;
                for (std::uint32_t sy = top; sy < bottom; ++sy) {
                    // The count grows with each source pixel, so the divisor is the true size of
                    // the box.
                    for (std::uint32_t sx = left; sx < right; ++sx, ++count) total += p.pixels[(sy * p.width + sx) * 4 + c];
                }
                out.push_back(static_cast<std::uint8_t>(total / count));
            }
        }
    }
    return out;
}

TEST(StyleArt, ShrunkPixelsAreTheBoxAverageRoundedDown) {
    struct Case {
        std::uint32_t width, height, side, new_width, new_height;
    };
    // In order: even boxes of 8 x 8, uneven boxes one or two pixels wide, a height of 0.86 raised
    // to 1, and a width of 0.5 raised to 1.
    for (const Case& c : {Case{1024, 512, 128, 128, 64}, Case{300, 200, 256, 256, 170}, Case{7, 3, 2, 2, 1},
                          Case{5, 1000, 100, 1, 100}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto decoded = zvk_style::decode_png(rgba_png(c.width, c.height));
        ASSERT_TRUE(decoded);
        // Copied first, because the next line moves the decoded picture away and the reference
        // average still needs its pixels.
        const Picture source = *decoded;
        const Picture shrunk = zvk_style::ornate::shrink_to(std::move(*decoded), c.side);
        ASSERT_EQ(shrunk.width, c.new_width);
        ASSERT_EQ(shrunk.height, c.new_height);
        EXPECT_EQ(shrunk.pixels, box_average(source, c.new_width, c.new_height));
    }
}

}  // namespace
