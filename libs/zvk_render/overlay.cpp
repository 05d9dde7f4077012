/*
 * Draws textured 2-D quads into a colour target, with one pipeline made up front for each blend
 * entry. An upload puts a picture in a texture of its own or, if it is small, in a shared page;
 * both kinds of bind group use one layout, so draw can switch between them freely. draw batches
 * the quads, expands each into six vertices, moves packed pictures' coordinates into their page
 * and issues one call per run. Uploads forget an id before storing it, so it is in textures or in
 * packed, not in both.
 */
#include "zvk_render/overlay.hpp"

#include <cstring>

#include "zvk_render/bytes.hpp"
#include "zvk_render/shader_text.hpp"

namespace zvk_render::overlay {
namespace {

gpu::VertexBufferLayout vertex_layout() {
    using VF = gpu::VertexFormat;
    // The offsets follow OverlayVertex: pos takes bytes 0 to 7, uv 8 to 15 and colour 16 to 31.
    // The last number of each entry is the shader location.
    return {sizeof(OverlayVertex), gpu::VertexStepMode::Vertex,
            {{VF::Float32x2, 0, 0}, {VF::Float32x2, 8, 1}, {VF::Float32x4, 16, 2}}};
}

// Halves the side once per level but stops at 1: a side of 2 at level 2 shifts to 0 and gives 1.
std::uint32_t level_side(std::uint32_t side, std::uint32_t level) { return std::max(1u, side >> level); }

// A page's texels hold 4 MiB; glyphs of a screen fit in one or two.
constexpr std::uint32_t largest_page_side = 1024;

// The picture with each edge texel repeated once outwards.
std::vector<std::uint8_t> with_border(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    // Needs both sides to be at least 1 and rgba to hold every texel, which upload_packed checks
    // before it calls. With a width of 0, width - 1 would wrap.
    const std::uint32_t w = width + 2, h = height + 2;
    std::vector<std::uint8_t> out(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        // Maps the framed row to its source row: for a height of 3, rows 0 to 4 read source rows
        // 0, 0, 1, 2, 2.
        const std::uint32_t sy = std::clamp(y, 1u, height) - 1;
        const std::uint8_t* row = rgba.data() + std::size_t{sy} * width * 4;
        std::uint8_t* to = out.data() + std::size_t{y} * w * 4;
        // First texel, whole row, last texel. On the first and last framed rows this fills the
        // corners as well.
        std::memcpy(to, row, 4);
        std::memcpy(to + 4, row, std::size_t{width} * 4);
        std::memcpy(to + std::size_t{width + 1} * 4, row + std::size_t{width - 1} * 4, 4);
    }
    return out;
}

}  // namespace

// Fields run enabled, op, src, dst, mask, so {1, 0, 5, 6, 7} adds source x source alpha to target
// x (1 - source alpha) and leaves the target's alpha alone. The position in the list is the number
// that quads and pipelines use, so entries must not be reordered.
const std::array<Blend, blend_count> blends{{
    {0, 0, 2, 1, 15}, {0, 0, 2, 1, 15}, {1, 0, 5, 6, 15}, {1, 0, 5, 6, 7},  {1, 0, 2, 1, 8},  {1, 0, 7, 8, 15},
    {1, 0, 7, 8, 7},  {1, 0, 5, 2, 15}, {1, 0, 7, 2, 15}, {1, 1, 5, 2, 7},  {1, 0, 7, 1, 7},  {1, 0, 2, 1, 15},
    {1, 0, 5, 2, 7},  {1, 0, 7, 2, 7},  {0, 0, 2, 1, 7},  {1, 0, 6, 5, 15}, {1, 0, 6, 5, 7},  {1, 0, 8, 7, 15},
    {1, 0, 8, 7, 7},  {1, 0, 1, 2, 0},  {0, 0, 9, 3, 15}, {0, 0, 9, 3, 7},
}};

// Entry 2 is plain alpha blending. The result is below blend_count for any input, so it can index
// both blends and pipelines.
std::uint8_t blend_index(std::uint8_t blend) { return blend < blend_count ? blend : 2; }

gpu::BlendFactor blend_factor(std::uint8_t code) {
    using F = gpu::BlendFactor;
    switch (code) {
        case 1: return F::Zero;
        case 2: return F::One;
        case 3: return F::Src;
        case 4: return F::OneMinusSrc;
        case 5: return F::SrcAlpha;
        case 6: return F::OneMinusSrcAlpha;
        case 7: return F::DstAlpha;
        case 8: return F::OneMinusDstAlpha;
        case 9: return F::Dst;
        case 10: return F::OneMinusDst;
        default: return F::One;
    }
}

gpu::ColorTargetState colour_target(gpu::TextureFormat format, const Blend& blend) {
    gpu::ColorTargetState out;
    out.format = format;
    // Without a blend state the source replaces the target, and the entry's factors have no
    // effect. ReverseSubtract computes target x dst - source x src, and the same component serves
    // colour and alpha.
    if (blend.enabled == 1) {
        const gpu::BlendComponent c{blend.op == 1 ? gpu::BlendOperation::ReverseSubtract : gpu::BlendOperation::Add,
                                    blend_factor(blend.src), blend_factor(blend.dst)};
        out.blend = gpu::BlendState{c, c};
    }
    out.write_mask = blend.mask & 15u;
    return out;
}

Overlay Overlay::create(const gpu::Device& device, gpu::TextureFormat target_format) {
    using gpu::ShaderStage::Fragment;
    using gpu::ShaderStage::Vertex;
    Overlay o;
    const gpu::ShaderModule shader = device.create_shader_module({"overlay", {}, std::string(overlay_wgsl)});
    // Kept as a member because each later upload builds a bind group against it.
    o.texture_layout = device.create_bind_group_layout(
        {"overlay texture",
         {{0, Fragment, gpu::TextureBindingLayout{gpu::TextureSampleType::Float}},
          {1, Fragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}}}});
    const gpu::BindGroupLayout span_layout = device.create_bind_group_layout(
        {"overlay fit", {{0, Vertex, gpu::BufferBindingLayout{gpu::BufferBindingType::Uniform}}}});
    // The order here sets the group numbers that draw binds: 0 for the texture, 1 for the span.
    const gpu::PipelineLayout layout = device.create_pipeline_layout({"overlay", {o.texture_layout, span_layout}});
    // Starts out with the default span, so the buffer and the member agree from the beginning and
    // set_span can skip equal values.
    o.span_buffer = device.create_buffer_init("overlay fit", gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst,
                                              as_bytes(o.span.data(), sizeof(o.span)));
    o.span_bind_group = device.create_bind_group({"overlay fit", span_layout, {{0, gpu::BufferBinding{o.span_buffer}}}});
    // Made in the order of the list, because draw indexes pipelines by a run's blend entry.
    for (const Blend& blend : blends) {
        gpu::RenderPipelineDescriptor d;
        d.label = "overlay";
        d.layout = layout;
        d.vertex = {shader, "vs_main", {vertex_layout()}};
        d.primitive.topology = gpu::PrimitiveTopology::TriangleList;
        d.primitive.front_face = gpu::FrontFace::Ccw;
        // Quads show whichever way their corners wind, mirrored ones included.
        d.primitive.cull_mode = gpu::CullMode::None;
        d.fragment = gpu::FragmentState{shader, "fs_main", {colour_target(target_format, blend)}};
        o.pipelines.push_back(device.create_render_pipeline(d));
    }
    o.page_side = std::min(largest_page_side, device.limits().max_texture_dimension_2d);
    gpu::SamplerDescriptor s;
    s.label = "overlay";
    // Linear filtering reads neighbouring texels, which is why packed pictures need a border in
    // their page.
    s.mag_filter = s.min_filter = s.mipmap_filter = gpu::FilterMode::Linear;
    o.sampler = device.create_sampler(s);
    return o;
}

