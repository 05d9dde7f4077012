// Render and compute pipelines: vertex formats, culling and WebGPU's y-up
// clip space, depth, two targets with their own blending and masks,
// viewport and scissor per draw, indexed draws and compute.

#include <cstring>

#include "gpu/test_fixture.hpp"

namespace gpu::testing {
namespace {

using ::testing::HasSubstr;

// The position goes out unchanged with w = 1, so the tests give their vertices directly in clip
// space.
const char* coloured_vs = R"(#version 450
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 0) out vec4 v_colour;
void main() { v_colour = colour; gl_Position = vec4(position, 1.0); })";

const char* coloured_fs = R"(#version 450
layout(location = 0) in vec4 v_colour;
layout(location = 0) out vec4 colour;
void main() { colour = v_colour; })";

// Writes constants and ignores the vertex colour, so the results depend on blending, masks and
// clear values alone.
const char* two_targets_fs = R"(#version 450
layout(location = 0) out vec4 first;
layout(location = 1) out vec4 second;
void main() { first = vec4(1.0); second = vec4(0.5); })";

// Three floats and four bytes make 16 bytes without padding. The stride of 16 and the colour
// offset of 12 in vertex_layout depend on this, so change them together.
struct Vertex {
    float position[3];
    std::uint8_t colour[4];
};

// The last number of each attribute is its shader location: 0 feeds position and 1 feeds colour in
// coloured_vs. Unorm8x4 turns the byte 255 into 1.0.
const VertexBufferLayout vertex_layout{
    16, VertexStepMode::Vertex, {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Unorm8x4, 12, 1}}};

// One oversized triangle covers the whole target. Its long edge runs from (3, 1) to (-1, -3) and
// passes through (1, -1), the far corner of clip space, so no pixel is left out. With +y up it
// winds clockwise, so it would vanish under back-face culling with the default front face. The
// tests that use it leave culling off.
std::vector<Vertex> fullscreen(float z, std::array<std::uint8_t, 4> c) {
    return {{{-1, 1, z}, {c[0], c[1], c[2], c[3]}}, {{3, 1, z}, {c[0], c[1], c[2], c[3]}},
            {{-1, -3, z}, {c[0], c[1], c[2], c[3]}}};
}

class PipelineTest : public GpuTest {
protected:
    // Builds the pipeline that most tests share. The layout has no groups because neither shader
    // reads a binding, and the single colour target is fixed to Rgba8Unorm, so a pass that uses
    // the pipeline needs a matching attachment.
    RenderPipeline coloured(PrimitiveState primitive, std::optional<DepthStencilState> depth = std::nullopt) {
        ShaderModule module = glsl_module(device, "coloured", coloured_vs, coloured_fs);
        RenderPipelineDescriptor d;
        d.label = "coloured";
        d.layout = device.create_pipeline_layout({"empty", {}});
        d.vertex = {module, "vs_main", {vertex_layout}};
        d.primitive = primitive;
        d.depth_stencil = depth;
        d.fragment = FragmentState{module, "fs_main", {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All}}};
        return device.create_render_pipeline(d);
    }

    // Passes the vertices as raw bytes, 16 for each, so three vertices give a buffer of 48 bytes.
    Buffer vertices(const std::vector<Vertex>& list) {
        return device.create_buffer_init(
            "vertices", BufferUsage::Vertex,
            {reinterpret_cast<const std::uint8_t*>(list.data()), list.size() * sizeof(Vertex)});
    }

    // Expects tightly packed rows of four-byte pixels. For width 8, pixel (0, 7) starts at (7 * 8
    // + 0) * 4 = 224. Widening y first keeps the product out of 32-bit arithmetic. The index is
    // not checked, so callers assert the size of the data beforehand.
    static std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                                             std::uint32_t x, std::uint32_t y) {
        std::size_t at = (std::size_t{y} * width + x) * 4;
        return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
    }
};

