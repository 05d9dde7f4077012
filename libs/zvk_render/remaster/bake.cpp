// The light probes' bake on the GPU: every face of every probe drawn in one
// pass, then projected onto spherical harmonics in another.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "zvk_render/remaster/culling.hpp"
#include "zvk_render/remaster/lighting.hpp"
#include "zvk_render/remaster/probes.hpp"

namespace zvk_render {

// Does nothing unless the remastered look is on. The lighting is made on first need and then kept,
// so a later bake uses the same one.
void Renderer::bake_probes(const Gpu& gpu, std::span<const GpuModel* const> models, const std::array<float, 3>& lo,
                           const std::array<float, 3>& hi, const std::array<std::uint32_t, 3>& counts) {
    if (!remastered) return;
    if (!lighting) lighting = remaster::Lighting::create(*this, gpu.device);
    lighting->bake(*this, gpu, models, lo, hi, counts);
}

}  // namespace zvk_render

namespace zvk_render::remaster {
namespace {

// Bytes from one face's Frame to the next in the shared uniform buffer. A Frame takes 480 bytes,
// and 512 is the next multiple of 256, WebGPU's default alignment for uniform offsets. A Frame
// that outgrew the slot would run into the next face's.
constexpr std::uint64_t face_slot = 512;

// Which faces of each probe can show each model, six bits a (model,
// probe): none whose view leaves its box out, and of the sky probe (the
// last) only for the sky's models.
class FaceCulling {
public:
    // Fills one row of probes for each model. A model without a box is taken to be visible in all
    // six faces, 0x3F. A shadow-casting model stops one short of the end, so its entry for the sky
    // probe stays 0 and it is left out there. There must be at least one probe, as the last is
    // always taken to be the sky's.
    FaceCulling(std::span<const V3> probes, std::span<const GpuModel* const> models)
        : probes_(probes.size()), seen_(models.size() * probes.size()) {
        for (std::size_t m = 0; m < models.size(); ++m) {
            const std::optional<Box> box = drawn_box(*models[m]);
            const std::size_t end = models[m]->casts_shadow ? probes.size() - 1 : probes.size();
            for (std::size_t p = 0; p < end; ++p) seen_[m * probes_ + p] = box ? faces_seeing(probes[p], *box) : 0x3F;
        }
    }

