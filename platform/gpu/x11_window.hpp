#pragma once
// The window test's contact with X11, kept apart because the X11 headers'
// macros (None, Always, ...) clash with ordinary names.

#include <array>
#include <optional>

struct SDL_Window;

namespace gpu::testing {

struct X11Handles {
    void* display = nullptr;   // Display*
    unsigned long window = 0;  // Window
};

std::optional<X11Handles> x11_handles(SDL_Window* window);

// Red, green and blue of the pixel at the centre of an X window.
std::optional<std::array<int, 3>> screenshot_centre(const X11Handles& handles, int width, int height);

}  // namespace gpu::testing
