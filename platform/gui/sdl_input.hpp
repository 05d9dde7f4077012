#pragma once
// SDL's events gathered into the next frame's input record.

#include <array>
#include <optional>

#include "gui/input.hpp"

union SDL_Event;

namespace gui {

class SdlInput {
public:
    // What an event asks of the loop: input wants a frame and one more
    // (ImGui answers some input a frame late: hover, release), a window
    // event one frame.
    enum class Wants { Nothing, Frame, FrameAndSettle };
    Wants add(const SDL_Event& event);
    // The record of everything since the last `take`; what is held stays.
    Input take(double time, Vec2 screen_size, float pixels_per_point, Modifiers modifiers);

private:
    Input next_{};
    std::array<bool, button_count> held_{};
};

std::optional<Key> key_of(int sdl_keycode);

}  // namespace gui
