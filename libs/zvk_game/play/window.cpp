/*
 * Pumps SDL's queue, turns the events it understands into WindowEvents and hands them to one
 * Handler. Each pass drains both event ranges, sends a redraw and then the about-to-wait call. The
 * handler stops the loop through the EventLoop it is given, whose flag is tested before each of
 * these steps, and an error left there becomes the result.
 */
#include "zvk_game/play/window.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace zvk_game::play {

namespace {

// Everything outside the joystick and game-controller range, which the
// gamepad layer takes for itself.
constexpr std::array<std::pair<Uint32, Uint32>, 2> window_ranges{{
    {SDL_FIRSTEVENT, SDL_JOYAXISMOTION - 1},
    {SDL_FINGERDOWN, SDL_LASTEVENT},
}};

// Gives nullopt for events without a matching kind; they are already off the queue by then, so
// they are dropped.
std::optional<WindowEvent> translate(const SDL_Event& e) {
    using Kind = WindowEvent::Kind;
    WindowEvent out;
    switch (e.type) {
        case SDL_QUIT: out.kind = Kind::CloseRequested; return out;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                out.kind = Kind::CloseRequested;
                return out;
            }
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                out.kind = Kind::Resized;
                // Negative sizes become 0 before the cast, which would otherwise turn -1 into
                // 4294967295.
                out.width = static_cast<std::uint32_t>(std::max(e.window.data1, 0));
                out.height = static_cast<std::uint32_t>(std::max(e.window.data2, 0));
                return out;
            }
            return std::nullopt;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind = Kind::Key;
            out.key = e.key.keysym.scancode;
            out.pressed = e.type == SDL_KEYDOWN;
            out.repeat = e.key.repeat != 0;
            return out;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.kind = Kind::MouseButton;
            out.button = e.button.button;
            out.pressed = e.type == SDL_MOUSEBUTTONDOWN;
            return out;
        default: return std::nullopt;
    }
}

}  // namespace

zvk_core::Result<void, std::string> run_app(Handler& handler) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return tl::make_unexpected(std::string("event loop: SDL's video is not initialised"));
    EventLoop loop;
    handler.resumed(loop);
    const WindowEvent redraw{WindowEvent::Kind::RedrawRequested};
    while (!loop.exiting()) {
        SDL_PumpEvents();
        // The first range is emptied before the second, so events of different ranges can arrive
        // out of their queue order.
        for (const auto& [first, last] : window_ranges) {
            SDL_Event e;
            // The exit test comes before the peep, so events behind the one that made the handler
            // exit stay queued.
            while (!loop.exiting() && SDL_PeepEvents(&e, 1, SDL_GETEVENT, first, last) == 1)
                if (const auto event = translate(e)) handler.window_event(loop, *event);
        }
        if (loop.exiting()) break;
        // The match window redraws continuously.
        handler.window_event(loop, redraw);
        if (!loop.exiting()) handler.about_to_wait(loop);
    }
    if (loop.error()) return tl::make_unexpected(*loop.error());
    return {};
}

}  // namespace zvk_game::play
