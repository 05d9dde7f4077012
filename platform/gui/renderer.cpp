/*
 * Turns ImGui's draw lists into one GPU render pass and keeps the table of textures that those
 * lists name by id. The constructor builds two pipelines that differ in their fragment entry, and
 * marks placed in a draw list pick between them as the commands are walked. `render` has `upload`
 * pack the lists end to end into one vertex and one index buffer, then draws each command with
 * offsets into them. Textures come in as bytes, which are checked, premultiplied and perhaps
 * mipmapped, or as ready views; both end as bind groups under ids from one counter.
 */
#include "gui/renderer.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <imgui.h>

namespace gui {
namespace {

// Positions are in points; `screen` maps them onto the target.
constexpr const char* shader_wgsl = R"(
struct Screen {
    scale: vec2<f32>,
    translate: vec2<f32>,
};

@group(0) @binding(0) var<uniform> screen: Screen;
@group(1) @binding(0) var picture: texture_2d<f32>;
@group(1) @binding(1) var picture_sampler: sampler;

struct VertexIn {
    @location(0) pos: vec2<f32>,
    @location(1) uv: vec2<f32>,
    @location(2) colour: vec4<f32>,
};

struct VertexOut {
    @builtin(position) clip: vec4<f32>,
    @location(0) uv: vec2<f32>,
    @location(1) colour: vec4<f32>,
};

@vertex
fn vs_main(v: VertexIn) -> VertexOut {
    var out: VertexOut;
    out.clip = vec4<f32>(v.pos * screen.scale + screen.translate, 0.0, 1.0);
    out.uv = v.uv;
    out.colour = v.colour;
    return out;
}

@fragment
fn fs_straight(v: VertexOut) -> @location(0) vec4<f32> {
    let c = vec4<f32>(v.colour.rgb * v.colour.a, v.colour.a);
    return textureSample(picture, picture_sampler, v.uv) * c;
}

@fragment
fn fs_premultiplied(v: VertexOut) -> @location(0) vec4<f32> {
    return textureSample(picture, picture_sampler, v.uv) * v.colour;
}
)";

// The callback's data tells the convention; the function itself is a mark.
char premultiplied_tag;
char straight_tag;
// Empty because `render` recognises the mark by its address and does not call it.
void convention_mark(const ImDrawList*, const ImDrawCmd*) {}

constexpr std::uint64_t min_buffer_bytes = 64 * 1024;

// Doubling keeps a slowly growing frame from making a new buffer each time: 65536 held and 150000
// needed gives 262144. The result is never below `min_buffer_bytes` or the present size.
std::uint64_t grown(std::uint64_t have, std::uint64_t need) {
    std::uint64_t size = std::max(have, min_buffer_bytes);
    while (size < need) size *= 2;
    return size;
}

gpu::FilterMode filter_mode(Filter f) { return f == Filter::Linear ? gpu::FilterMode::Linear : gpu::FilterMode::Nearest; }

// Each channel times alpha, rounded.
std::vector<std::uint8_t> premultiplied(std::span<const std::uint8_t> rgba, std::size_t pixels) {
    // Reads `pixels` x 4 bytes without a bounds check, so the caller must have checked the length;
    // further bytes are ignored.
    std::vector<std::uint8_t> out(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned a = rgba[i * 4 + 3];
        // Adding 127 rounds to the nearest value: 100 at alpha 130 is 50.98 and gives 51, where
        // plain division would give 50.
        for (int c = 0; c < 3; ++c) out[i * 4 + c] = static_cast<std::uint8_t>((rgba[i * 4 + c] * a + 127) / 255);
        out[i * 4 + 3] = static_cast<std::uint8_t>(a);
    }
    return out;
}

// The next mip level: each pixel the mean of up to 2 x 2 of the level above.
std::vector<std::uint8_t> halved(const std::vector<std::uint8_t>& level, std::uint32_t width, std::uint32_t height) {
    // Sizes round down but stay at 1 or more, as the GPU sizes its mip levels; `load_texture`
    // steps its own sizes by the same rule.
    const std::uint32_t w = std::max(width / 2, 1u);
    const std::uint32_t h = std::max(height / 2, 1u);
    std::vector<std::uint8_t> out(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // The clamp serves a side of 1, where both samples fall on the same pixel: a 1 x 2
            // level counts each of its pixels twice. With an odd side the last column or row is
            // left out, so width 5 becomes 2 and reads columns 0 to 3.
            const std::uint32_t x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const std::uint32_t y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
            for (int c = 0; c < 4; ++c) {
                const auto at = [&](std::uint32_t px, std::uint32_t py) {
                    return unsigned{level[(std::size_t{py} * width + px) * 4 + c]};
                };
                // Adding 2 before dividing by 4 rounds the mean to the nearest value. The alpha
                // channel is averaged like the colours, which suits premultiplied input.
                out[(std::size_t{y} * w + x) * 4 + c] =
                    static_cast<std::uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
            }
        }
    }
    return out;
}

