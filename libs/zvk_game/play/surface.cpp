/*
 * Chooses how a window's surface is configured, keeps it and its depth view at one size, and reads
 * a drawn frame back as RGBA bytes. The configuration ties these together: surface_configuration
 * fills it, resize changes its size in place, and screenshot_pixels relies on its format, usage
 * and size to describe the texture. It must therefore stay the one the frame was drawn with.
 */
#include "zvk_game/play/surface.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace zvk_game::play {

namespace {

bool is_bgra(gpu::TextureFormat f) { return f == gpu::TextureFormat::Bgra8Unorm || f == gpu::TextureFormat::Bgra8UnormSrgb; }
bool is_rgba(gpu::TextureFormat f) { return f == gpu::TextureFormat::Rgba8Unorm || f == gpu::TextureFormat::Rgba8UnormSrgb; }

template <class T>
bool offers(const std::vector<T>& list, T value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::optional<gpu::SurfaceConfiguration> surface_configuration(const gpu::SurfaceCapabilities& capabilities,
                                                               std::uint32_t width, std::uint32_t height, bool vsync) {
    if (capabilities.formats.empty()) return std::nullopt;
    gpu::SurfaceConfiguration c;
    c.width = std::max<std::uint32_t>(width, 1);
    c.height = std::max<std::uint32_t>(height, 1);
    // The preferred format stays when all the offered ones are sRGB.
    c.format = capabilities.formats.front();
    const auto linear = [](gpu::TextureFormat f) { return !gpu::format_info(f).is_srgb; };
    const auto& formats = capabilities.formats;
    // Two passes in the surface's order: with Bgra8UnormSrgb before Bgra8Unorm, the first pass
    // skips the sRGB one and takes Bgra8Unorm.
    auto chosen = std::find_if(formats.begin(), formats.end(),
                               [&](gpu::TextureFormat f) { return linear(f) && (is_rgba(f) || is_bgra(f)); });
    if (chosen == formats.end()) chosen = std::find_if(formats.begin(), formats.end(), linear);
    if (chosen != formats.end()) c.format = *chosen;

    if (offers(capabilities.alpha_modes, gpu::CompositeAlphaMode::Opaque)) c.alpha_mode = gpu::CompositeAlphaMode::Opaque;
    c.usage = gpu::TextureUsage::RenderAttachment;
    // Without this bit screenshot_pixels returns an error, but drawing still works.
    if (capabilities.usages & gpu::TextureUsage::CopySrc) c.usage |= gpu::TextureUsage::CopySrc;

    const auto& modes = capabilities.present_modes;
    // Fifo also remains without vertical sync when neither faster mode is offered.
    c.present_mode = gpu::PresentMode::Fifo;
    if (!vsync && !modes.empty()) {
        if (offers(modes, gpu::PresentMode::Mailbox)) c.present_mode = gpu::PresentMode::Mailbox;
        else if (offers(modes, gpu::PresentMode::Immediate)) c.present_mode = gpu::PresentMode::Immediate;
    }
    return c;
}

void resize(const zvk_render::Gpu& gpu, gpu::Surface& surface, gpu::SurfaceConfiguration& configuration,
            gpu::TextureView& depth, std::uint32_t width, std::uint32_t height) {
    configuration.width = std::max<std::uint32_t>(width, 1);
    configuration.height = std::max<std::uint32_t>(height, 1);
    surface.configure(gpu.device, configuration);
    // Colour and depth attachments of one render pass must have the same size, so the depth view
    // is replaced with every reconfiguration.
    depth = zvk_render::depth_view(gpu.device, configuration.width, configuration.height);
}

zvk_core::Result<std::vector<std::uint8_t>, std::string> screenshot_pixels(const zvk_render::Gpu& gpu,
                                                                           const gpu::Texture& texture,
                                                                           const gpu::SurfaceConfiguration& configuration) {
    const gpu::TextureFormat format = configuration.format;
    // Wider or float formats are not 8-bit bytes; writing them as such
    // would give a garbled picture.
    if (!is_rgba(format) && !is_bgra(format))
        return tl::make_unexpected(fmt::format("surface format {} not supported", gpu::format_name(format)));
    if (!(configuration.usage & gpu::TextureUsage::CopySrc))
        return tl::make_unexpected(std::string("the surface cannot be read back"));
    auto pixels = zvk_render::read_texture(gpu, texture, configuration.width, configuration.height);
    if (!pixels) return tl::make_unexpected(std::move(pixels.error()));
    // Swapping bytes 0 and 2 of each pixel turns B, G, R, A = 10, 20, 30, 255 into 30, 20, 10,
    // 255. The bound i + 3 keeps the loop inside whole pixels and handles an empty buffer without
    // wrapping below zero.
    if (is_bgra(format))
        for (std::size_t i = 0; i + 3 < pixels->size(); i += 4) std::swap((*pixels)[i], (*pixels)[i + 2]);
    return std::move(*pixels);
}

}  // namespace zvk_game::play
