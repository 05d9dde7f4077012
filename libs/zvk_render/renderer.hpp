#pragma once
// The model renderer: uploads the old game's models and textures and draws
// them with the original look (a texture times the vertex colour, lit by an
// ambient and three directional lights) with the old blend modes, alpha
// tests, draw layers and depth rules.
//
// Threads: main thread only; every call uses the queue of the `Gpu` given.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gpu/gpu.hpp"
#include "zvk_assets/model.hpp"
#include "zvk_assets/remaster.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_render/custom.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/material.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/remaster/settings.hpp"
#include "zvk_render/shared_geometry.hpp"
#include "zvk_render/vertex.hpp"

namespace zvk_render {

namespace remaster {
class Lighting;
}

// Block compression of uploaded images: off, on without a disk cache, or on
// with a cache folder.
struct Compression {
    bool enabled = false;
    std::optional<std::filesystem::path> cache;
};

struct Light {
    std::array<float, 3> colour{};
    std::array<float, 3> direction{};  // towards the light, any length; zero is off
};

struct Lights {
    Light sun{{0.55f, 0.55f, 0.55f}, {0.32444286f, 0.81110716f, -0.48666432f}};
    Light fill{};
    Light kick{};
    std::array<float, 3> ambient{0.45f, 0.45f, 0.45f};
};

struct PipelineKey {
    Blend blend = Blend::Opaque;
    bool depth_write = true;
    bool two_sided = false;
    auto operator<=>(const PipelineKey&) const = default;
};

using Pipelines = std::map<PipelineKey, gpu::RenderPipeline>;

// "Alpha, no depth write, two-sided" and the like.
std::string pipeline_label(const PipelineKey& key);

// Every blend x depth write x two-sided. Extra targets take all channels
// for opaque pipelines and nothing otherwise.
Pipelines model_pipelines(const gpu::Device& device, const gpu::PipelineLayout& layout,
                          const gpu::ShaderModule& shader, gpu::TextureFormat colour_format,
                          std::span<const gpu::TextureFormat> extra_targets);

// x, y, width, height in pixels.
using Rect = std::array<std::uint32_t, 4>;

// How one BC7 level is written: block rows of ceil(w / 4) x 16 bytes,
// ceil(h / 4) rows, copied as the block-rounded size.
struct Bc7LevelCopy {
    std::uint32_t bytes_per_row = 0;
    std::uint32_t rows = 0;
    gpu::Extent3d size{};
};
Bc7LevelCopy bc7_level_copy(std::uint32_t width, std::uint32_t height, std::uint32_t level);

// Whether `upload_image` block-compresses: the device offers BC, compression
// is on, more than 65535 pixels, both sides multiples of 4.
bool compresses(bool device_has_bc, const Compression& compression, std::uint32_t width, std::uint32_t height);

// The textures of a texture's levels uploaded as given.
std::shared_ptr<GpuTexture> upload_texture(const gpu::Device& device, gpu::Queue queue, gpu::TextureFormat format,
                                           std::uint32_t width, std::uint32_t height,
                                           const std::vector<std::vector<std::uint8_t>>& levels,
                                           const std::string& label);

struct Renderer {
    std::optional<zvk_assets::remaster::Remastered> replacements;
    Compression compression;
    Pipelines pipelines;
    gpu::BindGroupLayout bones_layout;
    gpu::BindGroupLayout material_layout;
    gpu::Buffer frame_buffer;
    gpu::BindGroup frame_bind_group;
    std::array<gpu::Sampler, 4> samplers;
    std::shared_ptr<const GpuTexture> white;
    std::unordered_map<std::string, std::shared_ptr<const GpuTexture>> textures;
    std::shared_ptr<const custom::Shaders> shaders = std::make_shared<const custom::Shaders>();
    gpu::BindGroupLayout frame_layout;
    std::array<double, 4> clear_colour{0.42, 0.55, 0.72, 1.0};
    gpu::TextureFormat image_format = gpu::TextureFormat::Rgba8UnormSrgb;
    gpu::TextureFormat target_format = gpu::TextureFormat::Rgba8UnormSrgb;
    Lights lights;
    float time = 0;
    gpu::PipelineLayout pipeline_layout;
    gpu::ShaderModule shader;
    // The stadium's remastered look, read again on every remastered draw.
    remaster::Settings look;
    bool remastered = false;
    // Built by the first remastered draw and kept for the renderer's life.
    std::shared_ptr<remaster::Lighting> lighting;