// Draws the same triangle under four combinations of front face and cull mode. A flipped y axis
// would show up twice: the winding would reverse, and the triangle would land at the bottom of the
// target instead of the top.
TEST_F(PipelineTest, CullingFollowsTheFrontFaceInAYUpClipSpace) {
    // Counter-clockwise with +y up, covering the top-left corner only.
    Buffer triangle = vertices({{{-1, 1, 0}, {255, 0, 0, 255}}, {{-1, 0, 0}, {255, 0, 0, 255}},
                                {{0, 1, 0}, {255, 0, 0, 255}}});
    struct Case {
        FrontFace front;
        CullMode cull;
        bool drawn;
    };
    for (Case c : {Case{FrontFace::Ccw, CullMode::Back, true}, Case{FrontFace::Cw, CullMode::Back, false},
                   Case{FrontFace::Ccw, CullMode::Front, false}, Case{FrontFace::Cw, CullMode::None, true}}) {
        // The tens digit is the front face and the units digit the cull mode, so a failure marked
        // 12 means Cw with Back.
        SCOPED_TRACE(static_cast<int>(c.front) * 10 + static_cast<int>(c.cull));
        RenderPipeline pipeline = coloured({PrimitiveTopology::TriangleList, std::nullopt, c.front, c.cull});
        Texture out = target(8, 8);
        CommandEncoder encoder = device.create_command_encoder("cull");
        {
            // The braces around the pass destroy it before encoder.finish() is called. Nothing
            // else here ends the pass, so the scope must stay.
            RenderPass pass = encoder.begin_render_pass({"cull", {{out.create_view(), LoadOp::Clear, StoreOp::Store, {}}}, {}});
            pass.set_pipeline(pipeline);
            pass.set_vertex_buffer(0, triangle);
            pass.draw(3);
        }
        queue.submit(encoder.finish());
        std::vector<std::uint8_t> bytes = read(out);
        // 8 * 8 pixels of 4 bytes. Asserting it stops the test before pixel() could read past the
        // end.
        ASSERT_EQ(bytes.size(), 256u);
        // The centre of pixel (0, 0) lies at (-0.875, 0.875) in clip space, well inside the
        // triangle, so no edge rule affects the result.
        EXPECT_EQ(pixel(bytes, 8, 0, 0)[0], c.drawn ? 255 : 0);
        EXPECT_EQ(pixel(bytes, 8, 0, 7)[0], 0);  // the bottom row stays clear
    }
}

