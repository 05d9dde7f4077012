/*
 * Builds the GPU objects of the remastered picture once, in Lighting::create, and records a
 * picture with them in Lighting::draw. A picture runs from three shadow cascades to the models,
 * drawn into an HDR and a share target, then optional ambient occlusion, then a composite that
 * goes straight to the output or through the chain of post passes. The size-dependent targets are
 * made on demand, inside const methods, to match the depth texture. Targets, shadow bindings and
 * baked probes each have their own lock, because they can be replaced after creation.
 */
#include "zvk_render/remaster/lighting.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "zvk_render/custom.hpp"
#include "zvk_render/shader_text.hpp"

namespace zvk_render::remaster {
namespace {

using gpu::ShaderStage::Fragment;
// Used both for the targets and for the pipelines that draw into them; the two must agree, so
// change a format here and not at one of its uses.
constexpr auto hdr_format = gpu::TextureFormat::Rgba16Float;
constexpr auto single_format = gpu::TextureFormat::R8Unorm;

gpu::BindGroupLayoutEntry fragment_entry(std::uint32_t binding,
                                         std::variant<gpu::BufferBindingLayout, gpu::SamplerBindingLayout,
                                                      gpu::TextureBindingLayout>
                                             type) {
    return {binding, Fragment, type};
}

// For textures that are not read through a filtering sampler; the post pass layout, which has such
// a sampler, uses the default sample type for its input instead.
const gpu::TextureBindingLayout unfilterable{gpu::TextureSampleType::UnfilterableFloat};
const gpu::TextureBindingLayout depth_texture{gpu::TextureSampleType::Depth};

// One tightly packed vertex: 12 + 12 + 8 + 4 + 4 = 40 bytes, with each offset the sum of the sizes
// before it. The model and shadow shaders rely on the same locations 0 to 4.
gpu::VertexBufferLayout model_vertex() {
    using VF = gpu::VertexFormat;
    return {40, gpu::VertexStepMode::Vertex,
            {{VF::Float32x3, 0, 0}, {VF::Float32x3, 12, 1}, {VF::Float32x2, 24, 2}, {VF::Unorm8x4, 32, 3},
             {VF::Uint32, 36, 4}}};
}

// CopyDst is what lets write_buffer refill the buffer for each picture.
gpu::Buffer uniform_buffer(const gpu::Device& device, const char* label, std::uint64_t size) {
    return device.create_buffer({label, size, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false});
}

// Both usages are needed, as one pass draws into the texture and a later one reads it. Only the
// view is returned; it is all that the passes and bind groups take.
gpu::TextureView target_view(const gpu::Device& device, const char* label, gpu::TextureFormat format,
                             const std::array<std::uint32_t, 3>& size) {
    return device
        .create_texture({label, {size[0], size[1], size[2]}, 1, 1, gpu::TextureDimension::D2, format,
                         gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment})
        .create_view();
}

// The shadow pipelines: depth only, biased so that a lit surface does not
// shadow itself.
gpu::RenderPipeline make_shadow_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                    const gpu::ShaderModule& module, bool cut) {
    gpu::RenderPipelineDescriptor d;
    d.label = cut ? "shadow, cut" : "shadow";
    d.layout = layout;
    d.vertex = {module, "vs_main", {model_vertex()}};
    // No culling, so a surface casts a shadow whichever way it faces the sun.
    d.primitive = {gpu::PrimitiveTopology::TriangleList, std::nullopt, gpu::FrontFace::Ccw, gpu::CullMode::None};
    gpu::DepthStencilState depth{gpu::TextureFormat::Depth32Float, true, gpu::CompareFunction::LessEqual};
    // A constant part plus a part that grows with the surface's slope to the light, where one
    // shadow texel spans more depth. A clamp of 0 sets no upper limit.
    depth.depth_bias = 2;
    depth.depth_bias_slope_scale = 2.0f;
    depth.depth_bias_clamp = 0.0f;
    d.depth_stencil = depth;
    // Without a fragment stage the rasteriser writes depth alone. The cut variant needs one, but
    // has no colour targets, so it can only affect which pixels leave depth.
    if (cut) d.fragment = gpu::FragmentState{module, "fs_cut", {}};
    return device.create_render_pipeline(d);
}

// Returns nothing when the pack has no post passes or none of them builds; Lighting::draw then
// composites straight to the output. A pass that fails is dropped by itself and the rest keep
// their order.
std::optional<PostChain> make_post_chain(const Renderer& renderer, const gpu::Device& device,
                                         const gpu::ShaderModule& composite_module,
                                         const gpu::BindGroupLayout& composite_layout) {
    const std::vector<custom::PostPass>& post = renderer.shaders->post;
    if (post.empty()) return std::nullopt;
    PostChain chain;
    chain.layout = device.create_bind_group_layout(
        {"post pass",
         {fragment_entry(0, gpu::TextureBindingLayout{}),
          fragment_entry(1, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}),
          fragment_entry(2, depth_texture), fragment_entry(3, gpu::BufferBindingLayout{})}});
    for (const custom::PostPass& pass : post) {
        // Checks the source text before a shader module is made from it, so a refused pass is
        // reported with its own error and never reaches the device.
        if (auto checked = custom::check_post(pass.source); !checked) {
            report_failure(pass.name, checked.error(), "the pass is left out");
            continue;
        }
        auto pipeline = guarded(device, pass.name, [&] {
            const gpu::ShaderModule module =
                device.create_shader_module({pass.name, {}, std::string(post_wgsl) + "\n" + pass.source});
            return fullscreen(device, module, chain.layout, hdr_format, pass.name);
        });
        if (!pipeline) continue;
        chain.passes.push_back({pass.name, *pipeline, uniform_buffer(device, "post pass", sizeof(PassPost)), pass.params});
    }
    // With no pass left, a chain would only cost two more targets and an extra copy.
    if (chain.passes.empty()) return std::nullopt;
    const gpu::ShaderModule present =
        device.create_shader_module({"present", {}, std::string(post_wgsl) + "\n" + present_wgsl});
    // The same composite shader as the direct path, but built for the HDR format, because here it
    // draws into the first post target. Only the present pipeline uses the output's format.
    chain.composite_pipeline = fullscreen(device, composite_module, composite_layout, hdr_format,
                                          "composite, for the post passes");
    chain.present_pipeline = fullscreen(device, present, chain.layout, renderer.target_format, "present");
    chain.buffer = uniform_buffer(device, "post pass", sizeof(PassPost));
    gpu::SamplerDescriptor s;
    s.label = "post pass";
    s.mag_filter = s.min_filter = gpu::FilterMode::Linear;
    chain.sampler = device.create_sampler(s);
    return chain;
}

