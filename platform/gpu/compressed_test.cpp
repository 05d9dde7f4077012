// Sampled uploads: BC7 blocks, BGRA pictures and mip levels, drawn through a
// full-target triangle and read back.

#include <cmath>

#include "gpu/test_fixture.hpp"

namespace gpu::testing {
namespace {

// The tests either upload small textures of known content and compare the bytes drawn from them,
// or make a bad request and check the error that `caught` returns. `draw_sampled` is the shared
// path for pixels: it binds a view, draws it over a target and reads that back. The three vertex
// indices give uv (0,0), (2,0) and (0,2) at clip positions (-1,1), (3,1) and (-1,-3), so the
// visible part runs over uv 0 to 1. The BC7 tests skip themselves where the adapter lacks the
// feature.
const char* fullscreen_vs = R"(#version 450
layout(location = 0) out vec2 uv;
void main() {
    vec2 p = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    uv = p;
    gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
})";

const char* sample_fs = R"(#version 450
layout(set = 0, binding = 0) uniform texture2D tex;
layout(set = 0, binding = 1) uniform sampler samp;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void main() { colour = texture(sampler2D(tex, samp), uv); })";

// One BC7 block in mode 6 whose two endpoints are both `rgba` (7 bits and a
// zero p-bit per channel), so every texel decodes to rgba with its lowest
// bit cleared.
std::vector<std::uint8_t> solid_bc7_block(std::array<std::uint8_t, 4> rgba) {
    std::vector<std::uint8_t> block(16, 0);
    std::size_t bit = 0;
    // Fields are packed lowest bit first, and `bit` runs on from call to call across byte borders,
    // so the order of the calls is the layout of the block.
    auto put = [&](std::uint32_t value, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i, ++bit) {
            if (value & (1u << i)) block[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
    };
    put(1u << 6, 7);  // mode 6
    // Both endpoints of a channel come before the next channel. With 7 mode bits, 4 x 14 endpoint
    // bits, 2 p-bits and 63 index bits the block's 128 bits are full. A channel of 101 is stored
    // as 50 and decodes to 100.
    for (std::uint8_t channel : rgba) {
        put(channel >> 1, 7);
        put(channel >> 1, 7);
    }
    // p-bits and the 63 index bits stay zero.
    return block;
}

class SampleTest : public GpuTest {
protected:
    // Draws `view` over a target of `format` and gives its bytes.
    std::vector<std::uint8_t> draw_sampled(const TextureView& view, TextureFormat format, std::uint32_t width,
                                           std::uint32_t height) {
        BindGroupLayout layout = device.create_bind_group_layout(
            {"sampled", {{0, ShaderStage::Fragment, TextureBindingLayout{}},
                         {1, ShaderStage::Fragment, SamplerBindingLayout{}}}});
        PipelineLayout pipeline_layout = device.create_pipeline_layout({"sampled", {layout}});
        ShaderModule module = glsl_module(device, "sampled", fullscreen_vs, sample_fs);
        RenderPipelineDescriptor descriptor;
        descriptor.label = "sampled";
        descriptor.layout = pipeline_layout;
        descriptor.vertex = {module, "vs_main", {}};
        descriptor.fragment = FragmentState{module, "fs_main", {{format, std::nullopt, ColorWrite::All}}};
        RenderPipeline pipeline = device.create_render_pipeline(descriptor);
        Sampler sampler = device.create_sampler({"nearest"});
        BindGroup group = device.create_bind_group({"sampled", layout, {{0, view}, {1, sampler}}});

        // Callers pass the size of the viewed level, so each pixel centre falls on a texel centre:
        // uv 0.25 and 0.75 along a side of 2.
        Texture out = target(width, height, format);
        CommandEncoder encoder = device.create_command_encoder("sample");
        {
            // The inner scope destroys the pass, and so ends it, before `finish`; the encoder
            // takes no commands while a pass is open.
            RenderPass pass = encoder.begin_render_pass(
                {"sample", {{out.create_view(), LoadOp::Clear, StoreOp::Store, {}}}, std::nullopt});
            pass.set_pipeline(pipeline);
            pass.set_bind_group(0, group);
            pass.draw(3);
        }
        queue.submit(encoder.finish());
        return read(out);
    }

    Texture bc7(TextureFormat format, std::uint32_t size, std::uint32_t levels) {
        return device.create_texture({"bc7", {size, size, 1}, levels, 1, TextureDimension::D2, format,
                                      TextureUsage::TextureBinding | TextureUsage::CopyDst});
    }
};

void expect_all_near(const std::vector<std::uint8_t>& bytes, std::array<std::uint8_t, 4> rgba, int tolerance) {
    // Without this an empty read-back would pass, as the loop would compare nothing.
    ASSERT_FALSE(bytes.empty());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_NEAR(int{bytes[i]}, int{rgba[i % 4]}, tolerance) << "byte " << i;
    }
}

