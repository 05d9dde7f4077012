// Per-model changes the scene makes while it runs; each acts at once on the
// GPU copies.

#include "zvk_core/text.hpp"
#include "zvk_render/bytes.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_render {
namespace {

// Only ASCII letters fold; other bytes must match exactly. Comparing sizes first spares lowering
// two names that cannot be equal.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && zvk_core::ascii_lower(a) == zvk_core::ascii_lower(b);
}

// Uploads the whole uniform block from offset 0, so callers must change material.uniform before
// calling this.
void write_uniform(const Gpu& gpu, const GpuMaterial& material) {
    gpu::Queue queue = gpu.queue;
    const auto bytes = material.uniform.bytes();
    queue.write_buffer(material.uniform_buffer, 0, bytes);
}

}  // namespace

// The texture is looked up before any material is touched, so a failed lookup returns its error
// and leaves the model as it was. Every material with a matching name is rebound; false means none
// matched, which is not an error.
Result<bool> Renderer::set_material_texture(const Gpu& gpu, const zvk_assets::vfs::Vfs& data, GpuModel& model,
                                            std::string_view material_name,
                                            const std::optional<std::string>& texture_name) {
    std::shared_ptr<const GpuTexture> swapped;
    if (texture_name) {
        auto found = texture(gpu, data, *texture_name);
        if (!found) return zvk_core::fail(found.error());
        swapped = *found;
    }
    bool changed = false;
    for (GpuMaterial& material : model.materials) {
        if (!same_ignoring_ascii_case(material.name, material_name)) continue;
        // A swap never overwrites material.texture, so calling again without a texture name brings
        // the material's own texture back.
        const GpuTexture& shown = swapped ? *swapped : *material.texture;
        material.bind_group = material_bind_group(gpu.device, material.name, shown, material.sampler,
                                                  material.uniform_buffer);
        changed = true;
    }
    return changed;
}

void Renderer::keep_original(const Gpu& gpu, GpuModel& model, const std::function<bool(std::string_view)>& test) {
    for (GpuMaterial& material : model.materials) {
        if (!test(material.name)) continue;
        // OR keeps the lit and sky bits that share this flag word.
        material.uniform.flags[3] |= keep_original_bit;
        write_uniform(gpu, material);
    }
}

void Renderer::set_lit(const Gpu& gpu, GpuModel& model, bool lit) {
    for (GpuMaterial& material : model.materials) {
        if (lit) {
            material.uniform.flags[3] |= lit_bit;
        } else {
            material.uniform.flags[3] &= ~lit_bit;
        }
        write_uniform(gpu, material);
    }
}

void Renderer::set_sky(const Gpu& gpu, GpuModel& model) {
    for (GpuMaterial& material : model.materials) {
        material.uniform.flags[3] |= sky_bit;
        write_uniform(gpu, material);
    }
    // Nothing in set_lit or keep_original turns the shadow back on.
    model.casts_shadow = false;
}

// Builds one bind group per entry, in order, and installs them together at the end, replacing any
// earlier animation. An out-of-range material index is ignored.
void Renderer::set_animation(const Gpu& gpu, const zvk_assets::vfs::Vfs& data, GpuModel& model, std::size_t material,
                             zvk_assets::groper::Stage stage,
                             const std::vector<std::optional<std::string>>& frame_names) {
    if (material >= model.materials.size()) return;
    GpuMaterial& m = model.materials[material];
    Animation animation{std::move(stage), {}};
    for (const std::optional<std::string>& name : frame_names) {
        // An entry with no name, or whose texture fails to load, shows the material's own texture,
        // so frame positions still line up with frame_names: three names with the second failing
        // still give three frames.
        std::shared_ptr<const GpuTexture> frame = m.texture;
        if (name) {
            if (auto found = texture(gpu, data, *name)) frame = *found;
        }
        animation.frames.push_back(material_bind_group(gpu.device, m.name, *frame, m.sampler, m.uniform_buffer));
    }
    m.animation = std::move(animation);
}

// Puts the mesh back to the positions stored in its source.
void Renderer::set_vertices(const Gpu& gpu, GpuModel& model, std::size_t mesh, const zvk_assets::model::Mesh& source) {
    set_positions(gpu, model, mesh, source, source.positions);
}

void Renderer::set_positions(const Gpu& gpu, GpuModel& model, std::size_t mesh, const zvk_assets::model::Mesh& source,
                             std::span<const std::array<float, 3>> positions) {
    if (mesh >= model.meshes.size()) return;
    const std::vector<Vertex> vertices = vertices_at(source, positions);
    const GpuMesh& target = model.meshes[mesh];
    // The buffer is never resized, so a vertex count that differs from the uploaded one is dropped
    // without writing or setting vertices_rewritten.
    if (vertices.size() * sizeof(Vertex) != target.vertices.size()) return;
    gpu::Queue queue = gpu.queue;
    queue.write_buffer(target.vertices, 0, as_bytes(vertices.data(), vertices.size() * sizeof(Vertex)));
    model.vertices_rewritten = true;
}

// An unskinned model keeps one matrix, 16 floats or 64 bytes, at the start of bones; skinned
// models use that buffer for set_pose. Without a matrix the model returns to model.transform,
// which is left unchanged here, while placement records what was uploaded.
void Renderer::set_transform(const Gpu& gpu, GpuModel& model, const std::optional<std::array<float, 16>>& matrix) {
    if (model.skinned) return;
    const std::array<float, 16> m = finite(matrix ? *matrix : model.transform);
    gpu::Queue queue = gpu.queue;
    queue.write_buffer(model.bones, 0, as_bytes(m.data(), 64));
    model.placement = m;
}

void Renderer::set_pose(const Gpu& gpu, GpuModel& model, std::span<const std::array<double, 16>> matrices) {
    if (!model.skinned) return;
    // Clamping keeps the write within bone_count. With 50 bones, 60 matrices write 50, while 20
    // write 1280 bytes and leave the last 30 bones at their previous pose.
    const std::size_t count = std::min<std::size_t>(matrices.size(), model.bone_count);
    if (count == 0) return;
    std::vector<std::array<float, 16>> converted(count);
    for (std::size_t i = 0; i < count; ++i) converted[i] = row_major(matrices[i]);
    gpu::Queue queue = gpu.queue;
    queue.write_buffer(model.bones, 0, as_bytes(converted.data(), count * 64));
}

}  // namespace zvk_render