// The viewport only maps coordinates into the rectangle; the scissor is what keeps pixels from
// being written outside it. A full-screen triangle reaches past the viewport, so both are set.
void set_rect(gpu::RenderPass& pass, const Rect& rect) {
    pass.set_viewport(static_cast<float>(rect[0]), static_cast<float>(rect[1]), static_cast<float>(rect[2]),
                      static_cast<float>(rect[3]), 0.0f, 1.0f);
    pass.set_scissor_rect(rect[0], rect[1], rect[2], rect[3]);
}

// A pass of three vertices over the rectangle.
void full_pass(gpu::CommandEncoder& encoder, const char* label, const gpu::TextureView& into,
               const gpu::RenderPipeline& pipeline, const gpu::BindGroup& group, const Rect& rect) {
    // Load keeps what the target already holds outside the rectangle, such as another view drawn
    // into the same picture.
    gpu::RenderPass pass =
        encoder.begin_render_pass({label, {{into, gpu::LoadOp::Load, gpu::StoreOp::Store, {}}}, std::nullopt});
    set_rect(pass, rect);
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.draw(3);
    pass.end();
}

// New textures' contents are undefined in the GPU layer: zeros before the
// first use, so a first draw that loads reads no stale memory.
void clear_views(gpu::CommandEncoder& encoder, std::initializer_list<const gpu::TextureView*> views) {
    for (const gpu::TextureView* view : views) {
        // The load operation does the clearing, so the pass needs no draws.
        encoder.begin_render_pass({"clear", {{*view, gpu::LoadOp::Clear, gpu::StoreOp::Store, {0, 0, 0, 0}}}, std::nullopt})
            .end();
    }
}

