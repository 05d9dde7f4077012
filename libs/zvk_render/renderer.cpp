/*
 * Creates the model renderer's layouts, pipelines, samplers and frame buffer, and records its
 * draws. `Renderer::create` sets up what later calls share; `draw_rect` then either hands the draw
 * to the remastered lighting or writes the frame uniform and records one render pass. For that
 * pass the models are flattened into a list of meshes ordered by layer, and the loop over the list
 * tracks what is bound so that it can skip repeated state changes. Bind group 0 holds the frame, 1
 * a model's bones and 2 a material. `animate` changes materials between draws, so it has to run
 * before the draw that should show its result.
 */
#include "zvk_render/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zvk_core/cast.hpp"
#include "zvk_render/bytes.hpp"
#include "zvk_render/remaster/lighting.hpp"
#include "zvk_render/shader_text.hpp"

namespace zvk_render {
namespace {

// Opaque and DepthOnly both come back without blending. What tells them apart is the colour write
// mask that `model_pipelines` sets.
std::optional<gpu::BlendState> blend_state(Blend blend) {
    using F = gpu::BlendFactor;
    using O = gpu::BlendOperation;
    switch (blend) {
        // The alpha channel uses One instead of SrcAlpha so that coverage adds up: 0.5 drawn over
        // 0.5 gives 0.5 + 0.5 x 0.5 = 0.75.
        case Blend::Alpha: return gpu::BlendState{{O::Add, F::SrcAlpha, F::OneMinusSrcAlpha}, {O::Add, F::One, F::OneMinusSrcAlpha}};
        // 2 x source x destination.
        case Blend::Lightmap: return gpu::BlendState{{O::Add, F::Dst, F::Src}, {O::Add, F::Zero, F::One}};
        // The source is scaled by its alpha and added, so nothing behind it gets darker. Zero and
        // One in the alpha part leave the target's alpha as it was.
        case Blend::Additive: return gpu::BlendState{{O::Add, F::SrcAlpha, F::One}, {O::Add, F::Zero, F::One}};
        case Blend::Opaque:
        case Blend::DepthOnly: return std::nullopt;
    }
    return std::nullopt;
}

// The offsets are the running sum of the sizes before them: 12 + 12 + 8 + 4 + 4 = 40 bytes. They
// are written out by hand while the stride comes from `sizeof(Vertex)`, so a change to `Vertex`
// needs the same change here and in the shader's locations 0 to 4.
gpu::VertexBufferLayout vertex_layout() {
    using VF = gpu::VertexFormat;
    return {sizeof(Vertex), gpu::VertexStepMode::Vertex,
            {{VF::Float32x3, 0, 0}, {VF::Float32x3, 12, 1}, {VF::Float32x2, 24, 2}, {VF::Unorm8x4, 32, 3},
             {VF::Uint32, 36, 4}}};
}

}  // namespace

// Names just what departs from a one-sided pipeline that writes depth, so {Opaque, true, false} is
// plain "Opaque".
std::string pipeline_label(const PipelineKey& key) {
    std::string label = blend_name(key.blend);
    if (!key.depth_write) label += ", no depth write";
    if (key.two_sided) label += ", two-sided";
    return label;
}

// Builds 5 x 2 x 2 = 20 pipelines up front. `draw_meshes` looks them up with `at`, which throws on
// a missing key, so a new blend mode has to join the list in this loop before a material may use
// it.
Pipelines model_pipelines(const gpu::Device& device, const gpu::PipelineLayout& layout,
                          const gpu::ShaderModule& shader, gpu::TextureFormat colour_format,
                          std::span<const gpu::TextureFormat> extra_targets) {
    Pipelines out;
    for (Blend blend : {Blend::Opaque, Blend::Alpha, Blend::Lightmap, Blend::Additive, Blend::DepthOnly}) {
        for (bool depth_write : {false, true}) {
            for (bool two_sided : {false, true}) {
                const PipelineKey key{blend, depth_write, two_sided};
                gpu::RenderPipelineDescriptor d;
                d.label = pipeline_label(key);
                d.layout = layout;
                d.vertex = {shader, "vs_main", {vertex_layout()}};
                d.primitive.topology = gpu::PrimitiveTopology::TriangleList;
                d.primitive.front_face = gpu::FrontFace::Cw;
                d.primitive.cull_mode = two_sided ? gpu::CullMode::None : gpu::CullMode::Back;
                // LessEqual lets a surface pass at a depth that is already stored. The colour draw
                // after a depth pre-pass and a lightmap lying exactly on its base both depend on
                // it; with Less they would vanish.
                d.depth_stencil = gpu::DepthStencilState{gpu::TextureFormat::Depth32Float, depth_write,
                                                         gpu::CompareFunction::LessEqual};
                gpu::FragmentState fragment{shader, "fs_main", {}};
                // A depth-only pipeline still names the colour target, because a pipeline's
                // targets must match the pass's attachments, but its mask of 0 writes no channel.
                fragment.targets.push_back({colour_format, blend_state(blend),
                                            blend == Blend::DepthOnly ? 0u : std::uint32_t{gpu::ColorWrite::All}});
                for (gpu::TextureFormat extra : extra_targets) {
                    // With a mask of 0 a blended surface leaves in the extra targets what the
                    // opaque surface behind it wrote.
                    fragment.targets.push_back(
                        {extra, std::nullopt, blend == Blend::Opaque ? std::uint32_t{gpu::ColorWrite::All} : 0u});
                }
                d.fragment = std::move(fragment);
                out.emplace(key, device.create_render_pipeline(d));
            }
        }
    }
    return out;
}

// The order of steps matters: the bind group layouts go into the pipeline layout, that goes into
// the pipelines, and `image_format` has to be known before the white texture is uploaded in it.
Renderer Renderer::create(const gpu::Device& device, gpu::Queue queue, gpu::TextureFormat target_format) {
    using gpu::ShaderStage::Fragment;
    using gpu::ShaderStage::Vertex;
    Renderer r;
    r.shader = device.create_shader_module({"model", {}, std::string(shader_wgsl)});
    r.frame_layout = device.create_bind_group_layout(
        {"frame", {{0, Vertex | Fragment, gpu::BufferBindingLayout{gpu::BufferBindingType::Uniform}}}});
    r.bones_layout = device.create_bind_group_layout(
        {"bones", {{0, Vertex, gpu::BufferBindingLayout{gpu::BufferBindingType::ReadOnlyStorage}}}});
    r.material_layout = device.create_bind_group_layout(
        {"material",
         {{0, Fragment, gpu::TextureBindingLayout{gpu::TextureSampleType::Float}},
          {1, Fragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}},
          {2, Fragment, gpu::BufferBindingLayout{gpu::BufferBindingType::Uniform}}}});
    // The position in this list is the group number that the `set_bind_group` calls use: 0 frame,
    // 1 bones, 2 material.
    r.pipeline_layout =
        device.create_pipeline_layout({"model", {r.frame_layout, r.bones_layout, r.material_layout}});
    r.target_format = target_format;
    r.pipelines = model_pipelines(device, r.pipeline_layout, r.shader, target_format, {});
    // 176 bytes are the 44 floats that `draw_rect` fills; the two sizes have to change together.
    r.frame_buffer =
        device.create_buffer({"frame", 176, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false});
    r.frame_bind_group = device.create_bind_group({"frame", r.frame_layout, {{0, gpu::BufferBinding{r.frame_buffer}}}});
    // The index is a pair of bits: bit 0 repeats along u and bit 1 along v. Sampler 0 clamps both
    // ways, 1 repeats u alone and 3 repeats both.
    for (std::uint32_t i = 0; i < 4; ++i) {
        gpu::SamplerDescriptor s;
        s.label = "model";
        s.address_mode_u = (i & 1) ? gpu::AddressMode::Repeat : gpu::AddressMode::ClampToEdge;
        s.address_mode_v = (i & 2) ? gpu::AddressMode::Repeat : gpu::AddressMode::ClampToEdge;
        s.mag_filter = s.min_filter = s.mipmap_filter = gpu::FilterMode::Linear;
        // WebGPU accepts an anisotropy above 1 only when all three filters are linear.
        s.max_anisotropy = 16;
        r.samplers[i] = device.create_sampler(s);
    }
    // Images follow the target. An sRGB target encodes on write, so its images are decoded on read
    // and the shading works on linear values; a plain target gets its bytes unconverted both ways.
    r.image_format = gpu::format_info(target_format).is_srgb ? gpu::TextureFormat::Rgba8UnormSrgb
                                                            : gpu::TextureFormat::Rgba8Unorm;
    r.white = upload_texture(device, queue, r.image_format, 1, 1, {{0xFF, 0xFF, 0xFF, 0xFF}}, "white");
    return r;
}

