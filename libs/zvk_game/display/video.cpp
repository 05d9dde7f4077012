/*
 * Chooses SDL's video driver from the environment, starts the subsystem, and sorts a failure into
 * one of two messages.
 */
#include "zvk_game/display/video.hpp"

#include <SDL.h>

#include <cstdlib>

namespace zvk_game::display {
namespace {

bool set(const char* name) {
    // An empty variable counts as unset.
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

zvk_core::Result<void, std::string> start_video() {
    // The hint has to come before SDL_InitSubSystem, which picks the driver.
    if (!set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return {};
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return tl::make_unexpected(std::string("no display: set DISPLAY, or use --out"));
    return tl::make_unexpected(std::string("event loop: ") + SDL_GetError());
}

}  // namespace zvk_game::display
