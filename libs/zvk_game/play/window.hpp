#pragma once
// An application-handler event loop over SDL2: the handler is resumed
// once, then gets the window's events and a redraw after every batch of
// them, and is told when the loop is about to wait. Main thread only.
//
// SDL keeps one event queue per process: the loop takes every event but
// the joystick and game-controller ones, which stay queued for the gamepad
// layer.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <SDL2/SDL_scancode.h>

#include "zvk_core/result.hpp"

namespace zvk_game::play {

struct WindowEvent {
    enum class Kind { Resized, CloseRequested, Key, MouseButton, RedrawRequested };
    Kind kind = Kind::RedrawRequested;
    std::uint32_t width = 0;  // Resized
    std::uint32_t height = 0;
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;  // Key: the physical key
    bool pressed = false;                     // Key, MouseButton
    bool repeat = false;                      // Key
    std::uint8_t button = 0;                  // MouseButton: SDL's number
};

class EventLoop {
public:
    void exit() { exiting_ = true; }
    // Ends the loop with the handler's error, which `run_app` returns.
    void exit_with(std::string error) {
        exiting_ = true;
        error_ = std::move(error);
    }
    bool exiting() const { return exiting_; }
    const std::optional<std::string>& error() const { return error_; }

private:
    bool exiting_ = false;
    std::optional<std::string> error_;
};

class Handler {
public:
    virtual ~Handler() = default;
    virtual void resumed(EventLoop& loop) = 0;
    virtual void window_event(EventLoop& loop, const WindowEvent& event) = 0;
    virtual void about_to_wait(EventLoop&) {}
};

// Runs until the handler asks the loop to exit. SDL's video must be up.
// The error is ready to show: "event loop: {SDL's text}", or the one the
// handler exited with.
zvk_core::Result<void, std::string> run_app(Handler& handler);

}  // namespace zvk_game::play