void Renderer::draw(const Gpu& gpu, const gpu::TextureView& colour, const gpu::TextureView& depth,
                    std::uint32_t width, std::uint32_t height, const Camera& camera,
                    std::span<const GpuModel* const> models) {
    draw_rect(gpu, colour, depth, {0, 0, width, height}, true, camera, models);
}

// With `clear` set the whole attachments are cleared, not just `rect`, since a load operation
// ignores viewport and scissor. To put several rects into one target, clear with the first and
// load with the others.
void Renderer::draw_rect(const Gpu& gpu, const gpu::TextureView& colour, const gpu::TextureView& depth,
                         const Rect& rect, bool clear, const Camera& camera, std::span<const GpuModel* const> models) {
    if (remastered) {
        if (!lighting) lighting = remaster::Lighting::create(*this, gpu.device);
        lighting->draw(*this, gpu, colour, depth, rect, clear, camera, models);
        return;
    }
    // The height counts as at least 1, so an empty rect does not divide by zero.
    const float aspect = static_cast<float>(rect[2]) / static_cast<float>(std::max(rect[3], 1u));
    // Laid out in rows of four floats for the shader: 0 to 15 the matrix, 16 to 18 the ambient,
    // from 20 three directions, from 32 three colours. The fill light (i = 1) has its direction at
    // 24 to 26 and its colour at 36 to 38; each fourth float stays 0 as padding.
    std::array<float, 44> frame{};
    const Mat4 view_proj = camera.view_proj(aspect);
    std::memcpy(frame.data(), view_proj.data(), 64);
    const Light* each[3] = {&lights.sun, &lights.fill, &lights.kick};
    for (int i = 0; i < 3; ++i) {
        frame[16 + i] = lights.ambient[i];
        for (int k = 0; k < 3; ++k) {
            frame[20 + 4 * i + k] = each[i]->direction[k];
            frame[32 + 4 * i + k] = each[i]->colour[k];
        }
    }
    gpu::Queue queue = gpu.queue;
    // A queue write lands before the next submit. As each call submits its own encoder, several
    // draws can reuse this one buffer and still see their own values.
    queue.write_buffer(frame_buffer, 0, as_bytes(frame.data(), sizeof(frame)));

    gpu::CommandEncoder encoder = gpu.device.create_command_encoder("models");
    {
        gpu::RenderPassDescriptor d;
        d.label = "models";
        d.color_attachments.push_back({colour, clear ? gpu::LoadOp::Clear : gpu::LoadOp::Load, gpu::StoreOp::Store,
                                       {clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]}});
        // Depth clears to 1, the far end. It is stored, so a later draw with `clear` off is still
        // tested against what is here.
        d.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{
            depth, clear ? gpu::LoadOp::Clear : gpu::LoadOp::Load, gpu::StoreOp::Store, 1.0f, false};
        gpu::RenderPass pass = encoder.begin_render_pass(d);
        pass.set_viewport(static_cast<float>(rect[0]), static_cast<float>(rect[1]), static_cast<float>(rect[2]),
                          static_cast<float>(rect[3]), 0.0f, 1.0f);
        pass.set_scissor_rect(rect[0], rect[1], rect[2], rect[3]);
        pass.set_bind_group(0, frame_bind_group);
        // The empty pack sends each material to the stock pipelines, whatever shader number it
        // carries.
        draw_layers(pass, pipelines, {}, models);
        pass.end();
    }
    queue.submit(encoder.finish());
}

