#pragma once
// Models and textures as the GPU holds them.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gpu/gpu.hpp"
#include "zvk_assets/groper.hpp"
#include "zvk_render/material.hpp"

namespace zvk_render {

// Shared between materials and the renderer's cache; the last holder frees it.
struct GpuTexture {
    gpu::Texture texture;
    gpu::TextureView view;
    bool alpha = false;  // some pixel of the source's first level has alpha below 255
};

struct GpuMesh {
    gpu::Buffer vertices;  // 40 bytes a vertex
    gpu::Buffer indices;   // 32-bit
    std::size_t material = 0;
    std::uint32_t index_count = 0;
    bool two_sided = false;
};

// An animated render stage: one bind group per frame texture.
struct Animation {
    zvk_assets::groper::Stage stage;
    std::vector<gpu::BindGroup> frames;
};

struct GpuMaterial {
    std::string name;
    std::optional<Animation> animation;
    gpu::BindGroup bind_group;
    std::shared_ptr<const GpuTexture> texture;
    gpu::Buffer uniform_buffer;
    std::uint32_t sampler = 3;
    MaterialUniform uniform;
    std::uint16_t layer = 0;
    std::uint16_t shader = 0;  // 0 the stock shader, k the k-th pack material shader
    bool depth_write = true;
    bool depth_prepass = false;
    Blend blend = Blend::Opaque;
};

struct GpuModel {
    std::vector<GpuMesh> meshes;
    std::vector<GpuMaterial> materials;  // never empty
    std::string name;
    gpu::Buffer bones;  // bone_count column-major 4 x 4 f32
    gpu::BindGroup bones_bind_group;
    std::uint32_t bone_count = 1;
    std::array<float, 16> transform{};
    // The matrix the GPU places an unskinned model with: the last one
    // `set_transform` wrote, else `transform`.
    std::array<float, 16> placement{};
    std::optional<std::pair<std::array<float, 3>, std::array<float, 3>>> bounds;
    bool skinned = false;
    bool casts_shadow = true;
    bool vertices_rewritten = false;  // since upload, so `bounds` may no longer hold them
};

}  // namespace zvk_render
