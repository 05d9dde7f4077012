/*
 * Prepares a window for GPU drawing in two steps. open_window_gpu goes from the window's native
 * handle to an instance, a surface and a device, and stops at the first failure with its text.
 * surface_configuration then picks a format from what that surface offers; the caller applies the
 * result to the surface before drawing.
 */
#include "zvk_game/tools/window_surface.hpp"

#include <algorithm>
#include <iostream>
#include <variant>

#include <fmt/format.h>

#include "gui/window_surface.hpp"
#include "zvk_game/play/compression.hpp"
#include "zvk_render/overlay.hpp"

namespace zvk_game {

std::optional<gpu::SurfaceConfiguration> surface_configuration(const gpu::SurfaceCapabilities& capabilities,
                                                               std::uint32_t width, std::uint32_t height) {
    if (capabilities.formats.empty()) return std::nullopt;
    gpu::SurfaceConfiguration configuration;
    // The first format offered is the fallback when none is sRGB. An offer of Bgra8Unorm then
    // Bgra8UnormSrgb gives the second; Bgra8Unorm alone is kept.
    configuration.format = capabilities.formats.front();
    const auto srgb = std::find_if(capabilities.formats.begin(), capabilities.formats.end(),
                                   [](gpu::TextureFormat f) { return gpu::format_info(f).is_srgb; });
    if (srgb != capabilities.formats.end()) configuration.format = *srgb;
    configuration.width = width;
    configuration.height = height;
    return configuration;
}

tl::expected<WindowGpu, std::string> open_window_gpu(SDL_Window* window) {
    WindowGpu out;
    auto target = gui::surface_target(window);
    if (!target) return tl::make_unexpected(target.error());
    // Only the window's own system: a layer that looks for the default
    // device connects to every system the instance names.
    gpu::InstanceDescriptor descriptor;
    // The target holds one kind of window, so at most one of these two flags is set.
    descriptor.xlib_surfaces = std::holds_alternative<gpu::XlibWindow>(*target);
    descriptor.wayland_surfaces = std::holds_alternative<gpu::WaylandWindow>(*target);
    auto instance = gpu::Instance::create(zvk_render::primary_backends(descriptor));
    if (!instance) return tl::make_unexpected(instance.error().text());
    auto surface = instance->create_surface(*target);
    if (!surface) return tl::make_unexpected(surface.error().text());
    out.surface = std::move(*surface);
    // The device is created against this surface, so the surface has to exist first.
    auto gpu = zvk_render::Gpu::create(*instance, &out.surface, shader_cache_folder());
    if (!gpu) return tl::make_unexpected(gpu.error());
    out.gpu = std::move(*gpu);
    std::cerr << fmt::format("adapter: {}\n", out.gpu.adapter.info().name);
    return out;
}

}  // namespace zvk_game
