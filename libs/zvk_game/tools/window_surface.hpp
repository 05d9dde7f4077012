#pragma once
// A GPU surface for an SDL2 window and its first configuration: the pieces
// a windowed command needs between opening its window and drawing (the
// window's handles come from the GUI platform's `gui::surface_target`).

#include <cstdint>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "gpu/gpu.hpp"
#include "zvk_core/result.hpp"
#include "zvk_render/gpu.hpp"

struct SDL_Window;

namespace zvk_game {

// The surface's preferred format and the adapter's usual modes at that
// size, the format replaced by the first sRGB one the surface offers; none
// when the surface offers no format for the adapter.
std::optional<gpu::SurfaceConfiguration> surface_configuration(const gpu::SurfaceCapabilities& capabilities,
                                                               std::uint32_t width, std::uint32_t height);

// A surface for the window and a device over the primary back ends that
// presents to it; "adapter: {name}" goes to standard error. A failure is
// returned as its text, for the window's loop to end with.
struct WindowGpu {
    gpu::Surface surface;
    zvk_render::Gpu gpu;
};
tl::expected<WindowGpu, std::string> open_window_gpu(SDL_Window* window);

}  // namespace zvk_game
