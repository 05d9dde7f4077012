// The GPU layer on its own: a frame of 1,000 textured quads into a
// 1280 x 720 target, and a 1080p read-back.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "gpu/test_support.hpp"

namespace {

using namespace gpu;

// Times two GPU round trips without a window: drawing many small textured quads, and copying a
// large texture back to memory. The quad benchmark creates its pipeline, texture, bindings and
// vertices once, then uploads, records, submits and waits in every iteration. Both benchmarks get
// their own device from open, which ends the process if there is none.
const char* quad_vs = R"(#version 450
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 0) out vec2 v_uv;
void main() { v_uv = uv; gl_Position = vec4(position, 0.0, 1.0); })";

// Bindings 0 and 1 of set 0 must agree with the bind group layout and the bind group made in the
// benchmark.
const char* quad_fs = R"(#version 450
layout(set = 0, binding = 0) uniform texture2D tex;
layout(set = 0, binding = 1) uniform sampler samp;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 colour;
void main() { colour = texture(sampler2D(tex, samp), v_uv); })";

testing::Headless open() {
    auto gpu = testing::open_headless(false);
    if (!gpu) {
        std::fprintf(stderr, "no GPU: %s\n", gpu.error().c_str());
        std::exit(1);
    }
    return std::move(*gpu);
}

void BM_ThousandTexturedQuads(benchmark::State& state) {
    testing::Headless gpu = open();
    Device& device = gpu.device;
    BindGroupLayout layout = device.create_bind_group_layout(
        {"quad", {{0, ShaderStage::Fragment, TextureBindingLayout{}}, {1, ShaderStage::Fragment, SamplerBindingLayout{}}}});
    ShaderModule module = testing::glsl_module(device, "quad", quad_vs, quad_fs);
    RenderPipelineDescriptor d;
    d.label = "quad";
    d.layout = device.create_pipeline_layout({"quad", {layout}});
    // A vertex is four floats, 16 bytes: the position at offset 0 feeds location 0 and the uv at
    // offset 8 feeds location 1.
    d.vertex = {module, "vs_main", {{16, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}, {VertexFormat::Float32x2, 8, 1}}}}};
    // Colour is mixed by source alpha. The alpha factors keep an opaque target opaque: the texel
    // alpha of 200/255 gives 0.78 + 1 x 0.22 = 1.
    BlendState alpha{{BlendOperation::Add, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha},
                     {BlendOperation::Add, BlendFactor::One, BlendFactor::OneMinusSrcAlpha}};
    // The format has to equal that of the target texture the pass draws into.
    d.fragment = FragmentState{module, "fs_main", {{TextureFormat::Rgba8UnormSrgb, alpha, ColorWrite::All}}};
    RenderPipeline pipeline = device.create_render_pipeline(d);

    Texture picture = device.create_texture({"picture", {64, 64, 1}, 1, 1, TextureDimension::D2, TextureFormat::Rgba8Unorm,
                                             TextureUsage::TextureBinding | TextureUsage::CopyDst});
    std::vector<std::uint8_t> texels(64 * 64 * 4, 200);
    // A row is 64 texels of 4 bytes, hence 256 bytes, and there are 64 rows.
    gpu.queue.write_texture({picture}, texels, {0, 256, 64}, {64, 64, 1});
    SamplerDescriptor linear;
    linear.mag_filter = linear.min_filter = FilterMode::Linear;
    BindGroup group = device.create_bind_group({"quad", layout, {{0, picture.create_view()}, {1, device.create_sampler(linear)}}});

    constexpr int quads = 1000;
    std::vector<float> vertices;
    for (int q = 0; q < quads; ++q) {
        // The quads form 40 columns and 25 rows, 0.05 and 0.08 apart. Quad 41 starts at (-0.95,
        // -0.92). At 0.1 wide and high they overlap their neighbours, so blending has work to do,
        // and the last column and row reach past the edge.
        float x = -1.0f + 2.0f * static_cast<float>(q % 40) / 40.0f;
        float y = -1.0f + 2.0f * static_cast<float>(q / 40) / 25.0f;
        float w = 0.1f;
        float corners[6][4] = {{x, y, 0, 0}, {x + w, y, 1, 0}, {x, y + w, 0, 1},
                               {x, y + w, 0, 1}, {x + w, y, 1, 0}, {x + w, y + w, 1, 1}};
        for (auto& corner : corners) vertices.insert(vertices.end(), corner, corner + 4);
    }
    // The span only points into the vector, which must stay unchanged while the loop uploads from
    // it: 6,000 vertices, 96,000 bytes.
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * 4);
    Buffer buffer = device.create_buffer({"quads", bytes.size(), BufferUsage::Vertex | BufferUsage::CopyDst, false});
    Texture target = device.create_texture({"target", {1280, 720, 1}, 1, 1, TextureDimension::D2,
                                            TextureFormat::Rgba8UnormSrgb, TextureUsage::RenderAttachment});
    TextureView view = target.create_view();

    for (auto _ : state) {
        gpu.queue.write_buffer(buffer, 0, bytes);
        CommandEncoder encoder = device.create_command_encoder("frame");
        {
            // The pass lives in its own scope so that it ends before the encoder is finished.
            RenderPass pass = encoder.begin_render_pass({"frame", {{view, LoadOp::Clear, StoreOp::Store, {0, 0, 0, 1}}}, {}});
            pass.set_pipeline(pipeline);
            pass.set_bind_group(0, group);
            pass.set_vertex_buffer(0, buffer);
            // One draw per quad is deliberate load: quad 2 starts at vertex 12, and a single call
            // would hide the cost per draw.
            for (std::uint32_t q = 0; q < quads; ++q) pass.draw(6, 1, q * 6);
        }
        gpu.queue.submit(encoder.finish());
        // Waiting puts the GPU's work inside the measured time and keeps frames from piling up.
        if (!device.poll(PollType::Wait)) state.SkipWithError("poll failed");
    }
}
BENCHMARK(BM_ThousandTexturedQuads)->Unit(benchmark::kMillisecond);

void BM_ReadBack1080p(benchmark::State& state) {
    testing::Headless gpu = open();
    // Nothing is drawn into this texture, so only the read-back is timed: 1920 x 1080 x 4 bytes,
    // about 8.3 MB.
    Texture texture = gpu.device.create_texture({"frame", {1920, 1080, 1}, 1, 1, TextureDimension::D2,
                                                 TextureFormat::Rgba8Unorm,
                                                 TextureUsage::RenderAttachment | TextureUsage::CopySrc});
    for (auto _ : state) {
        auto bytes = testing::read_texture(gpu.device, gpu.queue, texture);
        if (!bytes) state.SkipWithError(bytes.error().c_str());
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadBack1080p)->Unit(benchmark::kMillisecond);

}  // namespace