namespace {

// The distinct layers of `models`' materials, lowest first.
std::vector<std::uint16_t> model_layers(std::span<const GpuModel* const> models) {
    std::vector<std::uint16_t> layers;
    for (const GpuModel* model : models) {
        for (const GpuMaterial& m : model->materials) layers.push_back(m.layer);
    }
    std::sort(layers.begin(), layers.end());
    // `unique` drops neighbouring duplicates only, hence the sort before it: 3, 0, 3 becomes 0, 3,
    // 3 and then 0, 3.
    layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
    return layers;
}

}  // namespace

// Walks all models once per layer, so a model can appear in several places: with layers 0 and 5 in
// A and 3 in B the order is A's 0, B's 3, A's 5. The entries point into the models, which must
// stay in place while the list is used. `mesh.material` is used as an index unchecked.
std::vector<MeshDraw> draw_order(std::span<const GpuModel* const> models) {
    std::vector<MeshDraw> out;
    for (std::uint16_t layer : model_layers(models)) {
        for (std::size_t i = 0; i < models.size(); ++i) {
            for (const GpuMesh& mesh : models[i]->meshes) {
                if (models[i]->materials[mesh.material].layer == layer) out.push_back({models[i], &mesh, i, std::nullopt});
            }
        }
    }
    return out;
}

void draw_layers(gpu::RenderPass& pass, const Pipelines& stock, std::span<const std::optional<Pipelines>> pack,
                 std::span<const GpuModel* const> models) {
    draw_meshes(pass, stock, pack, draw_order(models));
}

