#pragma once
// The one input road: what happened since the last frame, as one record.
// The window shell fills it from SDL's events, the headless harness from a
// script; either way it reaches ImGui through `feed`.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ImGuiIO;

namespace gui {

struct Vec2 {
    float x = 0;
    float y = 0;

    bool operator==(const Vec2&) const = default;
};

// The keys the programs read; anything else reaches them as text only.
enum class Key : std::uint8_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Left, Right, Up, Down, Home, End, PageUp, PageDown,
    Enter, Escape, Tab, Backspace, Delete, Insert, Space, Plus, Minus,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count,
};

enum class Button : std::uint8_t { Primary, Secondary, Middle };
inline constexpr std::size_t button_count = 3;

struct Modifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    // Ctrl here; the key that commands go with.
    bool command = false;

    bool operator==(const Modifiers&) const = default;
};

// One frame's input. Sizes and positions are in points.
struct Input {
    // Seconds since the shell started; frames differ by at least a tick.
    double time = 0;
    Vec2 screen_size{};
    float pixels_per_point = 1;
    // None while the pointer is outside the window.
    std::optional<Vec2> pointer{};
    // Down at any moment of the frame: a click inside one frame still counts.
    std::array<bool, button_count> buttons{};
    // Positive y scrolls up, positive x right; a wheel notch is 50 points.
    Vec2 scroll{};
    std::vector<Key> keys_pressed{};  // this frame, repeats included, in order
    std::vector<Key> keys_down{};     // held at the end of the frame
    Modifiers modifiers{};
    std::string text{};               // typed this frame, UTF-8
    std::vector<std::filesystem::path> dropped{};
    // The window system asked to close the window (the app may cancel).
    bool close_requested = false;

    bool key_pressed(Key key) const;
    bool key_down(Key key) const;
};

inline constexpr float points_per_notch = 50.0f;

// Sets ImGui's input for the coming frame; `previous_time` is the last
// frame's time (none before the first frame).
void feed(ImGuiIO& io, const Input& input, std::optional<double> previous_time);

// ImGui's key map onto `Key`, once per context.
void map_keys(ImGuiIO& io);

}  // namespace gui