// The pass for the models, which clears or loads colour, share and depth together so that the
// three stay in step. A clear covers the whole attachments, not just the rectangle set later.
gpu::RenderPassDescriptor models_pass(const Renderer& renderer, const Targets& targets, const gpu::TextureView& depth,
                                      bool clear) {
    const auto& c = renderer.clear_colour;
    // The clear colour goes into a linear target, so it is raised to 2.2 first: 0.5 becomes about
    // 0.22. Negative values are cut to 0, as their fractional power would be NaN. Alpha is passed
    // on unchanged.
    auto decode = [](double v) { return std::pow(std::max(v, 0.0), 2.2); };
    gpu::RenderPassDescriptor d;
    d.label = "remastered models";
    const gpu::LoadOp load = clear ? gpu::LoadOp::Clear : gpu::LoadOp::Load;
    d.color_attachments.push_back(
        {targets.hdr, load, gpu::StoreOp::Store, {decode(c[0]), decode(c[1]), decode(c[2]), c[3]}});
    d.color_attachments.push_back({targets.share, load, gpu::StoreOp::Store, {0, 0, 0, 0}});
    d.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{depth, load, gpu::StoreOp::Store, 1.0f, false};
    return d;
}

}  // namespace

// Writes one line to stderr and returns, so that the caller can carry on without the failed part.
void report_failure(const std::string& name, const std::string& error, const char* consequence) {
    std::fputs(fmt::format("{}: {}; {}\n", name, error, consequence).c_str(), stderr);
}

// Error scopes form a stack, so the one pushed last, for validation, is popped first. Both are
// popped even when validation has an error, to leave the stack as it was; that error then wins
// over an internal one.
std::optional<gpu::Error> scoped_errors(const gpu::Device& device, const std::function<void()>& build) {
    device.push_error_scope(gpu::ErrorFilter::Internal);
    device.push_error_scope(gpu::ErrorFilter::Validation);
    build();
    std::optional<gpu::Error> validation = device.pop_error_scope();
    std::optional<gpu::Error> internal = device.pop_error_scope();
    return validation ? validation : internal;
}

// A pipeline for full_pass: no vertex buffers, so vs_main has to place the three vertices from
// their index, and no blending or depth test, so the output replaces what was there. The module
// must offer vs_main and fs_main.
gpu::RenderPipeline fullscreen(const gpu::Device& device, const gpu::ShaderModule& module,
                               const gpu::BindGroupLayout& layout, gpu::TextureFormat format,
                               const std::string& label) {
    gpu::RenderPipelineDescriptor d;
    d.label = label;
    d.layout = device.create_pipeline_layout({label, {layout}});
    d.vertex = {module, "vs_main", {}};
    d.primitive.topology = gpu::PrimitiveTopology::TriangleList;
    d.fragment = gpu::FragmentState{module, "fs_main", {{format, std::nullopt, gpu::ColorWrite::All}}};
    return device.create_render_pipeline(d);
}

// The binding numbers follow shadows_layout: depth array, comparison sampler, probe coefficients.
// A bind group is fixed once made, so showing other probes takes a new group.
gpu::BindGroup shadow_group(const gpu::Device& device, const gpu::BindGroupLayout& layout,
                            const gpu::TextureView& shadow_view, const gpu::Sampler& shadow_sampler,
                            const gpu::TextureView& probes) {
    return device.create_bind_group({"shadows", layout, {{0, shadow_view}, {1, shadow_sampler}, {2, probes}}});
}