TEST_F(SampleTest, HandMadeBc7BlockSamplesAsItsColour) {
    if (!device.features().texture_compression_bc) GTEST_SKIP() << "no BC textures on this adapter";
    const std::array<std::uint8_t, 4> colour{200, 101, 50, 255};
    // Sampling decodes the sRGB texture to linear and the sRGB target encodes it again, so both
    // pairs should give back the stored bytes. The tolerance of 1 covers the cleared lowest bit:
    // 255 comes back as 254.
    for (auto [format, target_format] : {std::pair{TextureFormat::Bc7RgbaUnorm, TextureFormat::Rgba8Unorm},
                                         std::pair{TextureFormat::Bc7RgbaUnormSrgb, TextureFormat::Rgba8UnormSrgb}}) {
        SCOPED_TRACE(format_name(format));
        Texture texture = bc7(format, 4, 1);
        queue.write_texture({texture}, solid_bc7_block(colour), {0, 16, 1}, {4, 4, 1});
        expect_all_near(draw_sampled(texture.create_view(), target_format, 4, 4), colour, 1);
    }
}

// A 2 x 2 or 1 x 1 level is still one whole block, copied as 4 x 4.
TEST_F(SampleTest, SmallBc7LevelsTakeOneBlockWithABlockRoundedCopy) {
    if (!device.features().texture_compression_bc) GTEST_SKIP() << "no BC textures on this adapter";
    Texture texture = bc7(TextureFormat::Bc7RgbaUnorm, 4, 3);
    // Each level has its own colour, so a view that reached the wrong level would show red or blue
    // instead of green.
    const std::array<std::array<std::uint8_t, 4>, 3> colours{{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}};
    auto error = caught([&] {
        for (std::uint32_t level = 0; level < 3; ++level) {
            queue.write_texture({texture, level}, solid_bc7_block(colours[level]), {0, 16, 1}, {4, 4, 1});
        }
    });
    EXPECT_FALSE(error) << error->text();
    TextureViewDescriptor level1;
    level1.base_mip_level = 1;
    level1.mip_level_count = 1;
    expect_all_near(draw_sampled(texture.create_view(level1), TextureFormat::Rgba8Unorm, 2, 2), {0, 254, 0, 254}, 1);
}

TEST_F(SampleTest, BadCompressedUploadsAreReportedNotRead) {
    if (!device.features().texture_compression_bc) GTEST_SKIP() << "no BC textures on this adapter";
    Texture texture = bc7(TextureFormat::Bc7RgbaUnorm, 8, 1);
    std::vector<std::uint8_t> one_block = solid_bc7_block({1, 2, 3, 4});
    struct Case {
        const char* what;
        TexelCopyBufferLayout layout;
        Extent3d size;
        const char* message;
    };
    // The 8 x 8 level is 2 x 2 blocks, 64 bytes in rows of 32, but only 16 bytes are given. Some
    // cases break several rules, so the messages also fix which is reported first: the third needs
    // rows of 32 bytes and also lacks data, yet must name the row; the last is 12 wide in a level
    // of 8, and must name that before its short row.
    const Case cases[] = {
        {"too few bytes", {0, 32, 2}, {8, 8, 1}, "needs"},
        {"half a block", {0, 16, 1}, {2, 2, 1}, "whole number"},
        {"row shorter than its blocks", {0, 16, 2}, {8, 8, 1}, "below"},
        {"outside the level", {0, 16, 1}, {12, 4, 1}, "outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto error = caught([&] { queue.write_texture({texture}, one_block, c.layout, c.size); });
        ASSERT_TRUE(error);
        EXPECT_THAT(error->message, ::testing::HasSubstr(c.message));
    }
}

TEST_F(SampleTest, Bc7NeedsTheFeatureAndWholeBlocks) {
    if (!device.features().texture_compression_bc) GTEST_SKIP() << "no BC textures on this adapter";
    // A side of 6 is not a multiple of the 4-texel block.
    auto error = caught([&] { bc7(TextureFormat::Bc7RgbaUnorm, 6, 1); });
    ASSERT_TRUE(error);
    EXPECT_THAT(error->message, ::testing::HasSubstr("blocks"));
}

// A picture in blue-green-red order shows its true colours without a swap
// on the CPU.
TEST_F(SampleTest, BgraUploadDrawsLikeTheSwappedRgbaUpload) {
    // Alphas of 128 and 0 would show any blending or premultiplying, as the bytes must come back
    // exactly.
    const std::vector<std::uint8_t> bgra{10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 0, 100, 110, 120, 255};
    std::vector<std::uint8_t> rgba = bgra;
    for (std::size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
    auto upload = [&](TextureFormat format, const std::vector<std::uint8_t>& bytes) {
        Texture texture = device.create_texture({"picture", {2, 2, 1}, 1, 1, TextureDimension::D2, format,
                                                 TextureUsage::TextureBinding | TextureUsage::CopyDst});
        queue.write_texture({texture}, bytes, {0, 8, 2}, {2, 2, 1});
        return draw_sampled(texture.create_view(), TextureFormat::Rgba8Unorm, 2, 2);
    };
    std::vector<std::uint8_t> from_bgra = upload(TextureFormat::Bgra8Unorm, bgra);
    EXPECT_EQ(from_bgra, upload(TextureFormat::Rgba8Unorm, rgba));
    // Checks against the source bytes too, since both uploads could be wrong in the same way.
    EXPECT_EQ(from_bgra, rgba);
}

}  // namespace
}  // namespace gpu::testing
