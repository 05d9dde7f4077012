/*
 * Gathers SDL events into an Input record that `take` hands over once per frame. `add` updates the
 * pending record and tells the loop whether the event calls for a frame; `take` fills in the time,
 * sizes and modifiers and then clears what belongs to a single frame. Keys that are down and the
 * pointer position stay in the pending record, while `held_` tracks the real state of the buttons
 * beside it.
 */
#include "gui/sdl_input.hpp"

#include <algorithm>

#include <SDL2/SDL.h>

namespace gui {

std::optional<Key> key_of(int code) {
    // Works by offset: SDLK_c is 2 past SDLK_a and so gives the key 2 past Key::A. The letters,
    // digits and function keys must therefore stay in unbroken order in Key.
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code) {
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_INSERT: return Key::Insert;
        case SDLK_SPACE: return Key::Space;
        // The plus key is "=" without Shift on most layouts.
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS: return Key::Plus;
        case SDLK_MINUS:
        case SDLK_KP_MINUS: return Key::Minus;
        default: return std::nullopt;
    }
}

namespace {

std::optional<std::size_t> button_index(std::uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return std::nullopt;
    }
}

}  // namespace

SdlInput::Wants SdlInput::add(const SDL_Event& e) {
    constexpr Wants input = Wants::FrameAndSettle;
    switch (e.type) {
        case SDL_MOUSEMOTION: next_.pointer = Vec2{float(e.motion.x), float(e.motion.y)}; return input;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            next_.pointer = Vec2{float(e.button.x), float(e.button.y)};
            const auto i = button_index(e.button.button);
            // Other buttons still move the pointer and ask for a frame, but are not recorded.
            if (!i) return input;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            held_[*i] = down;
            // Set here and not cleared on release, so a press and release that both arrive before
            // one `take` still show as down in that record.
            if (down) next_.buttons[*i] = true;
            return input;
        }
        case SDL_MOUSEWHEEL: {
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // Added up, since several wheel events can arrive between two frames.
            next_.scroll.x += e.wheel.preciseX * flip * points_per_notch;
            next_.scroll.y += e.wheel.preciseY * flip * points_per_notch;
            return input;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const auto key = key_of(e.key.keysym.sym);
            if (!key) return input;
            auto& down = next_.keys_down;
            // SDL repeats the key-down event while a key is held. Removing the key first keeps it
            // in `keys_down` once, while `keys_pressed` gets an entry for each repeat.
            down.erase(std::remove(down.begin(), down.end(), *key), down.end());
            if (e.type == SDL_KEYDOWN) {
                down.push_back(*key);
                next_.keys_pressed.push_back(*key);
            }
            return input;
        }
        case SDL_TEXTINPUT: next_.text += e.text.text; return input;
        case SDL_DROPFILE:
            if (e.drop.file) {
                next_.dropped.emplace_back(e.drop.file);
                // SDL2 hands ownership of the file name to the receiver, so it is freed once
                // copied.
                SDL_free(e.drop.file);
            }
            return input;
        case SDL_QUIT: next_.close_requested = true; return Wants::Frame;
        case SDL_WINDOWEVENT:
            // No pointer position means the pointer is outside the window; the next motion event
            // sets it again.
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) next_.pointer.reset();
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) next_.close_requested = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Keys let go elsewhere never come back up here.
                next_.keys_down.clear();
                held_ = {};
            }
            return e.window.event == SDL_WINDOWEVENT_MOVED ? Wants::Nothing : Wants::Frame;
        default: return Wants::Nothing;
    }
}

Input SdlInput::take(double time, Vec2 screen_size, float pixels_per_point, Modifiers modifiers) {
    Input out = next_;
    out.time = time;
    out.screen_size = screen_size;
    out.pixels_per_point = pixels_per_point;
    out.modifiers = modifiers;
    // A button counts as down if it was pressed since the last `take` or is held now.
    for (std::size_t i = 0; i < button_count; ++i) out.buttons[i] = out.buttons[i] || held_[i];
    next_.buttons = held_;
    next_.scroll = {};
    next_.keys_pressed.clear();
    next_.text.clear();
    next_.dropped.clear();
    next_.close_requested = false;
    return out;
}

}  // namespace gui
