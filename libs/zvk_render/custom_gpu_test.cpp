// The two interfaces on the software driver with the validation layer: the
// material interface builds model pipelines for the stock shader and a pack
// shader, and a post pass reads the picture, the depth and its parameters
// at the pixel it writes.

#include <cstring>
#include <string>

#include "gpu/test_fixture.hpp"
#include "zvk_render/shader_text.hpp"

namespace zvk_render {
namespace {

using namespace gpu;

// Gives both tests one way to make bind group layouts; the device, the queue and the helpers
// `caught`, `target` and `read` are used straight from the base fixture.
class PackShaderGpuTest : public gpu::testing::GpuTest {
protected:
    // Overwrites the visibility of every entry with vertex and fragment, which is why the tests
    // can pass 0 as an entry's second value. The entries are taken by value, so the caller's list
    // is left alone.
    BindGroupLayout layout(const char* label, std::vector<BindGroupLayoutEntry> entries) {
        for (auto& e : entries)
            e.visibility = ShaderStage::Vertex | ShaderStage::Fragment;
        return device.create_bind_group_layout({label, std::move(entries)});
    }
};

TEST_F(PackShaderGpuTest, MaterialInterfaceBuildsModelPipelines) {
    const TextureBindingLayout depth_array{TextureSampleType::Depth, TextureViewDimension::D2Array, false};
    // A layout's place in this list is its group number: frame 0, bones 1, material 2, shadows 3.
    // Reordering the list would break the match with the groups the shader declares.
    const PipelineLayout pipeline_layout = device.create_pipeline_layout(
        {"remaster",
         {layout("frame", {{0, 0, BufferBindingLayout{}}}),
          layout("bones", {{0, 0, BufferBindingLayout{BufferBindingType::ReadOnlyStorage}}}),
          layout("material", {{0, 0, TextureBindingLayout{}}, {1, 0, SamplerBindingLayout{}}, {2, 0, BufferBindingLayout{}}}),
          layout("shadows", {{0, 0, depth_array},
                             {1, 0, SamplerBindingLayout{SamplerBindingType::Comparison}},
                             {2, 0, TextureBindingLayout{TextureSampleType::UnfilterableFloat}}})}});
    const char* const tinted = R"(@fragment
fn fs_main(v: VsOut, @builtin(front_facing) front: bool) -> FsOut {
    var out = shade(v, front, material_texel(v.uv));
    out.colour = vec4<f32>(out.colour.rgb * vec3<f32>(1.0, 0.5, 0.5), out.colour.a);
    return out;
}
)";
    for (const char* source : {remaster_main_wgsl, tinted}) {
        // Module and pipeline are built inside `caught`, so an error from the device comes back as
        // a value and its message can be printed, for the stock shader and the pack's alike.
        auto error = caught([&] {
            ShaderModule module = device.create_shader_module({"remaster", {}, std::string(remaster_wgsl) + "\n" + source});
            RenderPipelineDescriptor d;
            d.label = "remastered models";
            d.layout = pipeline_layout;
            // The attributes fill the 40-byte stride without gaps: 12 + 12 + 8 + 4 + 4, which
            // gives the offsets 0, 12, 24, 32 and 36.
            d.vertex = {module, "vs_main",
                        {{40, VertexStepMode::Vertex,
                          {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x3, 12, 1},
                           {VertexFormat::Float32x2, 24, 2}, {VertexFormat::Unorm8x4, 32, 3},
                           {VertexFormat::Uint32, 36, 4}}}}};
            d.primitive = {PrimitiveTopology::TriangleList, std::nullopt, FrontFace::Cw, CullMode::Back};
            d.depth_stencil = DepthStencilState{TextureFormat::Depth32Float, true, CompareFunction::LessEqual};
            // Two colour targets, in the order of the shader's output locations.
            d.fragment = FragmentState{module, "fs_main",
                                       {{TextureFormat::Rgba16Float, std::nullopt, ColorWrite::All},
                                        {TextureFormat::R8Unorm, std::nullopt, ColorWrite::All}}};
            EXPECT_TRUE(device.create_render_pipeline(d).is_valid());
        });
        EXPECT_FALSE(error) << error->message;
    }
}