// Makes everything that does not depend on the picture's size; size_targets makes the rest. The
// order matters where objects build on each other: layouts before their pipelines, and shadow map,
// sampler and blank probes before the group that binds them.
std::unique_ptr<Lighting> Lighting::create(const Renderer& renderer, const gpu::Device& device) {
    auto l = std::make_unique<Lighting>();
    const gpu::ShaderModule remaster = device.create_shader_module(
        {"remaster", {}, std::string(remaster_wgsl) + "\n" + remaster_main_wgsl});
    const gpu::ShaderModule shadow = device.create_shader_module({"shadow", {}, shadow_wgsl});
    const gpu::ShaderModule composite =
        device.create_shader_module({"composite", {}, std::string(common_wgsl) + "\n" + composite_wgsl});
    const gpu::ShaderModule ssao =
        device.create_shader_module({"ssao", {}, std::string(common_wgsl) + "\n" + ssao_wgsl});

    l->shadows_layout = device.create_bind_group_layout(
        {"shadows",
         {fragment_entry(0, gpu::TextureBindingLayout{gpu::TextureSampleType::Depth, gpu::TextureViewDimension::D2Array}),
          fragment_entry(1, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Comparison}),
          fragment_entry(2, unfilterable)}});
    // The position in this list is the group number: 0 frame, 1 bones, 2 material, 3 shadows. The
    // set_bind_group calls in draw and draw_shadows count on it.
    const gpu::PipelineLayout models_layout = device.create_pipeline_layout(
        {"remaster", {renderer.frame_layout, renderer.bones_layout, renderer.material_layout, l->shadows_layout}});
    const gpu::TextureFormat share_target[] = {single_format};
    l->pipelines = model_pipelines(device, models_layout, remaster, hdr_format, share_target);

    for (const custom::MaterialShader& shader : renderer.shaders->materials) {
        if (auto checked = custom::check_material(shader.source); !checked) {
            report_failure(shader.name, checked.error(), "the stock shader draws its materials");
            // An empty entry keeps this list in step with renderer.shaders->materials, so later
            // shaders keep their index. Skipping it, as the post chain does with a failed pass,
            // would give materials the wrong pipelines.
            l->material_pipelines.emplace_back();
            continue;
        }
        // The custom source takes the place of remaster_main_wgsl after the shared text, and uses
        // the same layout and targets, so its pipelines can be swapped in within the same pass.
        l->material_pipelines.push_back(guarded(device, shader.name, [&] {
            const gpu::ShaderModule module = device.create_shader_module(
                {shader.name, {}, std::string(remaster_wgsl) + "\n" + shader.source});
            return model_pipelines(device, models_layout, module, hdr_format, share_target);
        }));
    }

    // Has no group 3: the shadow map cannot be read in the pass that draws into it.
    const gpu::PipelineLayout shadow_layout = device.create_pipeline_layout(
        {"shadow", {renderer.frame_layout, renderer.bones_layout, renderer.material_layout}});
    l->shadow_pipeline = make_shadow_pipeline(device, shadow_layout, shadow, false);
    l->cut_pipeline = make_shadow_pipeline(device, shadow_layout, shadow, true);

    l->composite_layout = device.create_bind_group_layout(
        {"composite",
         {fragment_entry(0, unfilterable), fragment_entry(1, depth_texture),
          fragment_entry(2, gpu::BufferBindingLayout{}), fragment_entry(3, unfilterable),
          fragment_entry(4, unfilterable), fragment_entry(5, unfilterable)}});
    l->ssao_layout = device.create_bind_group_layout(
        {"ssao", {fragment_entry(0, depth_texture), fragment_entry(1, gpu::BufferBindingLayout{})}});
    l->composite_pipeline = fullscreen(device, composite, l->composite_layout, renderer.target_format, "composite");
    l->ssao_pipeline = fullscreen(device, ssao, l->ssao_layout, single_format, "ssao");
    const gpu::ShaderModule probes_module = device.create_shader_module({"probes", {}, probes_wgsl});
    l->probes_layout = device.create_bind_group_layout(
        {"probes", {fragment_entry(0, unfilterable), fragment_entry(1, gpu::BufferBindingLayout{})}});
    l->probes_pipeline = fullscreen(device, probes_module, l->probes_layout, hdr_format, "probes");

    // The buffer stays the same for good and only its contents change, so the group can be made
    // once.
    l->frame_buffer = uniform_buffer(device, "remaster frame", sizeof(Frame));
    l->frame_group =
        device.create_bind_group({"remaster frame", renderer.frame_layout, {{0, gpu::BufferBinding{l->frame_buffer}}}});
    // Each cascade takes the frame's place at group 0, under the same layout, but its buffer holds
    // a single matrix. Separate buffers let the three shadow passes share one submission without
    // overwriting each other's matrix.
    for (auto& [buffer, group] : l->cascades) {
        buffer = uniform_buffer(device, "cascade", sizeof(Mat4));
        group = device.create_bind_group({"cascade", renderer.frame_layout, {{0, gpu::BufferBinding{buffer}}}});
    }

    const auto side = static_cast<std::uint32_t>(shadow_map_size);
    const gpu::Texture shadow_map = device.create_texture(
        {"shadow maps", {side, side, 3}, 1, 1, gpu::TextureDimension::D2, gpu::TextureFormat::Depth32Float,
         gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment});
    // A pass draws into one layer at a time, so each cascade gets a view of its own layer; the
    // models' shader reads all three through the array view made after this.
    for (std::uint32_t i = 0; i < 3; ++i) {
        gpu::TextureViewDescriptor v;
        v.label = "shadow map";
        v.dimension = gpu::TextureViewDimension::D2;
        v.base_array_layer = i;
        v.array_layer_count = 1;
        l->cascade_views[i] = shadow_map.create_view(v);
    }
    gpu::TextureViewDescriptor whole;
    whole.label = "shadow maps";
    whole.dimension = gpu::TextureViewDimension::D2Array;
    l->shadow_view = shadow_map.create_view(whole);
    gpu::SamplerDescriptor s;
    s.label = "shadow";
    s.mag_filter = s.min_filter = gpu::FilterMode::Linear;
    s.mipmap_filter = gpu::FilterMode::Nearest;
    s.lod_min_clamp = 0;
    s.lod_max_clamp = 32;
    // The sampler returns a comparison, not a depth: a texel passes where the tested depth is at
    // most the stored one. Linear filtering blends those results, which softens the edge. A texel
    // cleared to 1 passes for all depths in range, so nothing drawn means no shadow.
    s.compare = gpu::CompareFunction::LessEqual;
    l->shadow_sampler = device.create_sampler(s);

    // Stands in wherever no probes have been baked, so the bindings that want a coefficient
    // texture are always filled.
    const gpu::Texture probes = device.create_texture(
        {"probe coefficients", {4, 1, 1}, 1, 1, gpu::TextureDimension::D2, hdr_format,
         gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopyDst});
    // Zeros, where the GPU layer would leave the contents undefined.
    const std::vector<std::uint8_t> zeros(4 * 8, 0);
    // Four texels of four 16-bit floats make 4 * 8 = 32 bytes, which is also the length of the
    // only row.
    device.queue().write_texture({probes}, zeros, {0, 4 * 8, 1}, {4, 1, 1});
    l->blank_probes = probes.create_view();
    l->shadow_bindings = shadow_group(device, l->shadows_layout, l->shadow_view, l->shadow_sampler, l->blank_probes);

    l->post_buffer = uniform_buffer(device, "post", sizeof(CompositePost));
    l->post_chain = make_post_chain(renderer, device, composite, l->composite_layout);
    return l;
}