// Counts levels down to 1 x 1, led by the longer side: 8 x 3 gives 4, for 8 x 3, 4 x 1, 2 x 1 and
// 1 x 1.
std::uint32_t mip_count(std::uint32_t width, std::uint32_t height) {
    std::uint32_t count = 1;
    while ((width >> count) > 0 || (height >> count) > 0) ++count;
    return count;
}

}  // namespace

// The number itself is carried in the pointer, which points at nothing and must not be
// dereferenced.
void* imgui_texture(TextureId id) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)); }
TextureId texture_id(void* imgui_id) { return static_cast<TextureId>(reinterpret_cast<std::uintptr_t>(imgui_id)); }

std::string check_texture(const std::string& name, std::uint32_t width, std::uint32_t height, std::size_t bytes,
                          std::uint32_t max_side) {
    if (width == 0 || height == 0) return fmt::format("texture {:?}: a side of {} x {} is empty", name, width, height);
    if (width > max_side || height > max_side) {
        return fmt::format("texture {:?}: {} x {} is larger than the largest side, {}", name, width, height, max_side);
    }
    // Widened before multiplying, since 40000 x 40000 x 4 does not fit in 32 bits and a wrapped
    // product would let a short picture pass.
    const std::uint64_t need = std::uint64_t{width} * height * 4;
    if (bytes < need) return fmt::format("texture {:?}: {} bytes, not the {} of {} x {}", name, bytes, need, width, height);
    return {};
}

// The mark takes its place among the list's commands, so shapes added before it keep the
// convention they were drawn with.
void use_premultiplied_colours(ImDrawList* list) { list->AddCallback(convention_mark, &premultiplied_tag); }
void use_straight_colours(ImDrawList* list) { list->AddCallback(convention_mark, &straight_tag); }

// Marks are told apart by the address of their tag. An empty result means that the command is no
// mark, and `render` then calls its callback. ImGui's reset value has to be caught here because it
// is a special constant, not a function that can be called.
std::optional<bool> colour_convention(const ImDrawCmd& cmd) {
    if (cmd.UserCallback == convention_mark) return cmd.UserCallbackData == &premultiplied_tag;
    if (cmd.UserCallback == ImDrawCallback_ResetRenderState) return false;
    return std::nullopt;
}

