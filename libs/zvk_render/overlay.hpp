#pragma once
// 2-D textured quads over a colour target: the front end's screens, the HUD
// and the banners. Quads are drawn in the order of their key, stably, one
// draw per run of equal texture (or of pictures packed into one page) and
// blend.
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
#include "zvk_render/shelves.hpp"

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

inline constexpr std::uint32_t no_page = 0xFFFFFFFF;

// A run of quads of `order` drawn with one call.
struct Run {
    std::size_t first = 0;  // into `order`
    std::size_t count = 0;
    std::uint64_t texture = 0;  // of the run's first quad
    std::uint8_t blend = 0;     // list entry
    std::uint32_t page = no_page;  // the shared page its pictures lie in, if they do
};

struct Batches {
    std::vector<std::size_t> order;  // indices into the caller's quads, in drawing order
    std::vector<Run> runs;
};

// Quads of known textures, stably sorted by key, in runs of equal texture
// and blend. `page_of` (texture id) gives the shared page a packed picture
// lies in, or `no_page`: quads of one page join a run whatever their ids.
template <class Known, class PageOf>
Batches batch(std::span<const OverlayQuad> quads, const Known& known, const PageOf& page_of);
template <class Known>
Batches batch(std::span<const OverlayQuad> quads, const Known& known) {
    return batch(quads, known, [](std::uint64_t) { return no_page; });
}

// Where a packed picture lies in its page: its quads' texture coordinates
// become origin + uv x scale.
struct Packed {
    std::uint32_t page = 0;
    std::array<float, 2> origin{};
    std::array<float, 2> scale{};
};

// A texture shared by many small pictures.
struct Page {
    gpu::Texture texture;
    gpu::BindGroup bind_group;
    Shelves shelves{0};
    std::size_t held = 0;  // pictures in it; at 0 its room is free again
};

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
    // A small picture (a glyph) packed with others into a shared page, so
    // that quads of such pictures in a row draw with one call. It samples
    // as a texture of its own does: its edges repeat one texel outwards,
    // as clamping to the edge would. A picture too big for a page gets a
    // texture of its own.
    void upload_packed(const Gpu& gpu, std::uint64_t id, std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint8_t> rgba);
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
    std::unordered_map<std::uint64_t, Packed> packed;
    std::vector<Page> pages;
    std::uint32_t page_side = 1024;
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

template <class Known, class PageOf>
Batches batch(std::span<const OverlayQuad> quads, const Known& known, const PageOf& page_of) {
    Batches out;
    for (std::size_t i = 0; i < quads.size(); ++i) {
        if (known(quads[i].texture)) out.order.push_back(i);
    }
    std::stable_sort(out.order.begin(), out.order.end(),
                     [&](std::size_t a, std::size_t b) { return quads[a].key < quads[b].key; });
    for (std::size_t k = 0; k < out.order.size(); ++k) {
        const OverlayQuad& q = quads[out.order[k]];
        const std::uint8_t blend = blend_index(q.blend);
        const std::uint32_t page = page_of(q.texture);
        const bool joins = !out.runs.empty() && out.runs.back().blend == blend &&
                           (page == no_page ? out.runs.back().page == no_page && out.runs.back().texture == q.texture
                                            : out.runs.back().page == page);
        if (!joins) out.runs.push_back({k, 0, q.texture, blend, page});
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