// Returns a copy taken under the lock, so the caller can go on using it when a new bake replaces
// the probes. Empty until there has been a bake.
std::optional<ProbeGrid> Lighting::probe_grid() const {
    std::lock_guard lock(probes_lock);
    if (!baked_probes) return std::nullopt;
    return baked_probes->grid;
}

// Hands frame_values a null grid when the caller wants no probes or none are baked. The pointer
// refers to the local copy and is good only for the length of that call.
void Lighting::frame(Frame& out, const Renderer& renderer, const Mat4& view_proj, const V3& eye,
                     const CascadeSet& cascade_set, bool use_probes) const {
    const std::optional<ProbeGrid> grid = use_probes ? probe_grid() : std::nullopt;
    out = frame_values(renderer, view_proj, eye, cascade_set, grid ? &*grid : nullptr);
}

// Draws the casters into one cascade's layer, cleared to the farthest depth first. The group
// passed as cascade must hold the matrix that belongs to index.
void Lighting::draw_shadows(gpu::CommandEncoder& encoder, std::size_t index, const gpu::BindGroup& cascade,
                            std::span<const GpuModel* const> models) const {
    gpu::RenderPassDescriptor d;
    d.label = "shadow";
    d.depth_stencil_attachment =
        gpu::RenderPassDepthStencilAttachment{cascade_views[index], gpu::LoadOp::Clear, gpu::StoreOp::Store, 1.0f, false};
    gpu::RenderPass pass = encoder.begin_render_pass(d);
    pass.set_bind_group(0, cascade);
    // Remembers the pipeline in use by address, so that a run of meshes of one sort sets it once.
    // Null makes the first mesh set it.
    const gpu::RenderPipeline* last = nullptr;
    for (const GpuModel* model : models) {
        if (!model->casts_shadow) continue;
        pass.set_bind_group(1, model->bones_bind_group);
        for (const GpuMesh& mesh : model->meshes) {
            const GpuMaterial& material = model->materials[mesh.material];
            // One of these bits is enough to keep the mesh out of the shadow map; the model's
            // other meshes still cast.
            if (material.uniform.flags[3] & (sky_bit | lightmap_bit | keep_original_bit)) continue;
            // Flagged and blended materials take the pipeline with a fragment stage, which can
            // drop pixels; the rest need only their shape.
            const bool cut = material.uniform.flags[1] != 0 || material.blend == Blend::Alpha ||
                             material.blend == Blend::Additive;
            const gpu::RenderPipeline* choice = cut ? &cut_pipeline : &shadow_pipeline;
            if (choice != last) {
                pass.set_pipeline(*choice);
                last = choice;
            }
            pass.set_bind_group(2, material.bind_group);
            pass.set_vertex_buffer(0, mesh.vertices);
            pass.set_index_buffer(mesh.indices, gpu::IndexFormat::Uint32);
            pass.draw_indexed(mesh.index_count);
        }
    }
    pass.end();
}

