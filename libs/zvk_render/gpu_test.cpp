/*
 * Opens real devices to check which limits and features were requested, then compares textures
 * read back from the GPU with the bytes written or the colour cleared. The read-back tests take
 * their device, queue and targets from the shared render fixture. They cover row padding, reading
 * in several bands, an empty offscreen frame and the size clamp of depth targets.
 */
#include "zvk_render/gpu.hpp"

#include "testing/render_fixture.hpp"
#include "testing/scoped_env.hpp"
#include "zvk_render/offscreen.hpp"

namespace zvk_render::testing {
namespace {

using ::testing::StartsWith;

TEST(Gpu, HeadlessOpensWithTheAdaptersTextureSizesAndNoAdapterIsAnError) {
    {
        gpu::testing::pin_vulkan_modules();
        zvk_testing::ScopedEnv env;
        env.set("GPU_VALIDATION", "0");
        auto opened = Gpu::headless();
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(opened->device.limits().max_texture_dimension_2d, opened->adapter.limits().max_texture_dimension_2d);
        EXPECT_EQ(opened->device.features().texture_compression_bc, opened->adapter.features().texture_compression_bc);
        // Unlike the texture sizes, this limit is not raised to the adapter's, so it shows the
        // baseline value.
        EXPECT_EQ(opened->device.limits().max_bind_groups, 4u);
    }
    zvk_testing::ScopedEnv env;
    // The Vulkan loader can take its driver list from either variable, so both must name a missing
    // file to leave it without a driver.
    env.set("VK_ICD_FILENAMES", "/nonexistent/no_such_icd.json");
    env.set("VK_DRIVER_FILES", "/nonexistent/no_such_icd.json");
    auto none = Gpu::headless();
    ASSERT_FALSE(none);
    EXPECT_THAT(none.error(), StartsWith("no graphics adapter: "));
}

using ReadBack = RenderTest;

TEST_F(ReadBack, RowsArePaddedForTheCopyAndPackedInTheResult) {
    // 1 pixel is mostly padding, 64 fill a 256-byte row exactly, and 65 spill into a second step.
    const std::pair<std::uint32_t, std::uint32_t> widths[] = {{1, 256}, {64, 256}, {65, 512}};
    for (auto [width, padded] : widths) {
        SCOPED_TRACE(width);
        EXPECT_EQ(padded_row(width), padded);
        const std::uint32_t height = 3;
        gpu::Texture texture = target(width, height);
        std::vector<std::uint8_t> pattern(std::size_t{width} * height * 4);
        // i * 7 alone repeats every 256 bytes, exactly one row at width 64, so swapped rows would
        // pass unnoticed. Adding i / 251 breaks that: byte 0 is 0 and byte 256 is 1.
        for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        queue.write_texture({texture}, pattern, {0, width * 4, height}, {width, height, 1});
        auto bytes = read_texture(gpu, texture, width, height);
        ASSERT_TRUE(bytes) << bytes.error();
        EXPECT_EQ(bytes->size(), std::size_t{width} * 4 * height);
        EXPECT_EQ(*bytes, pattern);
    }
}

// A picture the texture limit allows whose read-back would outgrow the
// largest buffer: read in bands, every row lands in its place.
TEST_F(ReadBack, APictureLargerThanTheLargestBufferIsReadInBands) {
    const std::uint32_t width = 16384;
    const std::uint64_t rows_in_one = device.limits().max_buffer_size / padded_row(width);
    if (rows_in_one + 3 > device.limits().max_texture_dimension_2d) GTEST_SKIP() << "one buffer holds any picture";
    // Three rows more than one buffer holds force a second, short band: with room for 4096 rows
    // the height is 4099.
    const auto height = static_cast<std::uint32_t>(rows_in_one + 3);
    gpu::Texture texture = target(width, height);
    std::vector<std::uint8_t> pattern(std::size_t{width} * height * 4);
    // i / 4 / width is the row number, so neighbouring rows differ and a band written to the wrong
    // place shows.
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i / 4 / width * 3 + i % 5);
    queue.write_texture({texture}, pattern, {0, width * 4, height}, {width, height, 1});
    auto bytes = read_texture(gpu, texture, width, height);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_TRUE(*bytes == pattern);
}

TEST_F(ReadBack, AnEmptyOffscreenTargetReadsTheClearColour) {
    Renderer& r = make_renderer();
    Offscreen target = Offscreen::create(device, 320, 200);
    EXPECT_EQ(target.colour.format(), gpu::TextureFormat::Rgba8UnormSrgb);
    EXPECT_EQ(target.colour.label(), "offscreen");
    // The eye is moved off the default target, the origin, because the camera needs a view
    // direction of non-zero length.
    target.render(gpu, r, Camera{{0, 0, -10}}, {});
    auto bytes = target.read_rgba(gpu);
    ASSERT_TRUE(bytes) << bytes.error();
    ASSERT_EQ(bytes->size(), 256'000u);
    // The sRGB format encodes colour on write but leaves alpha linear, so only the first three
    // values are converted.
    const int want[4] = {srgb_byte(0.42), srgb_byte(0.55), srgb_byte(0.72), 255};
    std::size_t wrong = 0;
    // i % 4 picks the channel, and a difference of 1 is allowed for rounding.
    for (std::size_t i = 0; i < bytes->size(); ++i) wrong += std::abs(int{(*bytes)[i]} - want[i % 4]) > 1;
    EXPECT_EQ(wrong, 0u);
}

TEST_F(ReadBack, DepthViewsAreAtLeastOnePixel) {
    EXPECT_EQ(depth_view(device, 0, 5).texture().width(), 1u);
    EXPECT_EQ(depth_view(device, 7, 0).texture().height(), 1u);
    gpu::Texture texture = depth_view(device, 7, 5).texture();
    EXPECT_EQ(texture.label(), "depth");
    EXPECT_EQ(texture.format(), gpu::TextureFormat::Depth32Float);
    EXPECT_EQ(texture.usage(), gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding);
}

}  // namespace
}  // namespace zvk_render::testing