void Overlay::upload(const Gpu& gpu, std::uint64_t id, std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint8_t> rgba) {
    upload_as(gpu, id, width, height, gpu::TextureFormat::Rgba8Unorm, 1, rgba);
}

void Overlay::upload_bgra(const Gpu& gpu, std::uint64_t id, std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint8_t> bgra) {
    // The sampler reads BGRA texels as RGBA, so no swap on the CPU.
    upload_as(gpu, id, width, height, gpu::TextureFormat::Bgra8Unorm, 1, bgra);
}

void Overlay::upload_levels(const Gpu& gpu, std::uint64_t id, std::uint32_t width, std::uint32_t height,
                            const std::vector<std::vector<std::uint8_t>>& levels) {
    std::vector<std::uint8_t> joined;
    for (const auto& level : levels) joined.insert(joined.end(), level.begin(), level.end());
    // An empty list still asks for one level, as a texture cannot have none.
    const auto count = static_cast<std::uint32_t>(std::max<std::size_t>(levels.size(), 1));
    upload_as(gpu, id, width, height, gpu::TextureFormat::Rgba8Unorm, count, joined);
}

void Overlay::upload_as(const Gpu& gpu, std::uint64_t id, std::uint32_t width, std::uint32_t height,
                        gpu::TextureFormat format, std::uint32_t mip_level_count, std::span<const std::uint8_t> bytes) {
    const gpu::Texture texture =
        gpu.device.create_texture({"overlay texture", {width, height, 1}, mip_level_count, 1, gpu::TextureDimension::D2,
                                   format, gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
    const gpu::FormatInfo info = gpu::format_info(format);
    gpu::Queue queue = gpu.queue;
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < mip_level_count; ++i) {
        const std::uint32_t w = level_side(width, i);
        const std::uint32_t h = level_side(height, i);
        // Rounds up to whole blocks: a width of 5 with blocks 4 wide gives (5 + 3) / 4 = 2. For
        // formats with 1 x 1 blocks this is the width itself.
        const std::uint32_t blocks_x = (w + info.block_width - 1) / info.block_width;
        const std::uint32_t rows = (h + info.block_height - 1) / info.block_height;
        const std::uint64_t size = std::uint64_t{blocks_x} * info.block_bytes * rows;
        // Short bytes are the GPU layer's size error to report.
        const std::uint64_t start = std::min<std::uint64_t>(offset, bytes.size());
        // Both ends are clamped to the bytes given, so subspan stays in range even when a level is
        // partly or wholly absent.
        const std::uint64_t end = std::min<std::uint64_t>(offset + size, bytes.size());
        queue.write_texture({texture, i}, bytes.subspan(start, end - start), {0, blocks_x * info.block_bytes, rows},
                            {w, h, 1});
        offset += size;
    }
    // If the id was packed before, this gives up its place in the page; assigning to textures
    // alone would leave the old entry in packed, and draw looks there first.
    forget(id);
    textures[id] = gpu.device.create_bind_group(
        {"overlay texture", texture_layout, {{0, texture.create_view()}, {1, sampler}}});
}

void Overlay::upload_packed(const Gpu& gpu, std::uint64_t id, std::uint32_t width, std::uint32_t height,
                            std::span<const std::uint8_t> rgba) {
    // The border adds a texel on each side, so a page of 1024 takes pictures of up to 1022 a side.
    // Empty, short and larger ones go to upload instead.
    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    // A short picture goes the way of its own texture, whose upload reports it.
    if (width == 0 || height == 0 || rgba.size() < bytes || width > page_side - 2 || height > page_side - 2)
        return upload(gpu, id, width, height, rgba);
    // Done before the search, since dropping the id's old picture may empty a page that can then
    // take the new one.
    forget(id);
    std::optional<std::array<std::uint32_t, 2>> at;
    std::uint32_t index = 0;
    // Takes the first page with room. If there is none, index ends at pages.size(), which is the
    // place the new page gets below.
    for (; index < pages.size(); ++index) {
        if ((at = pages[index].shelves.place(width + 2, height + 2))) break;
    }
    if (!at) {
        Page page;
        page.texture = gpu.device.create_texture({"overlay page", {page_side, page_side, 1}, 1, 1,
                                                  gpu::TextureDimension::D2, gpu::TextureFormat::Rgba8Unorm,
                                                  gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
        page.bind_group = gpu.device.create_bind_group(
            {"overlay page", texture_layout, {{0, page.texture.create_view()}, {1, sampler}}});
        page.shelves = Shelves(page_side);
        // The result is read below without another test, relying on an empty page to take any
        // picture that passed the size check above.
        at = page.shelves.place(width + 2, height + 2);
        pages.push_back(std::move(page));
    }
    // The reference is taken only after push_back, which may move the pages.
    Page& page = pages[index];
    const std::vector<std::uint8_t> framed = with_border(width, height, rgba);
    gpu::Queue queue = gpu.queue;
    queue.write_texture({page.texture, 0, {(*at)[0], (*at)[1], 0}}, framed, {0, (width + 2) * 4, height + 2},
                        {width + 2, height + 2, 1});
    // Matched by the decrement in forget; the two must stay in step for the page's room to be
    // freed at the right time.
    ++page.held;
    // The side is a power of two, so the corners' coordinates are exact.
    const auto side = static_cast<float>(page_side);
    // The + 1 steps over the border. A picture 30 wide placed at x = 0 in a page of 1024 gets
    // origin 1 / 1024 and scale 30 / 1024, so u = 1 lands on 31 / 1024, the right edge of its last
    // texel.
    packed[id] = {index,
                  {static_cast<float>((*at)[0] + 1) / side, static_cast<float>((*at)[1] + 1) / side},
                  {static_cast<float>(width) / side, static_cast<float>(height) / side}};
}

bool Overlay::has_texture(std::uint64_t id) const { return textures.count(id) != 0 || packed.count(id) != 0; }

void Overlay::forget(std::uint64_t id) {
    textures.erase(id);
    const auto it = packed.find(id);
    if (it == packed.end()) return;
    // Pages are emptied but not removed from the list, so the page numbers held by other packed
    // entries stay right.
    Page& page = pages[it->second.page];
    // What the page held is never sampled again, so its room is free once
    // the last of its pictures goes.
    if (--page.held == 0) page.shelves.clear();
    packed.erase(it);
}

void Overlay::set_span(const Gpu& gpu, const std::array<float, 4>& next) {
    // The member mirrors the buffer's contents, so comparing with it is enough to avoid a needless
    // write.
    if (next == span) return;
    span = next;
    gpu::Queue queue = gpu.queue;
    queue.write_buffer(span_buffer, 0, as_bytes(span.data(), sizeof(span)));
}

void Overlay::draw(const Gpu& gpu, const gpu::TextureView& target, const std::optional<std::array<double, 4>>& clear,
                   std::span<const OverlayQuad> quads) const {
    // Dropping unknown ids here is what lets the packed.at and textures.at lookups below succeed.
    const Batches batches = batch(
        quads, [&](std::uint64_t id) { return has_texture(id); },
        [&](std::uint64_t id) {
            if (packed.empty()) return no_page;
            const auto it = packed.find(id);
            return it == packed.end() ? no_page : it->second.page;
        });
    // Stays empty when there is nothing to draw. The pass is still recorded then, so a requested
    // clear happens even without quads.
    gpu::Buffer vertices;
    if (!batches.order.empty()) {
        // Written straight into the mapped buffer: a list of this size would
        // be fresh pages on every frame.
        const std::uint64_t size = batches.order.size() * 6 * sizeof(OverlayVertex);
        // The last argument maps the buffer at creation. Each quad takes 6 vertices of 32 bytes,
        // 192 in all.
        vertices = gpu.device.create_buffer({"overlay", size, gpu::BufferUsage::Vertex, true});
        // A buffer mapped at creation always gives its range.
        auto mapped = vertices.get_mapped_range(0, size);
        std::uint8_t* out = mapped ? mapped->data() : nullptr;
        for (const Run& run : batches.runs) {
            for (std::size_t n = run.first; out && n < run.first + run.count; ++n) {
                const OverlayQuad& q = quads[batches.order[n]];
                // A copy, because the coordinates may be rewritten for the page and the quads
                // belong to the caller.
                std::array<OverlayVertex, 4> c = q.corners;
                if (run.page != no_page) {
                    const Packed& at = packed.at(q.texture);
                    for (OverlayVertex& v : c)
                        for (std::size_t i = 0; i < 2; ++i) v.uv[i] = at.origin[i] + v.uv[i] * at.scale[i];
                }
                // Corners 1 and 2 are the shared diagonal, repeated because the pipelines draw a
                // plain triangle list without indices.
                for (int k : {0, 1, 2, 2, 1, 3}) {
                    std::memcpy(out, &c[static_cast<std::size_t>(k)], sizeof(OverlayVertex));
                    out += sizeof(OverlayVertex);
                }
            }
        }
        // Must come before the submit: the GPU may not use a buffer that is still mapped.
        vertices.unmap();
    }
    gpu::CommandEncoder encoder = gpu.device.create_command_encoder("overlay");
    {
        gpu::RenderPassDescriptor d;
        d.label = "overlay";
        // With no clear colour the zeros are only a filler, as Load keeps what the target holds.
        const std::array<double, 4> c = clear.value_or(std::array<double, 4>{});
        d.color_attachments.push_back(
            {target, clear ? gpu::LoadOp::Clear : gpu::LoadOp::Load, gpu::StoreOp::Store, {c[0], c[1], c[2], c[3]}});
        gpu::RenderPass pass = encoder.begin_render_pass(d);
        if (!batches.order.empty()) {
            pass.set_vertex_buffer(0, vertices);
            // Set once for the whole pass: the pipelines share one layout, so group 1 stays bound
            // while the pipeline and group 0 change from run to run.
            pass.set_bind_group(1, span_bind_group);
            for (const Run& run : batches.runs) {
                pass.set_pipeline(pipelines[run.blend]);
                // Outside a page a run's quads share one id, so the id of its first quad serves
                // for the whole run.
                pass.set_bind_group(0, run.page == no_page ? textures.at(run.texture) : pages[run.page].bind_group);
                // Vertices were written in the order of the runs, six per quad: a run with first 3
                // and count 2 draws 12 vertices from vertex 18.
                pass.draw(static_cast<std::uint32_t>(run.count * 6), 1, static_cast<std::uint32_t>(run.first * 6), 0);
            }
        }
        pass.end();
    }
    gpu::Queue queue = gpu.queue;
    queue.submit(encoder.finish());
}

// An Overlay that draws here must have been created for Rgba8Unorm, since a pipeline's target
// format has to match its attachment. CopySrc is there for read_rgba.
OverlayTarget OverlayTarget::create(const gpu::Device& device, std::uint32_t width, std::uint32_t height) {
    OverlayTarget out;
    out.width = width;
    out.height = height;
    out.texture = device.create_texture({"overlay target", {width, height, 1}, 1, 1, gpu::TextureDimension::D2,
                                         gpu::TextureFormat::Rgba8Unorm,
                                         gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    out.view = out.texture.create_view();
    return out;
}

Result<std::vector<std::uint8_t>> OverlayTarget::read_rgba(const Gpu& gpu) const {
    return read_texture(gpu, texture, width, height);
}

}  // namespace zvk_render::overlay

namespace zvk_render {

gpu::InstanceDescriptor primary_backends(gpu::InstanceDescriptor descriptor) {
    // Set before with_env, so that a choice made in the environment wins; the other way round it
    // would be overwritten.
    descriptor.backends = gpu::Backend::Primary;
    return gpu::with_env(std::move(descriptor));
}

}  // namespace zvk_render