// Makes the targets on first use and again when the depth texture's size or layer count changes.
// The caller must hold targets_lock, and must record its own passes after this call, as the clears
// go into the same encoder.
void Lighting::size_targets(gpu::CommandEncoder& encoder, const gpu::Device& device,
                            const gpu::TextureView& depth) const {
    const gpu::Texture depth_texture = depth.texture();
    const std::array<std::uint32_t, 3> size{depth_texture.width(), depth_texture.height(),
                                            depth_texture.depth_or_array_layers()};
    if (!targets || targets->size != size) {
        // Lets go of the old set first, so that this object does not hold two sets of full-size
        // textures at once.
        targets.reset();
        Targets t;
        t.size = size;
        t.hdr = target_view(device, "hdr", hdr_format, size);
        t.share = target_view(device, "indirect share", single_format, size);
        t.ao = target_view(device, "ambient occlusion", single_format, size);
        clear_views(encoder, {&t.hdr, &t.share, &t.ao});
        if (post_chain) {
            t.post.emplace(target_view(device, "post a", hdr_format, size),
                           target_view(device, "post b", hdr_format, size));
            clear_views(encoder, {&t.post->first, &t.post->second});
        }
        // Stored only when complete, so targets never holds a half-made set.
        targets = std::move(t);
    }
}

// Records the models' pass without models, so the colour, share and depth clears match those of a
// full draw. It takes targets_lock itself; draw calls it before taking that lock.
void Lighting::clear_targets(const Renderer& renderer, const Gpu& gpu, const gpu::TextureView& depth) const {
    std::lock_guard hold_targets(targets_lock);
    gpu::CommandEncoder encoder = gpu.device.create_command_encoder("remastered clear");
    size_targets(encoder, gpu.device, depth);
    encoder.begin_render_pass(models_pass(renderer, *targets, depth, true)).end();
    gpu::Queue queue = gpu.queue;
    queue.submit(encoder.finish());
}