// The caller has already set bind group 0 on the pass. The trackers below start empty, so the
// first draw binds everything it needs.
void draw_meshes(gpu::RenderPass& pass, const Pipelines& stock, std::span<const std::optional<Pipelines>> pack,
                 std::span<const MeshDraw> draws) {
    const Pipelines* last_set = nullptr;
    PipelineKey last_key{};
    auto use = [&](const Pipelines& set, const PipelineKey& key) {
        // The set is compared by address as well as the key, because one key names different
        // pipelines in the stock and in a pack set.
        if (&set == last_set && key == last_key) return;
        pass.set_pipeline(set.at(key));
        last_set = &set;
        last_key = key;
    };
    const GpuModel* bones_of = nullptr;
    const SharedGeometry* bound_shared = nullptr;
    for (const MeshDraw& draw : draws) {
        const GpuModel& model = *draw.model;
        const GpuMesh& mesh = *draw.mesh;
        if (draw.model != bones_of) {
            pass.set_bind_group(1, model.bones_bind_group);
            bones_of = draw.model;
        }
        const GpuMaterial& material = model.materials[mesh.material];
        const std::size_t k = material.shader;
        // Shader 0 means stock. The test for k >= 1 comes first to keep k - 1 from wrapping; a
        // number past the pack or an empty entry also falls back to stock.
        const Pipelines& set = k >= 1 && k <= pack.size() && pack[k - 1] ? *pack[k - 1] : stock;
        pass.set_bind_group(2, material.bind_group);
        std::uint32_t first_index = 0;
        std::int32_t base_vertex = 0;
        if (draw.shared) {
            if (draw.shared->geometry != bound_shared) {
                bound_shared = draw.shared->geometry;
                pass.set_vertex_buffer(0, bound_shared->vertices);
                pass.set_index_buffer(bound_shared->indices, gpu::IndexFormat::Uint32);
            }
            first_index = draw.shared->first_index;
            base_vertex = draw.shared->base_vertex;
        } else {
            // This mesh's own buffers replace the shared ones on the pass. Without the reset, a
            // following draw from the same shared block would skip its binding and read this
            // mesh's vertices.
            bound_shared = nullptr;
            pass.set_vertex_buffer(0, mesh.vertices);
            pass.set_index_buffer(mesh.indices, gpu::IndexFormat::Uint32);
        }
        // Lays down the mesh's nearest depth first, so the colour draw passes there alone and a
        // see-through mesh does not show its own far parts. Both draws use the same culling.
        if (material.depth_prepass) {
            use(set, {Blend::DepthOnly, true, mesh.two_sided});
            pass.draw_indexed(mesh.index_count, 1, first_index, base_vertex);
        }
        use(set, {material.blend, material.depth_write, mesh.two_sided});
        pass.draw_indexed(mesh.index_count, 1, first_index, base_vertex);
    }
}

std::size_t animation_frame(const zvk_assets::groper::Stage& stage, float time) {
    const std::size_t count = stage.frames.size();
    // The negated comparison also catches a NaN rate, and fewer than two frames return early, so
    // the modulo below cannot divide by zero. At rate 4 with three frames, time 2.1 gives
    // floor(8.4) = 8 and 8 % 3 = 2.
    if (count < 2 || !(stage.rate > 0)) return 0;
    // Negative times and NaN show frame 0.
    const auto frame = zvk_core::saturating_cast<std::uint64_t>(std::floor(stage.rate * time));
    return static_cast<std::size_t>(frame % count);
}

void Renderer::animate(const Gpu& gpu, GpuModel& model, float seconds) {
    gpu::Queue queue = gpu.queue;
    for (GpuMaterial& material : model.materials) {
        if (!material.animation) continue;
        const Animation& animation = *material.animation;
        const std::size_t frame = animation_frame(animation.stage, seconds);
        // The index comes from the stage's frame names, so it is checked against the bind groups
        // too; without one for it, the material keeps the group it had.
        if (frame < animation.frames.size()) material.bind_group = animation.frames[frame];
        if (!animation.stage.ops.empty()) {
            const std::array<float, 6> rows = animation.stage.uv(seconds);
            // The six values are two rows of three, each padded to four floats for the uniform.
            material.uniform.uv_u = {rows[0], rows[1], rows[2], 0};
            material.uniform.uv_v = {rows[3], rows[4], rows[5], 0};
            const auto bytes = material.uniform.bytes();
            queue.write_buffer(material.uniform_buffer, 0, bytes);
        }
    }
}

}  // namespace zvk_render
