/*
 * Clears render targets, reads their bytes back and compares them with values worked out on the
 * CPU, then checks that bad copies and an empty target raise errors whose message names the rule.
 * The GpuTest fixture supplies the device, the queue and the helpers that make targets, read them
 * and catch errors. Recorded work reaches the GPU only once its encoder is finished and submitted,
 * so those steps come before the read.
 */
#include <cmath>

#include "gpu/test_fixture.hpp"

namespace gpu::testing {
namespace {

std::uint8_t unorm(double value) { return static_cast<std::uint8_t>(std::lround(value * 255.0)); }

std::uint8_t srgb(double linear) {
    double encoded = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return unorm(encoded);
}

void clear(const Device& device, Queue& queue, const Texture& texture, const Color& colour) {
    CommandEncoder encoder = device.create_command_encoder("clear");
    RenderPassDescriptor pass{"clear", {{texture.create_view(), LoadOp::Clear, StoreOp::Store, colour}}, std::nullopt};
    encoder.begin_render_pass(pass).end();
    queue.submit(encoder.finish());
}

using ClearTest = GpuTest;

TEST_F(ClearTest, OffscreenTargetReadsBackTheClearColourBytes) {
    const Color colour{0.2, 0.4, 0.6, 1.0};
    struct Case {
        TextureFormat format;
        std::array<std::uint8_t, 4> expected;
    };
    const Case cases[] = {
        {TextureFormat::Rgba8Unorm, {unorm(0.2), unorm(0.4), unorm(0.6), 255}},
        {TextureFormat::Rgba8UnormSrgb, {srgb(0.2), srgb(0.4), srgb(0.6), 255}},
        {TextureFormat::Bgra8Unorm, {unorm(0.6), unorm(0.4), unorm(0.2), 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(format_name(c.format));
        Texture texture = target(320, 200, c.format);
        clear(device, queue, texture, colour);
        std::vector<std::uint8_t> bytes = read(texture);
        ASSERT_EQ(bytes.size(), 256'000u);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // One step of slack for sRGB, whose curve the GPU may round differently from pow; the
            // plain formats must match exactly.
            if (std::abs(int{bytes[i]} - int{c.expected[i % 4]}) > (c.format == TextureFormat::Rgba8UnormSrgb ? 1 : 0)) {
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0u) << "first pixel " << int{bytes[0]} << " " << int{bytes[1]} << " " << int{bytes[2]};
    }
}

// Every pixel distinct, so a row read from the wrong place shows.
TEST_F(ClearTest, RowsOfAnyWidthReadBackInPlace) {
    // Rows of 4, 256 and 260 bytes: below, at and just past the 256-byte row alignment that
    // texture-to-buffer copies require.
    for (std::uint32_t width : {1u, 64u, 65u}) {
        SCOPED_TRACE(width);
        const std::uint32_t height = 3;
        Texture texture = target(width, height);
        std::vector<std::uint8_t> pattern(std::size_t{width} * height * 4);
        // Without the i / 256 term the bytes would repeat every 256, and the three rows of width
        // 64 would be identical.
        for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
        queue.write_texture({texture}, pattern, {0, width * 4, height}, {width, height, 1});
        EXPECT_EQ(read(texture), pattern);
    }
}

TEST_F(ClearTest, LoadKeepsWhatAnEarlierPassDrew) {
    Texture texture = target(8, 8);
    clear(device, queue, texture, {1.0, 0.0, 0.0, 1.0});
    CommandEncoder encoder = device.create_command_encoder("load");
    encoder.begin_render_pass({"load", {{texture.create_view(), LoadOp::Load, StoreOp::Store, {}}}, std::nullopt}).end();
    queue.submit(encoder.finish());
    std::vector<std::uint8_t> bytes = read(texture);
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);
}

TEST_F(ClearTest, ReadBackOfATextureWithoutCopySourceIsAnError) {
    Texture texture = device.create_texture({"no copy", {4, 4, 1}, 1, 1, TextureDimension::D2, TextureFormat::Rgba8Unorm,
                                             TextureUsage::RenderAttachment});
    Buffer buffer = device.create_buffer({"out", 1024, BufferUsage::CopyDst | BufferUsage::MapRead, false});
    auto error = caught([&] {
        CommandEncoder encoder = device.create_command_encoder("copy");
        // The layout itself fits, needing 256 * 3 + 16 = 784 of 1024 bytes, so the missing usage
        // is what fails. The copy only stores the error and finish reports it, so both belong
        // inside the lambda.
        encoder.copy_texture_to_buffer({texture}, {buffer, {0, 256, 4}}, {4, 4, 1});
        queue.submit(encoder.finish());
    });
    ASSERT_TRUE(error);
    EXPECT_THAT(error->message, ::testing::HasSubstr("COPY_SRC"));
}

TEST_F(ClearTest, CopyRowsMustBeAlignedTo256Bytes) {
    Texture texture = target(65, 2);
    Buffer buffer = device.create_buffer({"out", 4096, BufferUsage::CopyDst | BufferUsage::MapRead, false});
    auto error = caught([&] {
        CommandEncoder encoder = device.create_command_encoder("copy");
        // 260 is exactly 65 * 4, long enough for a row, so only the alignment rule refuses it.
        encoder.copy_texture_to_buffer({texture}, {buffer, {0, 260, 2}}, {65, 2, 1});
        queue.submit(encoder.finish());
    });
    ASSERT_TRUE(error);
    EXPECT_THAT(error->message, ::testing::HasSubstr("multiple of 256"));
}

TEST_F(ClearTest, ZeroSizedTargetIsAValidationError) {
    auto error = caught([&] { target(0, 200); });
    ASSERT_TRUE(error);
    EXPECT_THAT(error->message, ::testing::HasSubstr("empty"));
}

}  // namespace
}  // namespace gpu::testing