// Records and submits one view. With clear false it adds to what the targets and depth already
// hold, which lets several rectangles build up one picture. The passes must stay in this order, as
// each reads what the ones before it wrote.
void Lighting::draw(const Renderer& renderer, const Gpu& gpu, const gpu::TextureView& colour,
                    const gpu::TextureView& depth, const Rect& rect, bool clear, const Camera& camera,
                    std::span<const GpuModel* const> models) const {
    // Nothing lies inside an empty rectangle and the GPU takes no empty
    // viewport, but the clear still starts the picture a later draw adds to.
    if (rect[2] == 0 || rect[3] == 0) {
        if (clear) clear_targets(renderer, gpu, depth);
        return;
    }
    const float aspect = static_cast<float>(rect[2]) / static_cast<float>(std::max(rect[3], 1u));
    const Mat4 view_proj = camera.view_proj(aspect);
    const V3 sun = sun_direction(renderer.lights.sun, renderer.look);
    const CascadeSet cascade_set = fit_cascades(camera, aspect, sun, renderer.look);

    gpu::Queue queue = gpu.queue;
    Frame f;
    frame(f, renderer, view_proj, camera.eye, cascade_set, true);
    // Queue writes take effect before command buffers submitted after them, so the passes recorded
    // below see these values.
    queue.write_buffer(frame_buffer, 0, bytes_of(f));
    for (std::size_t i = 0; i < 3; ++i) queue.write_buffer(cascades[i].first, 0, bytes_of(cascade_set.matrices[i]));

    const std::optional<ProbeGrid> grid = probe_grid();
    // The flag tells the composite values whether the composite is the last step or post passes
    // follow.
    const CompositePost post = composite_values(renderer, camera, view_proj, rect, !post_chain, grid ? &*grid : nullptr);
    queue.write_buffer(post_buffer, 0, bytes_of(post));

    // Held until the submission at the end: another call could otherwise swap the targets while
    // these passes are being recorded.
    std::lock_guard hold_targets(targets_lock);
    gpu::CommandEncoder encoder = gpu.device.create_command_encoder("remastered");
    // Must come before models_pass, which dereferences targets.
    size_targets(encoder, gpu.device, depth);

    // Before the models, whose shader reads all three layers.
    for (std::size_t i = 0; i < 3; ++i) draw_shadows(encoder, i, cascades[i].second, models);

    {
        gpu::RenderPass pass = encoder.begin_render_pass(models_pass(renderer, *targets, depth, clear));
        set_rect(pass, rect);
        pass.set_bind_group(0, frame_group);
        {
            // The lock is needed only while the group is handed to the pass, since shadow_bindings
            // may be replaced by one with newly baked probes.
            std::lock_guard hold_shadows(shadow_lock);
            pass.set_bind_group(3, shadow_bindings);
        }
        draw_layers(pass, pipelines, material_pipelines, models);
        pass.end();
    }

    // Copies the view under the lock and uses it after; the blank texture fills the binding when
    // nothing is baked.
    gpu::TextureView probes_view = blank_probes;
    {
        std::lock_guard hold_probes(probes_lock);
        if (baked_probes) probes_view = baked_probes->view;
    }

    // The composite binds the occlusion target whether or not this pass runs, so skipping it saves
    // the work without changing the layout.
    if (renderer.look.ao_strength > 0) {
        const gpu::BindGroup group = gpu.device.create_bind_group(
            {"ssao", ssao_layout, {{0, depth}, {1, gpu::BufferBinding{post_buffer}}}});
        full_pass(encoder, "ssao", targets->ao, ssao_pipeline, group, rect);
    }

    // Made anew for each picture, because a resize replaces the targets and a bake replaces the
    // probes.
    const gpu::BindGroup composite_group = gpu.device.create_bind_group(
        {"composite",
         composite_layout,
         {{0, targets->hdr}, {1, depth}, {2, gpu::BufferBinding{post_buffer}}, {3, targets->share}, {4, targets->ao},
          {5, probes_view}}});
    if (!post_chain) {
        full_pass(encoder, "composite", colour, composite_pipeline, composite_group, rect);
    } else {
        const PostChain& chain = *post_chain;
        const auto& [a, b] = *targets->post;
        full_pass(encoder, "composite", a, chain.composite_pipeline, composite_group, rect);
        const std::size_t n = chain.passes.size();
        // The two targets trade places as input and output. With two passes, k = 0 reads a and
        // writes b, k = 1 reads b and writes a, and k = 2 reads a and presents to the output. The
        // extra round, k = n, is the present step.
        for (std::size_t k = 0; k <= n; ++k) {
            const bool even = k % 2 == 0;
            const gpu::TextureView& input = even ? a : b;
            const gpu::TextureView& output = k < n ? (even ? b : a) : colour;
            // One buffer for each step: the queue writes all land before the submission runs, so a
            // shared buffer would give every step the last values written.
            const gpu::Buffer& buffer = k < n ? chain.passes[k].buffer : chain.buffer;
            const PassPost values = pass_values(renderer, camera, view_proj, rect, targets->size[0], targets->size[1],
                                                k < n ? chain.passes[k].params : std::array<float, 8>{});
            queue.write_buffer(buffer, 0, bytes_of(values));
            const gpu::BindGroup group = gpu.device.create_bind_group(
                {"post pass",
                 chain.layout,
                 {{0, input}, {1, chain.sampler}, {2, depth}, {3, gpu::BufferBinding{buffer}}}});
            full_pass(encoder, "post pass", output, k < n ? chain.passes[k].pipeline : chain.present_pipeline, group,
                      rect);
        }
    }
    // One submission for all passes, so shadows, models and composite run in the order recorded.
    queue.submit(encoder.finish());
}

}  // namespace zvk_render::remaster
