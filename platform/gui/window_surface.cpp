#include "gui/window_surface.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace gui {

// The window system's headers bring macros of common names: nothing else
// lives in this file.
tl::expected<gpu::SurfaceTarget, std::string> surface_target(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return tl::unexpected(std::string(SDL_GetError()));
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return gpu::XlibWindow{info.info.x11.display, info.info.x11.window};
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    if (info.subsystem == SDL_SYSWM_WAYLAND) return gpu::WaylandWindow{info.info.wl.display, info.info.wl.surface};
#endif
    return tl::unexpected(std::string("the window system is neither X11 nor Wayland"));
}

}  // namespace gui
