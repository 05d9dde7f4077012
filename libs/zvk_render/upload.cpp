// Models, textures and images onto the GPU.

#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "zvk_assets/bc7_cache.hpp"
#include "zvk_render/bytes.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_render {
namespace {

// Pixels are four bytes with alpha last, hence the start at 3. One value below 255 is enough, and
// an empty level counts as opaque.
bool has_alpha(const std::vector<std::uint8_t>& level) {
    for (std::size_t i = 3; i < level.size(); i += 4) {
        if (level[i] < 255) return true;
    }
    return false;
}

// Halves per level but never reaches 0: a side of 2 at level 3 gives 2 >> 3 = 0, raised to 1.
std::uint32_t level_side(std::uint32_t side, std::uint32_t level) { return std::max(1u, side >> level); }

const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

// BC7 stores each 4x4 block in 16 bytes, so partial blocks are rounded up and the copy size is
// given in whole blocks. A 10x4 image at level 1 is 5x2 pixels: 2x1 blocks, 32 bytes per row, one
// row, and a copy size of 8x4.
Bc7LevelCopy bc7_level_copy(std::uint32_t width, std::uint32_t height, std::uint32_t level) {
    const std::uint32_t blocks_x = (level_side(width, level) + 3) / 4;
    const std::uint32_t blocks_y = (level_side(height, level) + 3) / 4;
    return {blocks_x * 16, blocks_y, {blocks_x * 4, blocks_y * 4, 1}};
}

// The area is taken in 64 bits so that large sides cannot wrap it. 256x256 is 65536 and just
// passes, while 256x252 is 64512 and stays uncompressed. Sides must be multiples of 4 because
// block-compressed textures need whole blocks at level 0.
bool compresses(bool device_has_bc, const Compression& compression, std::uint32_t width, std::uint32_t height) {
    return device_has_bc && compression.enabled && std::uint64_t{width} * height > 65535 && width % 4 == 0 &&
           height % 4 == 0;
}

// Expects tightly packed levels of four bytes per pixel, largest first. With no levels the texture
// still gets one mip level, as a count of 0 is not valid, but nothing is written to it and it
// counts as opaque.
std::shared_ptr<GpuTexture> upload_texture(const gpu::Device& device, gpu::Queue queue, gpu::TextureFormat format,
                                           std::uint32_t width, std::uint32_t height,
                                           const std::vector<std::vector<std::uint8_t>>& levels,
                                           const std::string& label) {
    auto out = std::make_shared<GpuTexture>();
    const auto count = static_cast<std::uint32_t>(std::max<std::size_t>(levels.size(), 1));
    out->texture = device.create_texture({label, {width, height, 1}, count, 1, gpu::TextureDimension::D2, format,
                                          gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
    for (std::uint32_t i = 0; i < levels.size(); ++i) {
        const std::uint32_t w = level_side(width, i);
        const std::uint32_t h = level_side(height, i);
        queue.write_texture({out->texture, i}, levels[i], {0, 4 * w, h}, {w, h, 1});
    }
    out->view = out->texture.create_view();
    // Level 0 alone decides whether the texture has alpha; the smaller levels are not looked at.
    out->alpha = !levels.empty() && has_alpha(levels[0]);
    return out;
}

namespace {

// The caller passes `alpha`, because `has_alpha` reads plain pixels and cannot be used on
// compressed blocks.
std::shared_ptr<GpuTexture> upload_bc7(const Gpu& gpu, gpu::TextureFormat image_format,
                                       const zvk_assets::compress::Bc7& bc7, bool alpha, const std::string& label) {
    auto out = std::make_shared<GpuTexture>();
    // Follows the sRGB choice of the uncompressed format, so that a texture samples with the same
    // colour decoding whether or not it was compressed.
    const gpu::TextureFormat format = gpu::format_info(image_format).is_srgb ? gpu::TextureFormat::Bc7RgbaUnormSrgb
                                                                             : gpu::TextureFormat::Bc7RgbaUnorm;
    const auto count = static_cast<std::uint32_t>(bc7.levels.size());
    out->texture = gpu.device.create_texture({label, {bc7.width, bc7.height, 1}, count, 1,
                                              gpu::TextureDimension::D2, format,
                                              gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
    gpu::Queue queue = gpu.queue;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Bc7LevelCopy copy = bc7_level_copy(bc7.width, bc7.height, i);
        queue.write_texture({out->texture, i}, bc7.levels[i], {0, copy.bytes_per_row, copy.rows}, copy.size);
    }
    out->view = out->texture.create_view();
    out->alpha = alpha;
    return out;
}

// `upload_image` of a replacement PNG given as level 0 alone: its mip chain
// is made only where it is used, not when the levels come from the BC7 cache.
std::shared_ptr<GpuTexture> upload_png(const Renderer& renderer, const Gpu& gpu,
                                       zvk_assets::texture::Texture picture, const std::string& label) {
    const std::uint32_t w = picture.width;
    const std::uint32_t h = picture.height;
    if (!compresses(gpu.device.features().texture_compression_bc, renderer.compression, w, h)) {
        // Level 0 is moved into the chain builder and the whole list is then replaced by its
        // result, so the emptied entry is never read.
        picture.levels = zvk_assets::remaster::mip_chain(w, h, std::move(picture.levels[0]));
        return upload_texture(gpu.device, gpu.queue, renderer.image_format, w, h, picture.levels, label);
    }
    const std::vector<std::uint8_t>& level0 = picture.levels[0];
    // The lambda borrows `level0`, which belongs to `picture`; `picture` must stay unchanged until
    // the alpha check at the return.
    const zvk_assets::compress::Bc7 bc7 =
        zvk_assets::compress::cached(w, h, level0, zvk_assets::remaster::mip_level_count(w, h),
                                     renderer.compression.cache,
                                     [&] { return zvk_assets::remaster::mip_chain(w, h, level0); });
    return upload_bc7(gpu, renderer.image_format, bc7, has_alpha(level0), label);
}

}  // namespace

std::shared_ptr<GpuTexture> Renderer::upload_image(const Gpu& gpu, const zvk_assets::texture::Texture& image,
                                                   const std::string& label) {
    // The empty check comes first because the compressed path reads `levels[0]`; `upload_texture`
    // copes with an image without levels.
    if (image.levels.empty() ||
        !compresses(gpu.device.features().texture_compression_bc, compression, image.width, image.height)) {
        return upload_texture(gpu.device, gpu.queue, image_format, image.width, image.height, image.levels, label);
    }
    return upload_bc7(gpu, image_format, zvk_assets::compress::cached(image, compression.cache),
                      has_alpha(image.levels[0]), label);
}

// Tries the textures already uploaded, then a replacement PNG, then the game data. Whatever
// succeeds is stored under the name, so later changes to the replacements or to the compression do
// not reach a name already loaded. A failure is not stored, and the next call tries again.
Result<std::shared_ptr<const GpuTexture>> Renderer::texture(const Gpu& gpu, const zvk_assets::vfs::Vfs& data,
                                                            const std::string& name) {
    if (auto found = textures.find(name); found != textures.end()) return found->second;
    std::shared_ptr<const GpuTexture> made;
    if (replacements) {
        if (auto png = replacements->png(name)) {
            auto picture = zvk_assets::remaster::load_png_level0(*png);
            if (picture) {
                made = upload_png(*this, gpu, std::move(*picture), name);
            } else {
                // An unreadable replacement is no error for the caller: `made` stays null and the
                // load from `data` below takes over.
                std::fprintf(stderr, "%s\n", fmt::format("{}; the disc's texture is drawn", picture.error().text()).c_str());
            }
        }
    }
    if (!made) {
        auto decoded = zvk_assets::texture::load(data, name);
        if (!decoded) return zvk_core::fail(decoded.error().text());
        made = upload_texture(gpu.device, gpu.queue, image_format, decoded->width, decoded->height, decoded->levels,
                              name);
    }
    textures.emplace(name, made);
    return made;
}

// The binding numbers must agree with `material_layout`. The mask keeps the sampler index within 0
// to 3, so 6 selects sampler 2. The group refers to the uniform buffer itself, so new values
// written to that buffer need no new group.
gpu::BindGroup Renderer::material_bind_group(const gpu::Device& device, const std::string& label,
                                             const GpuTexture& texture, std::uint32_t sampler,
                                             const gpu::Buffer& uniform) const {
    return device.create_bind_group(
        {label, material_layout, {{0, texture.view}, {1, samplers[sampler & 3]}, {2, gpu::BufferBinding{uniform}}}});
}

// Materials are built before meshes, because each mesh's material index is limited to the finished
// list. A named texture that cannot be loaded fails the whole model, though textures loaded before
// it stay in the cache.
Result<GpuModel> Renderer::upload_model(const Gpu& gpu, const zvk_assets::vfs::Vfs& data,
                                        const zvk_assets::model::Model& model) {
    const gpu::Device& device = gpu.device;
    GpuModel out;
    // The uniform buffer must exist before the bind group that refers to it, and the material is
    // moved into the list only once both are made.
    auto add_material = [&](const std::string& name, std::shared_ptr<const GpuTexture> texture,
                            const MaterialDecision& d, std::uint16_t shader_index) {
        GpuMaterial m;
        m.name = name;
        m.texture = std::move(texture);
        m.sampler = d.sampler;
        m.uniform = d.uniform;
        m.layer = d.layer;
        m.shader = shader_index;
        m.depth_write = d.depth_write;
        m.depth_prepass = d.depth_prepass;
        m.blend = d.blend;
        const auto bytes = m.uniform.bytes();
        m.uniform_buffer = device.create_buffer_init("material", gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst,
                                                     bytes);
        m.bind_group = material_bind_group(device, m.name, *m.texture, m.sampler, m.uniform_buffer);
        out.materials.push_back(std::move(m));
    };
    for (const zvk_assets::model::Material& material : model.materials) {
        // White stands for a material with neither image nor texture name. An image carried by the
        // model wins over a name and is uploaded directly, without going through the `textures`
        // cache.
        std::shared_ptr<const GpuTexture> texture = white;
        std::optional<std::string> path;
        if (material.image) {
            texture = upload_image(gpu, *material.image, material.image->name);
            path = material.image->name;
        } else if (material.texture) {
            auto found = this->texture(gpu, data, *material.texture);
            if (!found) return zvk_core::fail(found.error());
            texture = *found;
            path = *material.texture;
        }
        // The decision depends on whether the texture has alpha, so the texture must be settled by
        // now.
        const MaterialDecision d = decide_material(material, texture->alpha);
        const std::uint16_t shader_index =
            shaders ? shaders->material_for(material.name, path ? std::optional<std::string_view>(*path) : std::nullopt)
                    : 0;
        add_material(material.name, texture, d, shader_index);
    }
    // Guarantees at least one material; without it the `size() - 1` used for the meshes would wrap
    // around on an empty list.
    if (out.materials.empty()) {
        add_material("fallback", white, fallback_material(),
                     shaders ? shaders->material_for("fallback", std::nullopt) : 0);
    }
    for (const zvk_assets::model::Mesh& mesh : model.meshes) {
        // Skipped meshes leave no gap, so an index into `out.meshes` may differ from the one into
        // `model.meshes`.
        if (mesh.child != 0) continue;
        const std::vector<Vertex> vertices = vertices_at(mesh, mesh.positions);
        GpuMesh m;
        // COPY_SRC: the probe bake copies every mesh into shared buffers.
        m.vertices = device.create_buffer_init(
            "vertices", gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst | gpu::BufferUsage::CopySrc,
            as_bytes(vertices.data(), vertices.size() * sizeof(Vertex)));
        m.indices = device.create_buffer_init("indices", gpu::BufferUsage::Index | gpu::BufferUsage::CopySrc,
                                              as_bytes(mesh.indices.data(), mesh.indices.size() * 4));
        // An index past the end takes the last material: 5 with three materials becomes 2.
        m.material = std::min(mesh.material, out.materials.size() - 1);
        m.index_count = static_cast<std::uint32_t>(mesh.indices.size());
        m.two_sided = mesh.two_sided;
        out.meshes.push_back(std::move(m));
    }
    out.skinned = model.skeleton.has_value();
    std::vector<std::array<float, 16>> bones;
    // A skinned model starts with an identity matrix per bone, and at least one, since an empty
    // buffer cannot be bound. Any other model gets a single matrix, its own transform, which
    // vertices with the default bone 0 select.
    if (out.skinned) {
        bones.assign(std::max<std::size_t>(model.skeleton->skeleton.bones.size(), 1), identity);
    } else {
        bones.push_back(finite(model.transform));
    }
    out.bone_count = static_cast<std::uint32_t>(bones.size());
    // Each matrix is 16 floats, 64 bytes. CopyDst allows the bones to be overwritten later.
    out.bones = device.create_buffer_init("bones", gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst,
                                          as_bytes(bones.data(), bones.size() * 64));
    out.bones_bind_group = device.create_bind_group({"bones", bones_layout, {{0, gpu::BufferBinding{out.bones}}}});
    // `transform` keeps the model's values as they came, while `placement` has NaN and infinities
    // replaced by 0.
    out.transform = model.transform;
    out.placement = finite(model.transform);
    out.bounds = model.bounds();
    out.name = model.name;
    out.casts_shadow = true;
    return out;
}

}  // namespace zvk_render
