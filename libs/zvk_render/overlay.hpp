#pragma once
// 2-D textured quads over a colour target: the front end's screens, the HUD
// and the banners. Quads are drawn in the order of their key, stably, one
// draw per run of equal texture and blend.
//
// Threads: main thread only.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "zvk_render/gpu.hpp"

namespace zvk_render::overlay {

struct OverlayVertex {
    std::array<float, 2> pos{};  // screen units
    std::array<float, 2> uv{};
    std::array<float, 4> colour{};  // 0x80 / 255 is full intensity for red, green and blue
};
static_assert(sizeof(OverlayVertex) == 32);

// Corners in strip order: triangles (0, 1, 2) and (2, 1, 3).
struct OverlayQuad {
    std::array<OverlayVertex, 4> corners{};
    std::uint64_t texture = 0;
    std::uint32_t key = 0;
    std::uint8_t blend = 0;
};

// Factor codes follow Direct3D's numbering; any unknown code is one.
struct Blend {
    std::uint8_t enabled = 0;  // 1 blends; anything else writes as is
    std::uint8_t op = 0;       // 0 add, 1 destination minus source
    std::uint8_t src = 2;
    std::uint8_t dst = 1;
    std::uint8_t mask = 15;  // 1 red, 2 green, 4 blue, 8 alpha
};

inline constexpr std::size_t blend_count = 22;
extern const std::array<Blend, blend_count> blends;

// The list entry a quad's blend draws with: 2 past the end of the list.
std::uint8_t blend_index(std::uint8_t blend);
gpu::BlendFactor blend_factor(std::uint8_t code);
gpu::ColorTargetState colour_target(gpu::TextureFormat format, const Blend& blend);

// A run of quads of `order` drawn with one call.
struct Run {
    std::size_t first = 0;  // into `order`
    std::size_t count = 0;
    std::uint64_t texture = 0;
    std::uint8_t blend = 0;  // list entry
};

struct Batches {
    std::vector<std::size_t> order;  // indices into the caller's quads, in drawing order
    std::vector<Run> runs;
};

// Quads of known textures, stably sorted by key, in runs of equal texture
// and blend.
template <class Known>
Batches batch(std::span<const OverlayQuad> quads, const Known& known);

class Overlay {
public:
    static Overlay create(const gpu::Device& device, gpu::TextureFormat target_format);

    void upload(const Gpu& gpu, std::uint64_t id, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint8_t> rgba);
    // Blue, green, red, alpha bytes, as the old game's pictures hold them.
    void upload_bgra(const Gpu& gpu, std::uint64_t id, std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint8_t> bgra);
    // One RGBA byte list per mip level, level 0 first.
    void upload_levels(const Gpu& gpu, std::uint64_t id, std::uint32_t width, std::uint32_t height,
                       const std::vector<std::vector<std::uint8_t>>& levels);
    // All levels one after another, level 0 first.
    void upload_as(const Gpu& gpu, std::uint64_t id, std::uint32_t width, std::uint32_t height,
                   gpu::TextureFormat format, std::uint32_t mip_level_count, std::span<const std::uint8_t> bytes);
    bool has_texture(std::uint64_t id) const;
    void forget(std::uint64_t id);
    // (left, top, right, bottom) in screen units; written only on a change.
    void set_span(const Gpu& gpu, const std::array<float, 4>& span);
    // Submits its own command buffer. Quads of unknown textures are skipped.
    void draw(const Gpu& gpu, const gpu::TextureView& target, const std::optional<std::array<double, 4>>& clear,
              std::span<const OverlayQuad> quads) const;

    std::vector<gpu::RenderPipeline> pipelines;  // one per blend list entry
    gpu::BindGroupLayout texture_layout;
    gpu::Sampler sampler;
    std::unordered_map<std::uint64_t, gpu::BindGroup> textures;
    gpu::Buffer span_buffer;
    gpu::BindGroup span_bind_group;
    std::array<float, 4> span{0, 0, 512, 512};
};

// An rgba8unorm colour target to draw the overlay into and read back.
struct OverlayTarget {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    gpu::Texture texture;
    gpu::TextureView view;

    static OverlayTarget create(const gpu::Device& device, std::uint32_t width, std::uint32_t height);
    Result<std::vector<std::uint8_t>> read_rgba(const Gpu& gpu) const;
};

template <class Known>
Batches batch(std::span<const OverlayQuad> quads, const Known& known) {
    Batches out;
    for (std::size_t i = 0; i < quads.size(); ++i) {
        if (known(quads[i].texture)) out.order.push_back(i);
    }
    std::stable_sort(out.order.begin(), out.order.end(),
                     [&](std::size_t a, std::size_t b) { return quads[a].key < quads[b].key; });
    for (std::size_t k = 0; k < out.order.size(); ++k) {
        const OverlayQuad& q = quads[out.order[k]];
        const std::uint8_t blend = blend_index(q.blend);
        if (out.runs.empty() || out.runs.back().texture != q.texture || out.runs.back().blend != blend) {
            out.runs.push_back({k, 0, q.texture, blend});
        }
        ++out.runs.back().count;
    }
    return out;
}

}  // namespace zvk_render::overlay

namespace zvk_render {

// The primary back ends (never OpenGL), then the GPU layer's environment
// overrides, which may still name it.
gpu::InstanceDescriptor primary_backends(gpu::InstanceDescriptor descriptor);

}  // namespace zvk_render