    static Renderer create(const gpu::Device& device, gpu::Queue queue, gpu::TextureFormat target_format);

    // Everything of the model or an error text; on an error nothing is kept.
    // `data` is the game data the old textures are read from.
    Result<GpuModel> upload_model(const Gpu& gpu, const zvk_assets::vfs::Vfs& data,
                                  const zvk_assets::model::Model& model);
    // Cached by name: a replacement PNG when the packs name one, else the
    // old texture.
    Result<std::shared_ptr<const GpuTexture>> texture(const Gpu& gpu, const zvk_assets::vfs::Vfs& data,
                                                      const std::string& name);
    std::shared_ptr<GpuTexture> upload_image(const Gpu& gpu, const zvk_assets::texture::Texture& image,
                                             const std::string& label);

    // True when some material's name matched (ASCII case ignored). Without a
    // texture name, each matched material shows its own texture again.
    Result<bool> set_material_texture(const Gpu& gpu, const zvk_assets::vfs::Vfs& data, GpuModel& model,
                                      std::string_view material_name, const std::optional<std::string>& texture_name);
    void keep_original(const Gpu& gpu, GpuModel& model, const std::function<bool(std::string_view)>& test);
    void set_lit(const Gpu& gpu, GpuModel& model, bool lit);
    void set_sky(const Gpu& gpu, GpuModel& model);
    void set_animation(const Gpu& gpu, const zvk_assets::vfs::Vfs& data, GpuModel& model, std::size_t material,
                       zvk_assets::groper::Stage stage, const std::vector<std::optional<std::string>>& frame_names);
    void set_vertices(const Gpu& gpu, GpuModel& model, std::size_t mesh, const zvk_assets::model::Mesh& source);
    void set_positions(const Gpu& gpu, GpuModel& model, std::size_t mesh, const zvk_assets::model::Mesh& source,
                       std::span<const std::array<float, 3>> positions);
    void set_transform(const Gpu& gpu, GpuModel& model, const std::optional<std::array<float, 16>>& matrix);
    void set_pose(const Gpu& gpu, GpuModel& model, std::span<const std::array<double, 16>> matrices);

    // The whole target, cleared.
    void draw(const Gpu& gpu, const gpu::TextureView& colour, const gpu::TextureView& depth, std::uint32_t width,
              std::uint32_t height, const Camera& camera, std::span<const GpuModel* const> models);
    void draw_rect(const Gpu& gpu, const gpu::TextureView& colour, const gpu::TextureView& depth, const Rect& rect,
                   bool clear, const Camera& camera, std::span<const GpuModel* const> models);
    // The remastered light probes of a grid inside lo..hi; nothing unless
    // `remastered` is on.
    void bake_probes(const Gpu& gpu, std::span<const GpuModel* const> models, const std::array<float, 3>& lo,
                     const std::array<float, 3>& hi, const std::array<std::uint32_t, 3>& counts);
    // Frame bind groups and texture matrices of animated stages at `time` seconds.
    void animate(const Gpu& gpu, GpuModel& model, float time);
    void set_time(float seconds) { time = seconds; }

private:
    gpu::BindGroup material_bind_group(const gpu::Device& device, const std::string& label,
                                       const GpuTexture& texture, std::uint32_t sampler,
                                       const gpu::Buffer& uniform) const;
};

// The draw loop both looks share: layer by layer, lowest first, models and
// meshes in their order. `pack` entry k - 1 serves material shader k.
void draw_layers(gpu::RenderPass& pass, const Pipelines& stock, std::span<const std::optional<Pipelines>> pack,
                 std::span<const GpuModel* const> models);

// One mesh's draw in that loop; `model` is models[model_index].
struct MeshDraw {
    const GpuModel* model = nullptr;
    const GpuMesh* mesh = nullptr;
    std::size_t model_index = 0;
    // Where the mesh's geometry lies when the pass draws from shared
    // buffers instead of the mesh's own.
    std::optional<SharedPlace> shared;
};
// The loop's draws in order.
std::vector<MeshDraw> draw_order(std::span<const GpuModel* const> models);
// The loop over them.
void draw_meshes(gpu::RenderPass& pass, const Pipelines& stock, std::span<const std::optional<Pipelines>> pack,
                 std::span<const MeshDraw> draws);

// The frame index an animated stage shows at `time`.
std::size_t animation_frame(const zvk_assets::groper::Stage& stage, float time);

}  // namespace zvk_render