TEST_F(PipelineTest, DepthTestKeepsTheNearerDraw) {
    // Depth is written and compared with Less. Both triangles are flat in z, so the slope term
    // adds nothing, and the constant bias is tiny beside the 0.5 that separates them.
    DepthStencilState depth{TextureFormat::Depth32Float, true, CompareFunction::Less, 2, 1.0f, 0.0f};
    RenderPipeline pipeline = coloured({}, depth);
    Texture out = target(4, 4);
    Texture depth_texture = device.create_texture({"depth", {4, 4, 1}, 1, 1, TextureDimension::D2,
                                                   TextureFormat::Depth32Float,
                                                   TextureUsage::RenderAttachment | TextureUsage::TextureBinding});
    Buffer near = vertices(fullscreen(0.25f, {255, 0, 0, 255}));
    Buffer far = vertices(fullscreen(0.75f, {0, 255, 0, 255}));
    CommandEncoder encoder = device.create_command_encoder("depth");
    {
        // Depth is cleared to 1.0, the farthest value, so the first draw at 0.25 passes Less and
        // stores its depth.
        RenderPass pass = encoder.begin_render_pass(
            {"depth", {{out.create_view(), LoadOp::Clear, StoreOp::Store, {}}},
             RenderPassDepthStencilAttachment{depth_texture.create_view(), LoadOp::Clear, StoreOp::Store, 1.0f}});
        pass.set_pipeline(pipeline);
        pass.set_vertex_buffer(0, near);
        pass.draw(3);
        // Drawing the farther triangle second makes the test meaningful: 0.75 is not less than
        // about 0.25, so its green is rejected. Without a working depth test it would simply paint
        // over the red.
        pass.set_vertex_buffer(0, far);
        pass.draw(3);
    }
    queue.submit(encoder.finish());
    std::vector<std::uint8_t> bytes = read(out);
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(pixel(bytes, 4, 2, 2), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

// The two targets differ in format, blending and write mask, so settings that leaked from one to
// the other would change the pixels checked at the end.
TEST_F(PipelineTest, TwoTargetsKeepTheirOwnBlendAndWriteMask) {
    ShaderModule module = glsl_module(device, "two", coloured_vs, two_targets_fs);
    // Source * 1 + destination * 1 for colour and alpha alike, so the result shows both the drawn
    // value and what was there before.
    BlendState add{{BlendOperation::Add, BlendFactor::One, BlendFactor::One},
                   {BlendOperation::Add, BlendFactor::One, BlendFactor::One}};
    RenderPipelineDescriptor d;
    d.label = "two targets";
    d.layout = device.create_pipeline_layout({"empty", {}});
    d.vertex = {module, "vs_main", {vertex_layout}};
    // Targets are matched by position: the first entry takes the shader's location 0 and the
    // second takes location 1. The attachments of the pass below must follow the same order.
    d.fragment = FragmentState{module, "fs_main",
                               {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::Red | ColorWrite::Alpha},
                                {TextureFormat::R8Unorm, add, ColorWrite::All}}};
    RenderPipeline pipeline = device.create_render_pipeline(d);
    ASSERT_TRUE(pipeline.is_valid());
    Texture first = target(4, 4);
    Texture second = target(4, 4, TextureFormat::R8Unorm);
    Buffer triangle = vertices(fullscreen(0, {0, 0, 0, 0}));
    CommandEncoder encoder = device.create_command_encoder("two");
    {
        RenderPass pass = encoder.begin_render_pass(
            {"two",
             {{first.create_view(), LoadOp::Clear, StoreOp::Store, {0, 0.5, 0, 0}},
              {second.create_view(), LoadOp::Clear, StoreOp::Store, {0.25, 0, 0, 0}}},
             {}});
        pass.set_pipeline(pipeline);
        pass.set_vertex_buffer(0, triangle);
        pass.draw(3);
    }
    queue.submit(encoder.finish());
    std::vector<std::uint8_t> a = read(first);
    std::vector<std::uint8_t> b = read(second);
    ASSERT_EQ(a.size(), 64u);
    ASSERT_EQ(b.size(), 16u);
    // The shader writes 1.0 to all four channels, but the mask lets only red and alpha through.
    // Green keeps its clear value of 0.5 and blue its 0.
    auto p = pixel(a, 4, 1, 1);
    EXPECT_EQ(p[0], 255);
    // 0.5 * 255 is 127.5, which may round to either side, hence the tolerance of 1.
    EXPECT_NEAR(p[1], 128, 1);  // kept from the clear by the mask
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
    // This format has one byte per pixel, so index 5 is 1 * 4 + 1, the same pixel (1, 1) as above.
    // 0.75 * 255 is 191.25.
    EXPECT_NEAR(b[5], 191, 1);  // 0.25 + 0.5
}

// Changes the rectangles between draws of one pass. Each draw must use the values set before it,
// not the last ones of the pass.
TEST_F(PipelineTest, ViewportAndScissorApplyPerDraw) {
    RenderPipeline pipeline = coloured({});
    Buffer red = vertices(fullscreen(0, {255, 0, 0, 255}));
    Buffer green = vertices(fullscreen(0, {0, 255, 0, 255}));
    Buffer blue = vertices(fullscreen(0, {0, 0, 255, 255}));
    Texture out = target(8, 8);
    CommandEncoder encoder = device.create_command_encoder("rects");
    {
        RenderPass pass = encoder.begin_render_pass({"rects", {{out.create_view(), LoadOp::Clear, StoreOp::Store, {}}}, {}});
        pass.set_pipeline(pipeline);
        // Limits red to columns 0 to 3. The triangle itself would fill the target.
        pass.set_scissor_rect(0, 0, 4, 8);
        pass.set_vertex_buffer(0, red);
        pass.draw(3);
        pass.set_scissor_rect(4, 0, 4, 8);
        pass.set_vertex_buffer(0, green);
        pass.draw(3);
        // The scissor has to be widened again. Left at columns 4 to 7, it would cut away all of
        // the blue draw, whose viewport covers columns 0 to 3.
        pass.set_scissor_rect(0, 0, 8, 8);
        // The viewport maps clip space to this square, and the parts of the triangle outside clip
        // space are clipped, so blue does not spill over its neighbours.
        pass.set_viewport(0, 4, 4, 4, 0, 1);  // the bottom-left quarter
        pass.set_vertex_buffer(0, blue);
        pass.draw(3);
    }
    queue.submit(encoder.finish());
    std::vector<std::uint8_t> bytes = read(out);
    ASSERT_EQ(bytes.size(), 256u);
    // One sample from each quarter: red at the top left, green at the top right, blue at the
    // bottom left, and green still at the bottom right, where blue must not reach.
    EXPECT_EQ(pixel(bytes, 8, 1, 1)[0], 255);
    EXPECT_EQ(pixel(bytes, 8, 6, 1)[1], 255);
    EXPECT_EQ(pixel(bytes, 8, 1, 6)[2], 255);
    EXPECT_EQ(pixel(bytes, 8, 6, 6)[1], 255);
}

TEST_F(PipelineTest, IndexedDrawsAndTheirBounds) {
    RenderPipeline pipeline = coloured({});
    // A byte of 9 becomes 9 / 255 in the shader and returns as 9 from the unorm target, so the
    // check can be exact.
    Buffer triangle = vertices(fullscreen(0, {9, 8, 7, 255}));
    const std::uint32_t indices[] = {0, 1, 2};
    Buffer index = device.create_buffer_init("indices", BufferUsage::Index,
                                             {reinterpret_cast<const std::uint8_t*>(indices), sizeof indices});
    Texture out = target(2, 2);
    // Records and submits a complete pass for the given index count, so the valid and the failing
    // draw differ in that number alone.
    auto record = [&](std::uint32_t count) {
        CommandEncoder encoder = device.create_command_encoder("indexed");
        {
            RenderPass pass = encoder.begin_render_pass({"indexed", {{out.create_view(), LoadOp::Clear, StoreOp::Store, {}}}, {}});
            pass.set_pipeline(pipeline);
            pass.set_vertex_buffer(0, triangle);
            pass.set_index_buffer(index, IndexFormat::Uint32);
            pass.draw_indexed(count);
        }
        queue.submit(encoder.finish());
    };
    record(3);
    EXPECT_EQ(read(out)[0], 9);
    // Four 32-bit indices need 16 bytes and the buffer holds 12. Recording and submission both run
    // inside the lambda, so the error is caught whichever step reports it.
    auto error = caught([&] { record(4); });
    ASSERT_TRUE(error);
    EXPECT_THAT(error->message, HasSubstr("run past the index buffer"));
}

// Five mistakes, each expected to give an error that names the culprit: a short vertex buffer, a
// wrong target format, a missing binding, a missing attribute and an unknown entry point.
TEST_F(PipelineTest, MismatchesAreCaughtBeforeTheDriver) {
    RenderPipeline pipeline = coloured({});
    // One vertex is 16 bytes, while the draw of three below needs 48.
    Buffer short_buffer = vertices({{{0, 0, 0}, {0, 0, 0, 0}}});
    Texture out = target(2, 2);
    auto too_few_vertices = caught([&] {
        CommandEncoder encoder = device.create_command_encoder("short");
        {
            RenderPass pass = encoder.begin_render_pass({"short", {{out.create_view(), LoadOp::Clear, StoreOp::Store, {}}}, {}});
            pass.set_pipeline(pipeline);
            pass.set_vertex_buffer(0, short_buffer);
            pass.draw(3);
        }
        queue.submit(encoder.finish());
    });
    ASSERT_TRUE(too_few_vertices);
    EXPECT_THAT(too_few_vertices->message, HasSubstr("vertex buffer 0"));

    // The pipeline was built for Rgba8Unorm. No draw follows, so setting the pipeline in this pass
    // has to be enough for the error.
    Texture other = target(2, 2, TextureFormat::Rgba16Float);
    auto wrong_target = caught([&] {
        CommandEncoder encoder = device.create_command_encoder("format");
        {
            RenderPass pass = encoder.begin_render_pass({"format", {{other.create_view(), LoadOp::Clear, StoreOp::Store, {}}}, {}});
            pass.set_pipeline(pipeline);
        }
        queue.submit(encoder.finish());
    });
    ASSERT_TRUE(wrong_target);
    EXPECT_THAT(wrong_target->message, HasSubstr("other formats"));

    // Reads a uniform from set 0, binding 0, which a layout without groups cannot provide. The
    // message checked below spells the same place as group and binding.
    const char* uniform_fs = R"(#version 450
layout(set = 0, binding = 0) uniform U { vec4 c; } u;
layout(location = 0) out vec4 colour;
void main() { colour = u.c; })";
    ShaderModule module = glsl_module(device, "needs a group", coloured_vs, uniform_fs);
    auto missing_binding = caught([&] {
        RenderPipelineDescriptor d;
        d.layout = device.create_pipeline_layout({"empty", {}});
        d.vertex = {module, "vs_main", {vertex_layout}};
        d.fragment = FragmentState{module, "fs_main", {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All}}};
        // Creation still returns a handle after the error, and that handle must report itself as
        // invalid.
        EXPECT_FALSE(device.create_render_pipeline(d).is_valid());
    });
    ASSERT_TRUE(missing_binding);
    EXPECT_THAT(missing_binding->message, HasSubstr("@group(0) @binding(0)"));

    auto no_attribute = caught([&] {
        RenderPipelineDescriptor d;
        d.layout = device.create_pipeline_layout({"empty", {}});
        // The stride stays 16, but no attribute supplies location 1, which coloured_vs reads. No
        // fragment stage is set, so the uniform that failed above plays no part here.
        VertexBufferLayout positions_only{16, VertexStepMode::Vertex, {{VertexFormat::Float32x3, 0, 0}}};
        d.vertex = {module, "vs_main", {positions_only}};
        device.create_render_pipeline(d);
    });
    ASSERT_TRUE(no_attribute);
    EXPECT_THAT(no_attribute->message, HasSubstr("location 1"));

    auto no_entry = caught([&] {
        RenderPipelineDescriptor d;
        d.layout = device.create_pipeline_layout({"empty", {}});
        // The words are swapped compared with vs_main, the name that the other pipelines use.
        d.vertex = {module, "main_vs", {vertex_layout}};
        device.create_render_pipeline(d);
    });
    ASSERT_TRUE(no_entry);
    EXPECT_THAT(no_entry->message, HasSubstr("no vertex entry point \"main_vs\""));
}

