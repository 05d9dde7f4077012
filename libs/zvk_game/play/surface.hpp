#pragma once
// A window's surface: its configuration from what the surface offers, its
// resize, and the screenshot read back from a drawn frame.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gpu/gpu.hpp"
#include "zvk_core/result.hpp"
#include "zvk_render/gpu.hpp"

namespace zvk_game::play {

// The surface's preferred format, replaced by a format that is not sRGB
// when it offers one (an 8-bit RGBA or BGRA one first, which screenshots
// can be written from); opaque when offered; copy-source use when offered;
// first-in-first-out with vertical sync, else mailbox, else immediate.
// None when the surface offers no format. Each side is at least 1.
std::optional<gpu::SurfaceConfiguration> surface_configuration(const gpu::SurfaceCapabilities& capabilities,
                                                               std::uint32_t width, std::uint32_t height, bool vsync);

// The surface reconfigured at a new size, each side at least 1 (a
// minimised window reports 0), and a depth view of that size.
void resize(const zvk_render::Gpu& gpu, gpu::Surface& surface, gpu::SurfaceConfiguration& configuration,
            gpu::TextureView& depth, std::uint32_t width, std::uint32_t height);

// The frame's pixels as RGBA rows, red and blue swapped back for the
// blue-green-red formats. An error text for a format that is not 8-bit
// RGBA or BGRA, a texture that cannot be copied from, or a failed read.
zvk_core::Result<std::vector<std::uint8_t>, std::string> screenshot_pixels(const zvk_render::Gpu& gpu,
                                                                           const gpu::Texture& texture,
                                                                           const gpu::SurfaceConfiguration& configuration);

}  // namespace zvk_game::play
