/*
 * Draws textured world-space quads over a finished colour and depth picture. `create` builds the
 * pipelines, layouts and samplers once, and `upload` then registers textures by id. `draw_rect`
 * has `batch` sort the quads into runs, expands them into one vertex buffer and issues one draw
 * per run; quads whose texture has not been uploaded are left out. The list indices agree across
 * these steps: a run's blend picks the pipeline pair, and its flags pick the entry within a pair.
 */
#include "zvk_render/effects.hpp"

#include "zvk_render/bytes.hpp"
#include "zvk_render/overlay.hpp"
#include "zvk_render/shader_text.hpp"

namespace zvk_render::effects {
namespace {

// Has to follow `EffectVertex` field by field: 3 floats at 0, 2 at 12 and 4 at 20 make its 36
// bytes.
gpu::VertexBufferLayout vertex_layout() {
    using VF = gpu::VertexFormat;
    return {sizeof(EffectVertex), gpu::VertexStepMode::Vertex,
            {{VF::Float32x3, 0, 0}, {VF::Float32x2, 12, 1}, {VF::Float32x4, 20, 2}}};
}

gpu::Sampler make_sampler(const gpu::Device& device, const char* label, gpu::AddressMode uv) {
    gpu::SamplerDescriptor s;
    s.label = label;
    s.address_mode_u = s.address_mode_v = uv;
    s.mag_filter = s.min_filter = s.mipmap_filter = gpu::FilterMode::Linear;
    return device.create_sampler(s);
}

}  // namespace

// `batch` stores this mapped value in its runs, so it has to be a valid index into
// `Effects::pipelines`. Quads whose differing blend values map to the same entry can share a run.
std::uint8_t blend_entry(std::uint8_t blend) { return overlay::blend_index(blend); }

Effects Effects::create(const gpu::Device& device, gpu::TextureFormat target_format) {
    using gpu::ShaderStage::Fragment;
    using gpu::ShaderStage::Vertex;
    Effects e;
    const gpu::ShaderModule shader = device.create_shader_module({"effects", {}, std::string(effects_wgsl)});
    e.frame_layout = device.create_bind_group_layout(
        {"effects frame", {{0, Vertex, gpu::BufferBindingLayout{gpu::BufferBindingType::Uniform}}}});
    e.texture_layout = device.create_bind_group_layout(
        {"effects texture",
         {{0, Fragment, gpu::TextureBindingLayout{gpu::TextureSampleType::Float}},
          {1, Fragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}}}});
    // The order sets the group numbers that drawing binds: 0 for the frame, 1 for the texture.
    const gpu::PipelineLayout layout = device.create_pipeline_layout({"effects", {e.frame_layout, e.texture_layout}});
    // Pipelines are pushed in the order of the overlay's list, so an entry's position there is
    // also its index in `pipelines`.
    for (const overlay::Blend& blend : overlay::blends) {
        std::array<gpu::RenderPipeline, 2> pair;
        // `write` doubles as the index in the pair: 0 leaves depth alone, 1 writes it. Both still
        // test against it.
        for (int write = 0; write < 2; ++write) {
            gpu::RenderPipelineDescriptor d;
            d.label = "effects";
            d.layout = layout;
            d.vertex = {shader, "vs_main", {vertex_layout()}};
            d.primitive.topology = gpu::PrimitiveTopology::TriangleList;
            d.primitive.front_face = gpu::FrontFace::Ccw;
            // Without culling a quad shows from either side, whichever way its corners wind.
            d.primitive.cull_mode = gpu::CullMode::None;
            d.depth_stencil = gpu::DepthStencilState{gpu::TextureFormat::Depth32Float, write == 1,
                                                     gpu::CompareFunction::LessEqual};
            d.fragment = gpu::FragmentState{shader, "fs_main", {overlay::colour_target(target_format, blend)}};
            pair[write] = device.create_render_pipeline(d);
        }
        e.pipelines.push_back(std::move(pair));
    }
    e.sampler = make_sampler(device, "effects", gpu::AddressMode::ClampToEdge);
    e.repeat_sampler = make_sampler(device, "effects, repeating", gpu::AddressMode::Repeat);
    return e;
}