// Four groups of 64 invocations cover the 256 values exactly once per dispatch. Two dispatches
// double each value twice, so 5 becomes 10 and then 20.
TEST_F(PipelineTest, ComputeDoublesAStorageBuffer) {
    auto spirv = compile_glsl(R"(#version 450
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) buffer Data { uint v[]; } data;
void main() { data.v[gl_GlobalInvocationID.x] *= 2u; })",
                              ShaderStage::Compute);
    ASSERT_TRUE(spirv) << spirv.error();
    ShaderModule module = device.create_shader_module({"double", {{"main", ShaderStage::Compute, *spirv}}});
    BindGroupLayout layout = device.create_bind_group_layout(
        {"data", {{0, ShaderStage::Compute, BufferBindingLayout{BufferBindingType::Storage}}}});
    ComputePipeline pipeline =
        device.create_compute_pipeline({"double", device.create_pipeline_layout({"data", {layout}}), module, "main"});
    std::vector<std::uint32_t> values(256);
    for (std::uint32_t i = 0; i < values.size(); ++i) values[i] = i;
    // CopySrc is needed besides Storage because the results are copied out of this buffer into
    // another one.
    Buffer data = device.create_buffer_init("data", BufferUsage::Storage | BufferUsage::CopySrc,
                                            {reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * 4});
    Buffer copied = device.create_buffer({"copied", 1024, BufferUsage::CopySrc | BufferUsage::CopyDst, false});
    BindGroup group = device.create_bind_group({"data", layout, {{0, BufferBinding{data}}}});
    CommandEncoder encoder = device.create_command_encoder("compute");
    {
        ComputePass pass = encoder.begin_compute_pass("double");
        pass.set_pipeline(pipeline);
        pass.set_bind_group(0, group);
        pass.dispatch_workgroups(4);
        // Without ordering between the dispatches, both could read the starting value, and 5 would
        // end as 10.
        pass.dispatch_workgroups(4);  // sees the first dispatch's writes
    }
    encoder.copy_buffer_to_buffer(data, 0, copied, 0, 1024);  // recorded after the pass, so it sees its writes
    queue.submit(encoder.finish());
    auto bytes = read_buffer(device, queue, copied);
    ASSERT_TRUE(bytes) << bytes.error();
    ASSERT_EQ(bytes->size(), 1024u);
    std::vector<std::uint32_t> result(256);
    // Copying the bytes avoids reading them through a pointer of another type, which could break
    // aliasing and alignment rules.
    std::memcpy(result.data(), bytes->data(), 1024);
    // Stops at the first wrong value and prints its index.
    for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(result[i], i * 4) << i;
}

