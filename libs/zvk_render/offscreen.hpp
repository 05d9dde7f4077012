#pragma once
// A colour and depth target to draw into and read back, for tools and
// previews.

#include <cstdint>
#include <span>
#include <vector>

#include "zvk_render/gpu.hpp"
#include "zvk_render/model.hpp"

namespace zvk_render {

struct Renderer;

struct Offscreen {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    gpu::Texture colour;  // rgba8unorm-srgb
    gpu::TextureView colour_view;
    gpu::TextureView depth_view;

    static Offscreen create(const gpu::Device& device, std::uint32_t width, std::uint32_t height);
    // The models over the whole target, colour and depth cleared first.
    void render(const Gpu& gpu, Renderer& renderer, const Camera& camera,
                std::span<const GpuModel* const> models) const;
    Result<std::vector<std::uint8_t>> read_rgba(const Gpu& gpu) const;
};

}  // namespace zvk_render
