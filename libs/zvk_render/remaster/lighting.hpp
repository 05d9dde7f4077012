#pragma once
// The remastered look's GPU state: shader modules, pipelines, layouts,
// uniform buffers, the sun's shadow map and the size-dependent targets,
// and the drawing of one remastered picture.
//
// Threads: used from the thread that draws with its renderer. Drawing
// takes it shared, so the parts that change sit behind three locks. `draw`
// holds `targets_lock` from the moment it looks at the targets to its end
// and takes the other two briefly inside it; `frame` takes `probes_lock`
// alone. No lock is taken while `shadow_lock` or `probes_lock` is held.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gpu/gpu.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/remaster/cascades.hpp"
#include "zvk_render/remaster/uniforms.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_render::remaster {

// Baked light probes: where the grid lies and its coefficient texture.
struct Probes {
    ProbeGrid grid;
    gpu::Texture texture;
    gpu::TextureView view;
};

struct Targets {
    gpu::TextureView hdr;
    gpu::TextureView share;  // the indirect share of each pixel's light
    gpu::TextureView ao;
    std::optional<std::pair<gpu::TextureView, gpu::TextureView>> post;  // "post a", "post b"
    std::array<std::uint32_t, 3> size{};  // width, height, array layers
};

struct PostStep {
    std::string name;
    gpu::RenderPipeline pipeline;
    gpu::Buffer buffer;
    std::array<float, 8> params{};
};

struct PostChain {
    std::vector<PostStep> passes;
    gpu::RenderPipeline composite_pipeline;  // into "post a", linear values
    gpu::RenderPipeline present_pipeline;  // the last step, into the caller's target
    gpu::Buffer buffer;  // the last step's
    gpu::BindGroupLayout layout;
    gpu::Sampler sampler;
};

class Lighting {
public:
    // Builds every fixed resource from the renderer's layouts, target format
    // and pack shaders; a pack shader that fails is reported on standard
    // error once, here.
    static std::unique_ptr<Lighting> create(const Renderer& renderer, const gpu::Device& device);

    // The frame uniform of a draw; baked probes are used when `use_probes`.
    void frame(Frame& out, const Renderer& renderer, const Mat4& view_proj, const V3& eye,
               const CascadeSet& cascades, bool use_probes) const;

    // The models in the remastered look into `rect` of the targets: one
    // command buffer, submitted once. `clear` starts the picture.
    void draw(const Renderer& renderer, const Gpu& gpu, const gpu::TextureView& colour,
              const gpu::TextureView& depth, const Rect& rect, bool clear, const Camera& camera,
              std::span<const GpuModel* const> models) const;

    // Bakes a grid of probes inside lo..hi (`counts` per axis, 0 taken as 1)
    // in one submission and swaps in the new probes and shadow bindings.
    // Overwrites cascade 0, which the next draw fits and draws again.
    void bake(const Renderer& renderer, const Gpu& gpu, std::span<const GpuModel* const> models, const V3& lo,
              const V3& hi, const std::array<std::uint32_t, 3>& counts);

    // One depth-only pass into layer `index` of the shadow map.
    void draw_shadows(gpu::CommandEncoder& encoder, std::size_t index, const gpu::BindGroup& cascade,
                      std::span<const GpuModel* const> models) const;

    Pipelines pipelines;
    std::vector<std::optional<Pipelines>> material_pipelines;  // one per pack material shader
    gpu::Buffer frame_buffer;
    gpu::BindGroup frame_group;
    std::array<std::pair<gpu::Buffer, gpu::BindGroup>, 3> cascades;
    std::array<gpu::TextureView, 3> cascade_views;
    gpu::TextureView shadow_view;
    gpu::Sampler shadow_sampler;
    gpu::TextureView blank_probes;
    gpu::RenderPipeline shadow_pipeline;
    gpu::RenderPipeline cut_pipeline;
    gpu::RenderPipeline composite_pipeline;
    gpu::RenderPipeline ssao_pipeline;
    gpu::RenderPipeline probes_pipeline;
    gpu::BindGroupLayout probes_layout;
    gpu::BindGroupLayout shadows_layout;
    gpu::BindGroupLayout composite_layout;
    gpu::BindGroupLayout ssao_layout;
    gpu::Buffer post_buffer;
    std::optional<PostChain> post_chain;

    mutable std::mutex shadow_lock;
    gpu::BindGroup shadow_bindings;  // under shadow_lock
    mutable std::mutex targets_lock;
    mutable std::optional<Targets> targets;  // under targets_lock
    mutable std::mutex probes_lock;
    std::optional<Probes> baked_probes;  // under probes_lock

private:
    std::optional<ProbeGrid> probe_grid() const;
    // Makes the targets anew when the depth target's size differs; the caller
    // holds targets_lock.
    void size_targets(gpu::CommandEncoder& encoder, const gpu::Device& device, const gpu::TextureView& depth) const;
    // The clear of the models pass alone, for a draw into an empty rectangle.
    void clear_targets(const Renderer& renderer, const Gpu& gpu, const gpu::TextureView& depth) const;
};

// A full-screen pass's pipeline: "vs_main" and "fs_main" of `module`, no
// vertex buffers, one unblended colour target of `format`, no depth.
gpu::RenderPipeline fullscreen(const gpu::Device& device, const gpu::ShaderModule& module,
                               const gpu::BindGroupLayout& layout, gpu::TextureFormat format,
                               const std::string& label);

// The errors `build` raises, caught by an internal-error scope outside a
// validation-error scope; the validation error first.
std::optional<gpu::Error> scoped_errors(const gpu::Device& device, const std::function<void()>& build);

// "{name}: {error}; {consequence}" on standard error.
void report_failure(const std::string& name, const std::string& error, const char* consequence);

// What `build` made, or nothing when it raised a GPU error, which is then
// printed as "{name}: {error}; the stock shader draws instead".
template <class Build>
auto guarded(const gpu::Device& device, const std::string& name, Build&& build)
    -> std::optional<decltype(build())> {
    std::optional<decltype(build())> made;
    const std::optional<gpu::Error> error = scoped_errors(device, [&] { made.emplace(build()); });
    if (!error) return made;
    report_failure(name, error->text(), "the stock shader draws instead");
    return std::nullopt;
}

// The group-3 bindings "shadows": the shadow map, its sampler, the probes.
gpu::BindGroup shadow_group(const gpu::Device& device, const gpu::BindGroupLayout& layout,
                            const gpu::TextureView& shadow_view, const gpu::Sampler& shadow_sampler,
                            const gpu::TextureView& probes);

}  // namespace zvk_render::remaster
