/*
 * Translates between the plain display types and SDL2. monitors and the SdlDisplay queries read
 * SDL's displays into Monitor values; set_fullscreen, request_inner_size and create_window pass
 * choices back to SDL. The displays can be read only while SDL's video subsystem is running.
 * Refresh rates are in millihertz on this side and in whole hertz on SDL's.
 */
#include "zvk_game/display/sdl_window.hpp"

#include <SDL.h>

#include <algorithm>
#include <limits>

namespace zvk_game::display {
namespace {

// 60 Hz gives 60000. The product is taken in 64 bits, then held to the 32-bit range, so a negative
// rate becomes 0 and a huge one the maximum instead of wrapping.
std::uint32_t millihertz(int hertz) {
    const std::int64_t mhz = std::int64_t{hertz} * 1000;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(mhz, 0, std::numeric_limits<std::uint32_t>::max()));
}

Monitor monitor(int display) {
    Monitor out{display, {}};
    // SDL reports failure as a negative count; the loop then doesn't run and the monitor has no
    // modes.
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
        out.modes.push_back({static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h),
                             static_cast<std::uint16_t>(SDL_BITSPERPIXEL(mode.format)), millihertz(mode.refresh_rate),
                             mode.format});
    }
    return out;
}

// SDL takes sizes as int; a larger value is cut to the int maximum rather than turning negative.
int clamped(std::uint32_t size) {
    return static_cast<int>(std::min<std::uint32_t>(size, std::numeric_limits<int>::max()));
}

}  // namespace

Monitors monitors() {
    Monitors out;
    const int displays = SDL_GetNumVideoDisplays();
    for (int display = 0; display < displays; ++display) out.available.push_back(monitor(display));
    // Display 0 counts as the primary one, as it does in primary_monitor.
    if (!out.available.empty()) out.primary = 0;
    return out;
}

std::optional<Monitor> SdlDisplay::current_monitor() const {
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0) return std::nullopt;
    return monitor(display);
}

std::optional<Monitor> SdlDisplay::primary_monitor() const {
    if (SDL_GetNumVideoDisplays() < 1) return std::nullopt;
    return monitor(0);
}

void SdlDisplay::set_fullscreen(const Fullscreen& fullscreen) {
    if (fullscreen.kind == Fullscreen::Kind::None) {
        SDL_SetWindowFullscreen(window_, 0);
        return;
    }
    if (fullscreen.display && SDL_GetWindowDisplayIndex(window_) != *fullscreen.display) {
        // Full screen covers the display the window is on.
        SDL_SetWindowFullscreen(window_, 0);
        const int at = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(*fullscreen.display));
        SDL_SetWindowPosition(window_, at, at);
    }
    if (fullscreen.kind == Fullscreen::Kind::Borderless) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    if (fullscreen.mode) {
        const VideoMode& m = *fullscreen.mode;
        // The division drops the fraction: 59940 millihertz is passed as 59.
        SDL_DisplayMode mode{m.format, clamped(m.width), clamped(m.height), static_cast<int>(m.refresh_millihertz / 1000),
                             nullptr};
        // A refused mode ends the call without entering exclusive full screen; by then the window
        // has already been moved if another display was asked for.
        if (SDL_SetWindowDisplayMode(window_, &mode) != 0) return;
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
}

void SdlDisplay::request_inner_size(std::uint32_t width, std::uint32_t height) {
    SDL_SetWindowSize(window_, clamped(width), clamped(height));
}

zvk_core::Result<SDL_Window*, std::string> create_window(const WindowAttributes& attributes, std::uint32_t flags) {
    // Unlike in request_inner_size, an oversized window is refused rather than clamped, and the
    // check keeps the int casts of the size below exact.
    constexpr auto most = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    if (attributes.width > most || attributes.height > most) return tl::make_unexpected(std::string("window too large"));
    const Fullscreen& fullscreen = attributes.fullscreen;
    int position = SDL_WINDOWPOS_UNDEFINED;
    if (fullscreen.display) position = SDL_WINDOWPOS_CENTERED_DISPLAY(*fullscreen.display);
    // Borderless goes in as a creation flag; exclusive has to wait until the window exists, since
    // its mode is set on the window.
    if (fullscreen.kind == Fullscreen::Kind::Borderless) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    SDL_Window* window = SDL_CreateWindow(attributes.title.c_str(), position, position,
                                          static_cast<int>(attributes.width), static_cast<int>(attributes.height),
                                          flags);
    if (!window) return tl::make_unexpected(std::string(SDL_GetError()));
    // The mode first, so that the screen switches once, into that very mode.
    if (fullscreen.kind == Fullscreen::Kind::Exclusive) {
        int failed = 0;
        if (fullscreen.mode) {
            const VideoMode& m = *fullscreen.mode;
            SDL_DisplayMode mode{m.format, static_cast<int>(m.width), static_cast<int>(m.height),
                                 static_cast<int>(m.refresh_millihertz / 1000), nullptr};
            failed = SDL_SetWindowDisplayMode(window, &mode);
        }
        if (failed == 0) failed = SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
        if (failed != 0) {
            // Copied before the window is destroyed, since later SDL calls may replace the
            // message.
            std::string error = SDL_GetError();
            SDL_DestroyWindow(window);
            return tl::make_unexpected(std::move(error));
        }
    }
    if (attributes.icon) {
        const Icon& icon = *attributes.icon;
        // SDL copies the pixels; the surface only borrows them for the call.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(icon.rgba.data()), static_cast<int>(icon.width), static_cast<int>(icon.height),
            32, static_cast<int>(icon.width * 4), SDL_PIXELFORMAT_RGBA32);
        // The icon is not essential: if SDL gives no surface, the window is still returned, just
        // without it.
        if (surface) {
            SDL_SetWindowIcon(window, surface);
            SDL_FreeSurface(surface);
        }
    }
    // The caller owns the window and ends it with SDL_DestroyWindow.
    return window;
}

}  // namespace zvk_game::display
