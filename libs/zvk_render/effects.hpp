#pragma once
// The match effects (particles, trails, rings) as world-space textured quads
// drawn after the models against their depth, with the overlay's blend list.
//
// Threads: main thread only.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zvk_render/gpu.hpp"

namespace zvk_render::effects {

struct EffectVertex {
    std::array<float, 3> position{};  // world space
    std::array<float, 2> uv{};
    std::array<float, 4> colour{};  // 1 shows the texture as it is
};
static_assert(sizeof(EffectVertex) == 36);

// Corners in strip order: triangles (0, 1, 2) and (2, 1, 3).
struct EffectQuad {
    std::array<EffectVertex, 4> corners{};
    std::uint64_t texture = 0;
    std::uint8_t blend = 0;  // into the overlay's blend list
    bool depth_write = false;
    bool repeat = false;  // repeating texture coordinates instead of clamped
};

struct Run {
    std::size_t first = 0;  // into `order`
    std::size_t count = 0;
    std::uint64_t texture = 0;
    std::uint8_t blend = 0;  // list entry
    bool depth_write = false;
    bool repeat = false;
};

struct Batches {
    std::vector<std::size_t> order;  // indices into the caller's quads, in drawing order
    std::vector<Run> runs;
};

// Quads of known textures, those that write depth first (each group in the
// caller's order), in runs of equal texture, blend, depth write and repeat.
template <class Known>
Batches batch(std::span<const EffectQuad> quads, const Known& known);

class Effects {
public:
    static Effects create(const gpu::Device& device, gpu::TextureFormat target_format);

    // One RGBA byte list per mip level, level 0 first.
    void upload(const Gpu& gpu, std::uint64_t id, std::uint32_t width, std::uint32_t height,
                const std::vector<std::vector<std::uint8_t>>& levels);
    void draw(const Gpu& gpu, const gpu::TextureView& colour, const gpu::TextureView& depth, std::uint32_t width,
              std::uint32_t height, const Camera& camera, std::span<const EffectQuad> quads) const;
    // rect is x, y, width, height. Records nothing when no quad's texture is
    // known; otherwise submits its own command buffer.
    void draw_rect(const Gpu& gpu, const gpu::TextureView& colour, const gpu::TextureView& depth,
                   const std::array<std::uint32_t, 4>& rect, const Camera& camera,
                   std::span<const EffectQuad> quads) const;

    // Per blend list entry: without depth writes, with.
    std::vector<std::array<gpu::RenderPipeline, 2>> pipelines;
    gpu::BindGroupLayout frame_layout;
    gpu::BindGroupLayout texture_layout;
    gpu::Sampler sampler;
    gpu::Sampler repeat_sampler;
    // Per texture: with the clamping sampler, with the repeating one.
    std::unordered_map<std::uint64_t, std::array<gpu::BindGroup, 2>> textures;
};

std::uint8_t blend_entry(std::uint8_t blend);

template <class Known>
Batches batch(std::span<const EffectQuad> quads, const Known& known) {
    Batches out;
    for (std::size_t i = 0; i < quads.size(); ++i) {
        if (known(quads[i].texture)) out.order.push_back(i);
    }
    std::stable_partition(out.order.begin(), out.order.end(), [&](std::size_t i) { return quads[i].depth_write; });
    for (std::size_t k = 0; k < out.order.size(); ++k) {
        const EffectQuad& q = quads[out.order[k]];
        const Run next{k, 0, q.texture, blend_entry(q.blend), q.depth_write, q.repeat};
        const bool joins = !out.runs.empty() && out.runs.back().texture == next.texture &&
                           out.runs.back().blend == next.blend && out.runs.back().depth_write == next.depth_write &&
                           out.runs.back().repeat == next.repeat;
        if (!joins) out.runs.push_back(next);
        ++out.runs.back().count;
    }
    return out;
}

}  // namespace zvk_render::effects