TEST_F(PackShaderGpuTest, PostPassReadsItsPixelDepthAndParameters) {
    // Puts one source in each group of channels: the picture in red and green, the world point's z
    // in blue and parameter 5 in alpha, so a wrong channel tells which input failed.
    const char* const pass = R"(@fragment
fn fs_main(p: PostIn) -> @location(0) vec4<f32> {
    let c = picture_at(p.uv);
    return vec4<f32>(c.rg, world_at(p.uv).z, param(5u));
}
)";
    constexpr std::uint32_t side = 4;
    Texture picture = device.create_texture({"picture", {side, side, 1}, 1, 1, TextureDimension::D2,
                                             TextureFormat::Rgba8Unorm, TextureUsage::TextureBinding | TextureUsage::CopyDst});
    // Red and green encode column and row, so a flipped or shifted picture shows up. Texel 6 is
    // column 2, row 1 and holds 80 and 40; the largest value, 40 * 3 = 120, fits a byte.
    std::vector<std::uint8_t> pattern(side * side * 4);
    for (std::uint32_t i = 0; i < side * side; ++i) {
        pattern[i * 4] = static_cast<std::uint8_t>(40 * (i % side));  // x
        pattern[i * 4 + 1] = static_cast<std::uint8_t>(40 * (i / side));  // y, top row first
        pattern[i * 4 + 3] = 255;
    }
    queue.write_texture({picture}, pattern, {0, side * 4, side}, {side, side, 1});
    Texture depth = device.create_texture({"depth", {side, side, 1}, 1, 1, TextureDimension::D2, TextureFormat::Depth32Float,
                                           TextureUsage::RenderAttachment | TextureUsage::TextureBinding});
    {
        CommandEncoder encoder = device.create_command_encoder("depth");
        // Draws nothing: the clear alone fills the texture with 0.25, and `Store` keeps it for the
        // post pass to sample.
        encoder.begin_render_pass({"depth", {}, RenderPassDepthStencilAttachment{depth.create_view(), LoadOp::Clear, StoreOp::Store, 0.25f}})
            .end();
        queue.submit(encoder.finish());
    }
    // inv_view_proj the identity, so the world point is the view's own.
    float post[44] = {};
    // Steps of 5 walk the diagonal of the leading 4x4 matrix: floats 0, 5, 10 and 15.
    for (int i = 0; i < 4; ++i)
        post[i * 5] = 1.0f;
    const float rect_size[8] = {0, 0, side, side, side, side, 1.0f / side, 1.0f / side};
    // Float 20 is byte 80; the 8 values end at byte 112, short of the parameters at byte 128.
    std::memcpy(post + 20, rect_size, sizeof rect_size);
    // Byte 128 is float 32, so parameter 5 is float 37. The whole array is 44 floats, the 176
    // bytes that the layout test expects of `Post`.
    post[32 + 5] = 0.75f;  // param 5
    std::vector<std::uint8_t> bytes(sizeof post);
    std::memcpy(bytes.data(), post, sizeof post);
    Buffer uniform = device.create_buffer_init("post pass", BufferUsage::Uniform | BufferUsage::CopyDst, bytes);

    const BindGroupLayout group_layout =
        layout("post pass", {{0, 0, TextureBindingLayout{}},
                             {1, 0, SamplerBindingLayout{}},
                             {2, 0, TextureBindingLayout{TextureSampleType::Depth}},
                             {3, 0, BufferBindingLayout{}}});
    ShaderModule module = device.create_shader_module({"post pass", {}, std::string(post_wgsl) + "\n" + pass});
    RenderPipelineDescriptor d;
    d.label = "post pass";
    d.layout = device.create_pipeline_layout({"post pass", {group_layout}});
    // No vertex buffers: `vs_main` has to place the three vertices of the draw below by itself.
    d.vertex = {module, "vs_main", {}};
    // No blending, so the 0.75 in alpha is stored as a plain number and not used to mix colours.
    d.fragment = FragmentState{module, "fs_main", {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All}}};
    RenderPipeline pipeline = device.create_render_pipeline(d);
    ASSERT_TRUE(pipeline.is_valid());
    SamplerDescriptor linear;
    // Linear filtering still returns exact texels here, because picture and target have the same
    // size and each pixel's centre falls on a texel's centre.
    linear.mag_filter = FilterMode::Linear;
    linear.min_filter = FilterMode::Linear;
    BindGroup group = device.create_bind_group({"post pass", group_layout,
                                                {{0, picture.create_view()},
                                                 {1, device.create_sampler(linear)},
                                                 {2, depth.create_view()},
                                                 {3, BufferBinding{uniform}}}});
    Texture out = target(side, side);
    CommandEncoder encoder = device.create_command_encoder("post pass");
    {
        // `rp` has no `end()` call, so the block matters: it destroys the pass before the encoder
        // is finished.
        RenderPass rp = encoder.begin_render_pass({"post pass", {{out.create_view(), LoadOp::Clear, StoreOp::Store, {}}}, {}});
        rp.set_pipeline(pipeline);
        rp.set_bind_group(0, group);
        rp.draw(3);
    }
    queue.submit(encoder.finish());
    const std::vector<std::uint8_t> got = read(out);
    // The loop indexes both lists by the same offsets, so a difference in size has to stop the
    // test here.
    ASSERT_EQ(got.size(), pattern.size());
    // With the identity matrix the world point's z is the depth itself. In 8 bits 0.25 * 255 =
    // 63.75 rounds to 64 and 0.75 * 255 = 191.25 to 191.
    for (std::uint32_t i = 0; i < side * side; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i * 4], pattern[i * 4]);
        EXPECT_EQ(got[i * 4 + 1], pattern[i * 4 + 1]);
        EXPECT_EQ(got[i * 4 + 2], 64);   // depth 0.25
        EXPECT_EQ(got[i * 4 + 3], 191);  // 0.75
    }
}

}  // namespace
}  // namespace zvk_render