TEST_F(PipelineTest, SamplerAndTextureRulesAreChecked) {
    struct Case {
        const char* what;
        SamplerDescriptor descriptor;
    };
    // Only the anisotropy is raised, so the filters keep their defaults and the combination must
    // be refused.
    SamplerDescriptor anisotropic_nearest;
    anisotropic_nearest.max_anisotropy = 8;
    // The lower limit of 4 lies above the upper limit of 1, which leaves an empty range.
    SamplerDescriptor inverted;
    inverted.lod_min_clamp = 4;
    inverted.lod_max_clamp = 1;
    for (const Case& c : {Case{"anisotropy without linear filters", anisotropic_nearest}, Case{"lod range", inverted}}) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(caught([&] { device.create_sampler(c.descriptor); }));
    }
    // The accepted counterpart: all three filters are linear, which anisotropy of 16 requires, and
    // the range from 0 to 32 is in order.
    SamplerDescriptor good{"model", AddressMode::Repeat, AddressMode::ClampToEdge, AddressMode::ClampToEdge,
                           FilterMode::Linear, FilterMode::Linear, FilterMode::Linear, 0, 32, std::nullopt, 16};
    EXPECT_FALSE(caught([&] { EXPECT_TRUE(device.create_sampler(good).is_valid()); }));
    // Starts from the valid sampler, adds a comparison and turns anisotropy off. Both must be
    // accepted without an error.
    SamplerDescriptor shadow = good;
    shadow.compare = CompareFunction::LessEqual;
    shadow.max_anisotropy = 1;
    EXPECT_FALSE(caught([&] { EXPECT_TRUE(device.create_sampler(shadow).is_valid()); }));

    Texture layers = device.create_texture({"layers", {16, 16, 3}, 1, 1, TextureDimension::D2,
                                            TextureFormat::Depth32Float,
                                            TextureUsage::RenderAttachment | TextureUsage::TextureBinding});
    TextureViewDescriptor one_layer;
    one_layer.dimension = TextureViewDimension::D2;
    // The texture has three layers, numbered 0 to 2, so this is the last one that a view can start
    // at.
    one_layer.base_array_layer = 2;
    EXPECT_FALSE(caught([&] { EXPECT_TRUE(layers.create_view(one_layer).is_valid()); }));
    EXPECT_FALSE(caught([&] { EXPECT_TRUE(layers.create_view().is_valid()); }));  // a 2-D array of 3
    // One past the last layer, so the same view description must now fail.
    one_layer.base_array_layer = 3;
    EXPECT_TRUE(caught([&] { layers.create_view(one_layer); }));
}

}  // namespace
}  // namespace gpu::testing
