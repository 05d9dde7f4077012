/*
 * Takes the X display and window out of an SDL window and reads the colour of its middle pixel
 * back from the X server. The display connection remains SDL's, so the handles are of use only
 * while the SDL window lives.
 */
#include "gpu/x11_window.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gpu::testing {

std::optional<X11Handles> x11_handles(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of the struct the caller was built with, so it
    // is filled in before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return X11Handles{info.info.x11.display, info.info.x11.window};
}

std::optional<std::array<int, 3>> screenshot_centre(const X11Handles& handles, int width, int height) {
    auto* display = static_cast<Display*>(handles.display);
    // Waits until the server has handled the requests sent so far on this connection, so the image
    // is taken after them.
    XSync(display, False);
    XImage* image = XGetImage(display, handles.window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    unsigned long pixel = XGetPixel(image, width / 2, height / 2);
    // The shifts hold for 8-bit channels laid out as 0xRRGGBB: the pixel 0x00FF00 gives {0, 255,
    // 0}.
    std::array<int, 3> rgb{static_cast<int>((pixel & image->red_mask) >> 16),
                           static_cast<int>((pixel & image->green_mask) >> 8),
                           static_cast<int>(pixel & image->blue_mask)};
    XDestroyImage(image);
    return rgb;
}

}  // namespace gpu::testing
