#pragma once
// The opened GPU, depth targets, read-back of a texture into RGBA bytes,
// and the camera every pass draws with.
//
// Threads: everything here is called from the thread that owns the `Gpu`;
// `Gpu::create` and `read_texture` block it until the GPU has answered.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gpu/gpu.hpp"
#include "zvk_core/result.hpp"

namespace zvk_render {

template <class T>
using Result = zvk_core::Result<T, std::string>;

// Column-major, as the GPU reads it.
using Mat4 = std::array<float, 16>;

// One per process; lent by reference to every renderer object.
struct Gpu {
    gpu::Instance instance;
    gpu::Adapter adapter;
    gpu::Device device;
    gpu::Queue queue;

    // `surface`, when given, is a window surface the adapter must present to;
    // `shader_cache`, when given, the folder that keeps compiled shaders
    // between runs.
    static Result<Gpu> create(const gpu::Instance& instance, const gpu::Surface* surface,
                              const std::optional<std::filesystem::path>& shader_cache = std::nullopt);
    // Over the primary back ends, with the GPU layer's environment overrides.
    static Result<Gpu> headless(const std::optional<std::filesystem::path>& shader_cache = std::nullopt);
};

// The default view of a new depth32float texture of at least 1 x 1 pixels.
gpu::TextureView depth_view(const gpu::Device& device, std::uint32_t width, std::uint32_t height);

// Row P of the copy: width x 4 bytes rounded up to a multiple of 256.
std::uint32_t padded_row(std::uint32_t width);

// width x height x 4 bytes, top row first, as the texture stores them. The
// texture has 4 bytes per pixel and COPY_SRC usage.
Result<std::vector<std::uint8_t>> read_texture(const Gpu& gpu, const gpu::Texture& texture, std::uint32_t width,
                                               std::uint32_t height);

// Left-handed world (x right, y up, z into the screen).
struct Camera {
    std::array<float, 3> eye{};
    std::array<float, 3> target{};
    std::array<float, 3> up{0, 1, 0};
    float fov_y = 1.0f;  // radians
    float near = 0.1f;
    float far = 1000.0f;

    // Depth 0 at the near plane, 1 at the far plane.
    Mat4 view_proj(float aspect) const;
};

}  // namespace zvk_render