void Effects::upload(const Gpu& gpu, std::uint64_t id, std::uint32_t width, std::uint32_t height,
                     const std::vector<std::vector<std::uint8_t>>& levels) {
    // A texture needs at least one mip level, so an empty list still makes one, which is left
    // unwritten.
    const auto count = static_cast<std::uint32_t>(std::max<std::size_t>(levels.size(), 1));
    const gpu::Texture texture =
        gpu.device.create_texture({"effects texture", {width, height, 1}, count, 1, gpu::TextureDimension::D2,
                                   gpu::TextureFormat::Rgba8Unorm,
                                   gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
    gpu::Queue queue = gpu.queue;
    for (std::uint32_t i = 0; i < levels.size(); ++i) {
        // Each level halves the one before but stays at least 1 wide and high: 8x2 goes to 4x1,
        // 2x1 and 1x1. `levels[i]` has to hold 4 * w * h bytes, rows without padding.
        const std::uint32_t w = std::max(1u, width >> i);
        const std::uint32_t h = std::max(1u, height >> i);
        queue.write_texture({texture, i}, levels[i], {0, 4 * w, h}, {w, h, 1});
    }
    const gpu::TextureView view = texture.create_view();
    // Uploading an id again replaces both of its groups. They share one view and differ only in
    // the sampler, clamping at 0 and repeating at 1.
    textures[id] = {
        gpu.device.create_bind_group({"effects texture", texture_layout, {{0, view}, {1, sampler}}}),
        gpu.device.create_bind_group({"effects texture", texture_layout, {{0, view}, {1, repeat_sampler}}})};
}

void Effects::draw(const Gpu& gpu, const gpu::TextureView& colour, const gpu::TextureView& depth, std::uint32_t width,
                   std::uint32_t height, const Camera& camera, std::span<const EffectQuad> quads) const {
    draw_rect(gpu, colour, depth, {0, 0, width, height}, camera, quads);
}

void Effects::draw_rect(const Gpu& gpu, const gpu::TextureView& colour, const gpu::TextureView& depth,
                        const std::array<std::uint32_t, 4>& rect, const Camera& camera,
                        std::span<const EffectQuad> quads) const {
    // Keeps only quads whose id is in `textures`, so the `at` in the drawing loop finds each run's
    // texture.
    const Batches batches = batch(quads, [&](std::uint64_t id) { return textures.count(id) != 0; });
    if (batches.order.empty()) return;
    std::vector<EffectVertex> list;
    list.reserve(batches.order.size() * 6);
    // Six vertices per quad in drawing order, so the quad at position k of `order` starts at
    // vertex 6 * k. The draw calls rely on this.
    for (std::size_t i : batches.order) {
        const auto& c = quads[i].corners;
        list.insert(list.end(), {c[0], c[1], c[2], c[2], c[1], c[3]});
    }
    const gpu::Buffer vertices = gpu.device.create_buffer_init(
        "effects", gpu::BufferUsage::Vertex, as_bytes(list.data(), list.size() * sizeof(EffectVertex)));
    // Taken from the rectangle, not the whole target, so a part of the screen keeps its
    // proportions: 200 by 100 gives 2. The lower bound of 1 avoids dividing by a zero height.
    const float aspect = static_cast<float>(rect[2]) / static_cast<float>(std::max(rect[3], 1u));
    const Mat4 view_proj = camera.view_proj(aspect);
    const gpu::Buffer frame = gpu.device.create_buffer_init("effects frame", gpu::BufferUsage::Uniform,
                                                            as_bytes(view_proj.data(), sizeof(view_proj)));
    const gpu::BindGroup frame_group =
        gpu.device.create_bind_group({"effects frame", frame_layout, {{0, gpu::BufferBinding{frame}}}});

    gpu::CommandEncoder encoder = gpu.device.create_command_encoder("effects");
    {
        gpu::RenderPassDescriptor d;
        d.label = "effects";
        // Colour and depth are both loaded, not cleared: the quads go over the existing picture
        // and are hidden by the depth already there.
        d.color_attachments.push_back({colour, gpu::LoadOp::Load, gpu::StoreOp::Store, {}});
        d.depth_stencil_attachment =
            gpu::RenderPassDepthStencilAttachment{depth, gpu::LoadOp::Load, gpu::StoreOp::Store, 1.0f, false};
        gpu::RenderPass pass = encoder.begin_render_pass(d);
        // The viewport maps the camera's picture onto the rectangle; the scissor below cuts off
        // whatever would fall outside it.
        pass.set_viewport(static_cast<float>(rect[0]), static_cast<float>(rect[1]), static_cast<float>(rect[2]),
                          static_cast<float>(rect[3]), 0.0f, 1.0f);
        pass.set_scissor_rect(rect[0], rect[1], rect[2], rect[3]);
        pass.set_vertex_buffer(0, vertices);
        pass.set_bind_group(0, frame_group);
        for (const Run& run : batches.runs) {
            pass.set_pipeline(pipelines[run.blend][run.depth_write ? 1 : 0]);
            pass.set_bind_group(1, textures.at(run.texture)[run.repeat ? 1 : 0]);
            // Quad counts become vertex counts: a run with first 2 and count 3 draws 18 vertices
            // from vertex 12.
            pass.draw(static_cast<std::uint32_t>(run.count * 6), 1, static_cast<std::uint32_t>(run.first * 6), 0);
        }
        // The pass has to be ended before the encoder is finished.
        pass.end();
    }
    gpu::Queue queue = gpu.queue;
    queue.submit(encoder.finish());
}

}  // namespace zvk_render::effects