    // Faces are numbered through all probes, six to each: face 13 is bit 1 of probe 2.
    bool shows(std::size_t model, std::size_t face) const {
        return (seen_[model * probes_ + face / 6] >> (face % 6)) & 1;
    }

private:
    // The length of a row in seen_, needed to find a model's entries.
    std::size_t probes_;
    std::vector<std::uint8_t> seen_;
};

gpu::Texture bake_texture(const gpu::Device& device, const char* label, gpu::TextureFormat format,
                          std::uint32_t width, std::uint32_t height, std::uint32_t usage) {
    return device.create_texture({label, {width, height, 1}, 1, 1, gpu::TextureDimension::D2, format, usage});
}

}  // namespace

// Records shadows, faces and projection into one encoder and submits them together. The uniform
// writes are queued before that submit, so the passes see them. The new probes are put in place
// only afterwards, under the locks, so until then others keep using the previous ones.
void Lighting::bake(const Renderer& renderer, const Gpu& gpu, std::span<const GpuModel* const> models, const V3& lo,
                    const V3& hi, const std::array<std::uint32_t, 3>& counts) {
    const gpu::Device& device = gpu.device;
    gpu::Queue queue = gpu.queue;
    const ProbeLayout layout = probe_layout(lo, hi, counts);
    const auto n = static_cast<std::uint32_t>(layout.places.size());
    const std::uint32_t side = probe_face_size;

    const auto [scene_lo, scene_hi] = scene_bounds(models, lo, hi);
    // A single cascade around the whole scene takes the place of the three fitted to a camera,
    // since the probes look in all directions. It borrows the first cascade's matrix buffer and
    // shadow layer.
    const CascadeSet scene = scene_cascade(scene_lo, scene_hi, sun_direction(renderer.lights.sun, renderer.look));
    queue.write_buffer(cascades[0].first, 0, bytes_of(scene.matrices[0]));

    // One buffer holds the frames of all faces: 9 probes would take 9 * 6 * 512 = 27648 bytes.
    const gpu::Buffer faces_buffer = device.create_buffer(
        {"probe faces", std::uint64_t{n} * 6 * face_slot, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false});
    std::vector<gpu::BindGroup> face_groups;
    face_groups.reserve(std::size_t{n} * 6);
    // A probe's frames at a time, which spares a large buffer of new pages.
    std::array<std::uint8_t, 6 * face_slot> probe_frames{};
    for (std::uint32_t p = 0; p < n; ++p) {
        for (std::size_t f = 0; f < 6; ++f) {
            Frame values;
            frame(values, renderer, face_view_proj(layout.places[p], f), layout.places[p], scene, false);
            const auto bytes = bytes_of(values);
            std::copy(bytes.begin(), bytes.end(), probe_frames.begin() + static_cast<std::ptrdiff_t>(f * face_slot));
            // Must agree with the place that the write below gives the face. Face 3 of probe 2
            // lies at (2 * 6 + 3) * 512 = 7680.
            const std::uint64_t offset = (std::uint64_t{p} * 6 + f) * face_slot;
            face_groups.push_back(device.create_bind_group(
                {"probe face", renderer.frame_layout, {{0, gpu::BufferBinding{faces_buffer, offset, sizeof(Frame)}}}}));
        }
        // The queue has to take its copy of the data during this call, because the array is filled
        // again for the next probe.
        queue.write_buffer(faces_buffer, std::uint64_t{p} * 6 * face_slot, probe_frames);
    }

    // The three targets share one arrangement, a probe to a row and its six faces side by side, as
    // attachments of one pass must agree in size.
    const auto attachment = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
    const gpu::TextureView atlas =
        bake_texture(device, "probe faces", gpu::TextureFormat::Rgba16Float, 6 * side, side * n, attachment).create_view();
    const gpu::TextureView share =
        bake_texture(device, "probe share", gpu::TextureFormat::R8Unorm, 6 * side, side * n, attachment).create_view();
    const gpu::TextureView depth =
        bake_texture(device, "probe depth", gpu::TextureFormat::Depth32Float, 6 * side, side * n, attachment).create_view();

    gpu::CommandEncoder encoder = device.create_command_encoder("probe bake");
    // The shadows come first in the encoder, because the faces pass reads them.
    draw_shadows(encoder, 0, cascades[0].second, models);

    const FaceCulling culling(layout.places, models);
    // Every face draws from the same few buffers, so a draw changes only
    // its model's groups; the copies run before the pass.
    std::vector<MeshDraw> order = draw_order(models);
    const std::vector<SharedGeometry> geometry = share_geometry(device, encoder, order);

    {
        const auto& c = renderer.clear_colour;
        // The clear colour is raised to the power 2.2 to bring it to linear light for the float
        // target, so 0.5 becomes about 0.22. Negative values are cut to 0 first, as pow would give
        // NaN for them.
        auto decode = [](double v) { return std::pow(std::max(v, 0.0), 2.2); };
        gpu::RenderPassDescriptor d;
        d.label = "probe faces";
        d.color_attachments.push_back(
            {atlas, gpu::LoadOp::Clear, gpu::StoreOp::Store, {decode(c[0]), decode(c[1]), decode(c[2]), 1.0}});
        d.color_attachments.push_back({share, gpu::LoadOp::Clear, gpu::StoreOp::Store, {0, 0, 0, 0}});
        d.depth_stencil_attachment =
            gpu::RenderPassDepthStencilAttachment{depth, gpu::LoadOp::Clear, gpu::StoreOp::Store, 1.0f, false};
        gpu::RenderPass pass = encoder.begin_render_pass(d);
        {
            // Held only while the bindings are handed to the pass. The end of a bake replaces them
            // under the same lock.
            std::lock_guard hold_shadows(shadow_lock);
            pass.set_bind_group(3, shadow_bindings);
        }
        std::vector<MeshDraw> shown;
        shown.reserve(order.size());
        // Walks the tiles in the order in which face_groups was filled. Face 13 goes to column 1
        // of row 2, the same split into probe and face that the culling uses.
        for (std::uint32_t q = 0; q < 6 * n; ++q) {
            const std::uint32_t x = side * (q % 6);
            const std::uint32_t y = side * (q / 6);
            pass.set_viewport(static_cast<float>(x), static_cast<float>(y), static_cast<float>(side),
                              static_cast<float>(side), 0.0f, 1.0f);
            // Keeps the draws for this face inside its own tile of the shared targets.
            pass.set_scissor_rect(x, y, side, side);
            pass.set_bind_group(0, face_groups[q]);
            shown.clear();
            // Filtering keeps the sorted order, so draws that share state stay next to one
            // another. The vector is reused, with room for the full list reserved once.
            for (const MeshDraw& draw : order) {
                if (culling.shows(draw.model_index, q)) shown.push_back(draw);
            }
            draw_meshes(pass, pipelines, material_pipelines, shown);
        }
        pass.end();
    }

    // Four texels to a probe, one probe to a row. CopySrc lets the result be copied out later.
    const gpu::Texture coefficients = bake_texture(device, "probe coefficients", gpu::TextureFormat::Rgba16Float, 4, n,
                                                   attachment | gpu::TextureUsage::CopySrc);
    const gpu::TextureView coefficients_view = coefficients.create_view();
    const ProbeBake bake_values = probe_bake_values();
    const gpu::Buffer bake_buffer = device.create_buffer(
        {"probe bake", sizeof(ProbeBake), gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false});
    queue.write_buffer(bake_buffer, 0, bytes_of(bake_values));
    const gpu::BindGroup group =
        device.create_bind_group({"probes", probes_layout, {{0, atlas}, {1, gpu::BufferBinding{bake_buffer}}}});
    {
        gpu::RenderPass pass = encoder.begin_render_pass(
            {"probe coefficients",
             {{coefficients_view, gpu::LoadOp::Clear, gpu::StoreOp::Store, {0, 0, 0, 1}}},
             std::nullopt});
        pass.set_pipeline(probes_pipeline);
        pass.set_bind_group(0, group);
        // Three vertices with no vertex buffer set, so the shader has to make their positions
        // itself.
        pass.draw(3);
        pass.end();
    }
    queue.submit(encoder.finish());

    // The coefficients' view is part of the shadow bindings, so a new texture needs a new group.
    // It is built before the lock is taken, which keeps the lock short.
    const gpu::BindGroup bindings = shadow_group(device, shadows_layout, shadow_view, shadow_sampler, coefficients_view);
    {
        std::lock_guard hold_shadows(shadow_lock);
        shadow_bindings = bindings;
    }
    // The earlier lock has been released by now, so the two are not held together. The grid, the
    // texture and its view are replaced in one step and always belong to the same bake.
    std::lock_guard hold_probes(probes_lock);
    baked_probes = Probes{layout.grid, coefficients, coefficients_view};
}

}  // namespace zvk_render::remaster