Renderer::Renderer(gpu::Device device, gpu::Queue queue, gpu::TextureFormat target_format)
    : device_(std::move(device)), queue_(std::move(queue)), target_format_(target_format) {
    using gpu::ShaderStage::Fragment;
    using gpu::ShaderStage::Vertex;
    const gpu::ShaderModule shader = device_.create_shader_module({"gui", {}, std::string(shader_wgsl)});
    // The bindings are split by how often they change: group 0 is set once in a pass, group 1
    // whenever the texture changes.
    screen_layout_ = device_.create_bind_group_layout(
        {"gui screen", {{0, Vertex, gpu::BufferBindingLayout{gpu::BufferBindingType::Uniform}}}});
    texture_layout_ = device_.create_bind_group_layout(
        {"gui texture",
         {{0, Fragment, gpu::TextureBindingLayout{gpu::TextureSampleType::Float}},
          {1, Fragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}}}});
    const gpu::PipelineLayout layout = device_.create_pipeline_layout({"gui", {screen_layout_, texture_layout_}});
    using VF = gpu::VertexFormat;
    // Offsets and stride come from `ImDrawVert` itself, while the locations 0, 1 and 2 must match
    // `VertexIn` in the shader. The four colour bytes arrive there as values from 0 to 1.
    const gpu::VertexBufferLayout vertex_layout{sizeof(ImDrawVert), gpu::VertexStepMode::Vertex,
                                                {{VF::Float32x2, offsetof(ImDrawVert, pos), 0},
                                                 {VF::Float32x2, offsetof(ImDrawVert, uv), 1},
                                                 {VF::Unorm8x4, offsetof(ImDrawVert, col), 2}}};
    // Both fragment entries return premultiplied colour, so the source is added whole and the
    // target is scaled by what alpha leaves. A colour with alpha 0 therefore adds light: (100, 50,
    // 0, 0) over black shows as (100, 50, 0).
    const gpu::BlendComponent over{gpu::BlendOperation::Add, gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha};
    // The pipelines share one layout, so bind groups already set in a pass stay valid when
    // `render` switches between them.
    for (auto [pipeline, entry] : {std::pair{&straight_, "fs_straight"}, std::pair{&premultiplied_, "fs_premultiplied"}}) {
        gpu::RenderPipelineDescriptor d;
        d.label = "gui";
        d.layout = layout;
        d.vertex = {shader, "vs_main", {vertex_layout}};
        d.fragment = gpu::FragmentState{shader, entry, {{target_format_, gpu::BlendState{over, over}}}};
        *pipeline = device_.create_render_pipeline(d);
    }
    // Sixteen bytes hold the two `vec2<f32>` of `Screen`. `render` rewrites the contents, so the
    // bind group made here serves for good.
    screen_buffer_ = device_.create_buffer({"gui screen", 16, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    screen_group_ = device_.create_bind_group({"gui screen", screen_layout_, {{0, gpu::BufferBinding{screen_buffer_}}}});
}

std::uint32_t Renderer::max_texture_side() const { return device_.limits().max_texture_dimension_2d; }

// Samplers are kept by their options and shared between textures. Entries are not removed, so the
// list grows only with the number of distinct option sets, which keeps the linear search short.
gpu::Sampler Renderer::sampler(const TextureOptions& options) {
    for (const auto& [key, s] : samplers_) {
        if (key == options) return s;
    }
    gpu::SamplerDescriptor d;
    d.label = "gui";
    d.address_mode_u = d.address_mode_v = options.wrap == Wrap::Repeat ? gpu::AddressMode::Repeat
                                                                       : gpu::AddressMode::ClampToEdge;
    d.mag_filter = filter_mode(options.magnification);
    d.min_filter = filter_mode(options.minification);
    // With mipmaps on, the step between levels follows the minification filter, so a linear one
    // also blends two neighbouring levels.
    d.mipmap_filter = options.mipmaps ? filter_mode(options.minification) : gpu::FilterMode::Nearest;
    samplers_.emplace_back(options, device_.create_sampler(d));
    return samplers_.back().second;
}

// A bind group fixes the view and the sampler together, so a change of either needs a new group.
gpu::BindGroup Renderer::bind(const gpu::TextureView& view, const TextureOptions& options) {
    return device_.create_bind_group({"gui texture", texture_layout_, {{0, view}, {1, sampler(options)}}});
}

tl::expected<TextureId, std::string> Renderer::load_texture(const std::string& name, std::uint32_t width,
                                                            std::uint32_t height, std::span<const std::uint8_t> rgba,
                                                            const TextureOptions& options) {
    // This has to come first: it guarantees the bytes that `premultiplied` reads, and a refusal
    // leaves the id counter and the table untouched.
    if (std::string bad = check_texture(name, width, height, rgba.size(), max_texture_side()); !bad.empty()) {
        return tl::unexpected(std::move(bad));
    }
    const std::uint32_t levels = options.mipmaps ? mip_count(width, height) : 1;
    const gpu::Texture texture = device_.create_texture(
        {name, {width, height, 1}, levels, 1, gpu::TextureDimension::D2, gpu::TextureFormat::Rgba8Unorm,
         gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
    // Premultiplying before the levels are shrunk gives clear pixels no weight in the means, so
    // their hidden colour does not tint the edges of smaller levels.
    std::vector<std::uint8_t> level = premultiplied(rgba, std::size_t{width} * height);
    std::uint32_t w = width, h = height;
    for (std::uint32_t i = 0; i < levels; ++i) {
        queue_.write_texture({texture, i}, level, {0, w * 4, h}, {w, h, 1});
        if (i + 1 < levels) {
            // The level is halved before `w` and `h`, because `halved` needs the size of the level
            // it reads.
            level = halved(level, w, h);
            w = std::max(w / 2, 1u);
            h = std::max(h / 2, 1u);
        }
    }
    // Ids start at 1 and are not reused, so 0 names no texture, and a stale id finds nothing
    // rather than another picture.
    const TextureId id = next_id_++;
    textures_[id] = Entry{bind(texture.create_view(), options)};
    return id;
}

TextureId Renderer::register_native_texture(const gpu::TextureView& view, const TextureOptions& options) {
    const TextureId id = next_id_++;
    textures_[id] = Entry{bind(view, options)};
    return id;
}

bool Renderer::update_native_texture(TextureId id, const gpu::TextureView& view, const TextureOptions& options) {
    const auto it = textures_.find(id);
    if (it == textures_.end()) return false;
    // Draw commands carry only the id, so the new view shows from the next `render` on and the
    // painter need not change.
    it->second.bind_group = bind(view, options);
    return true;
}

// An unknown id is ignored. Commands that still name a freed id are skipped by `render`.
void Renderer::free_texture(TextureId id) { textures_.erase(id); }

bool Renderer::has_texture(TextureId id) const { return textures_.count(id) != 0; }

// Gathers the lists in CPU copies first, so each GPU buffer is written once. It must run before
// the pass binds the buffers, since it may replace them.
void Renderer::upload(const ImDrawData& data) {
    std::size_t vertex_total = 0, index_total = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        vertex_total += static_cast<std::size_t>(data.CmdLists[n]->VtxBuffer.Size);
        index_total += static_cast<std::size_t>(data.CmdLists[n]->IdxBuffer.Size);
    }
    const std::size_t vertex_size = vertex_total * sizeof(ImDrawVert);
    // Writes come in whole words.
    const std::size_t index_size = (index_total * sizeof(ImDrawIdx) + 3) & ~std::size_t{3};
    vertex_bytes_.resize(vertex_size);
    // `assign` also clears the padding: three 16-bit indices take 6 bytes, are rounded up to 8,
    // and the last two are zero instead of left from an earlier frame.
    index_bytes_.assign(index_size, 0);
    std::size_t v = 0, i = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        const std::size_t vb = static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert);
        const std::size_t ib = static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx);
        // An empty list may have a null data pointer, which `memcpy` must not be given even for
        // zero bytes.
        if (vb) std::memcpy(vertex_bytes_.data() + v, list.VtxBuffer.Data, vb);
        if (ib) std::memcpy(index_bytes_.data() + i, list.IdxBuffer.Data, ib);
        v += vb;
        i += ib;
    }
    // A buffer is replaced only when missing or too small, and does not shrink. Its old contents
    // need no copying because the whole frame is written again below.
    if (!vertices_.is_valid() || vertices_.size() < vertex_size) {
        vertices_ = device_.create_buffer({"gui vertices", grown(vertices_.is_valid() ? vertices_.size() : 0, vertex_size),
                                           gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    }
    if (!indices_.is_valid() || indices_.size() < index_size) {
        indices_ = device_.create_buffer({"gui indices", grown(indices_.is_valid() ? indices_.size() : 0, index_size),
                                          gpu::BufferUsage::Index | gpu::BufferUsage::CopyDst});
    }
    if (vertex_size) queue_.write_buffer(vertices_, 0, vertex_bytes_);
    if (index_size) queue_.write_buffer(indices_, 0, index_bytes_);
}

void Renderer::render(gpu::CommandEncoder& encoder, const gpu::TextureView& target, std::uint32_t width,
                      std::uint32_t height, const ImDrawData& data, const gpu::Color& clear) {
    // The pass begins before the test for an empty frame, so the target is cleared even when there
    // is nothing to draw.
    gpu::RenderPass pass = encoder.begin_render_pass({"gui", {{target, gpu::LoadOp::Clear, gpu::StoreOp::Store, clear}}, {}});
    // The size tests also guard the divisions by `DisplaySize` below.
    if (data.TotalVtxCount <= 0 || data.DisplaySize.x <= 0 || data.DisplaySize.y <= 0 || width == 0 || height == 0) {
        pass.end();
        return;
    }
    upload(data);
    // Scale, then translation, in the order of `Screen`. The display area maps onto -1 to 1 with y
    // turned over, since ImGui counts downwards. For 160 x 120 at the origin the scale is (0.0125,
    // -0.0167) and the translation (-1, 1), so (80, 60) lands in the centre at (0, 0).
    const float screen[4] = {2.0f / data.DisplaySize.x, -2.0f / data.DisplaySize.y,
                             -1.0f - data.DisplayPos.x * 2.0f / data.DisplaySize.x,
                             1.0f + data.DisplayPos.y * 2.0f / data.DisplaySize.y};
    queue_.write_buffer(screen_buffer_, 0, std::span(reinterpret_cast<const std::uint8_t*>(screen), sizeof(screen)));
    pass.set_bind_group(0, screen_group_);
    pass.set_vertex_buffer(0, vertices_);
    pass.set_index_buffer(indices_, sizeof(ImDrawIdx) == 2 ? gpu::IndexFormat::Uint16 : gpu::IndexFormat::Uint32);
    const ImVec2 scale = data.FramebufferScale;
    const ImVec2 origin = data.DisplayPos;
    std::uint32_t list_vertex = 0, list_index = 0;
    const gpu::RenderPipeline* bound = nullptr;
    // No texture has id 0, so the first drawn command always sets group 1; the null pipeline above
    // works the same way.
    TextureId bound_texture = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        // Starting afresh for each list keeps a switch that was not undone from reaching the next
        // one.
        bool premultiplied_colours = false;
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                if (const auto convention = colour_convention(cmd)) {
                    premultiplied_colours = *convention;
                } else {
                    cmd.UserCallback(&list, &cmd);
                }
                continue;
            }
            if (cmd.ElemCount == 0) continue;
            // Clip rectangles are in points in ImGui's display space: the origin is taken off,
            // then the scale gives pixels, so 10 to 100 at scale 2 becomes 20 to 200. The clamp is
            // needed because a scissor rectangle must lie inside the target.
            const float x0 = std::clamp((cmd.ClipRect.x - origin.x) * scale.x, 0.0f, float(width));
            const float y0 = std::clamp((cmd.ClipRect.y - origin.y) * scale.y, 0.0f, float(height));
            const float x1 = std::clamp((cmd.ClipRect.z - origin.x) * scale.x, 0.0f, float(width));
            const float y1 = std::clamp((cmd.ClipRect.w - origin.y) * scale.y, 0.0f, float(height));
            // Written as negations so that NaN edges are skipped too, along with empty rectangles.
            if (!(x1 > x0) || !(y1 > y0)) continue;
            const auto entry = textures_.find(texture_id(cmd.TextureId));
            // Skipping here is harmless to later commands, as the running offsets move by list and
            // not by command.
            if (entry == textures_.end()) continue;
            const gpu::RenderPipeline* pipeline = premultiplied_colours ? &premultiplied_ : &straight_;
            if (pipeline != bound) {
                pass.set_pipeline(*pipeline);
                bound = pipeline;
            }
            if (entry->first != bound_texture) {
                pass.set_bind_group(1, entry->second.bind_group);
                bound_texture = entry->first;
            }
            // The left and top edges round down, the right and bottom to the nearest pixel, with
            // at least one pixel kept: 10.6 to 20.5 covers 10 up to 21, and 10.3 to 10.4 covers 10
            // up to 11.
            const auto sx = static_cast<std::uint32_t>(x0), sy = static_cast<std::uint32_t>(y0);
            const auto sw = std::max(static_cast<std::uint32_t>(x1 + 0.5f), sx + 1) - sx;
            const auto sh = std::max(static_cast<std::uint32_t>(y1 + 0.5f), sy + 1) - sy;
            pass.set_scissor_rect(sx, sy, std::min(sw, width - sx), std::min(sh, height - sy));
            // Indices count from their own list's vertices, so the base vertex shifts them into
            // the shared buffer. After a list of 100 vertices and 150 indices, the next list's
            // first command starts at index 150 and adds 100 to each index. `VtxOffset` lets one
            // list pass the reach of 16-bit indices.
            pass.draw_indexed(cmd.ElemCount, 1, list_index + cmd.IdxOffset,
                              static_cast<std::int32_t>(list_vertex + cmd.VtxOffset));
        }
        // Advanced by the list's full size even when commands were skipped, because `upload`
        // packed the lists whole and in this order.
        list_vertex += static_cast<std::uint32_t>(list.VtxBuffer.Size);
        list_index += static_cast<std::uint32_t>(list.IdxBuffer.Size);
    }
    pass.end();
}

}  // namespace gui
