#pragma once
// The `view` command's window application: the scene orbited by the mouse,
// zoomed by the wheel, its clip paused with Space and stepped with the
// arrows, redrawn continuously.
//
// Main thread only: the window layer's events arrive there, and every GPU
// call is made there.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gpu/gpu.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_game/tools/framing.hpp"
#include "zvk_game/tools/scene.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/renderer.hpp"

struct SDL_Window;

namespace zvk_game {

using ViewerClock = std::chrono::steady_clock;

// What the window made at the first resume holds until the loop ends.
struct ViewerState {
    SDL_Window* window = nullptr;  // owned; destroyed with the state
    gpu::Surface surface;
    gpu::SurfaceConfiguration configuration;
    zvk_render::Gpu gpu;
    std::optional<zvk_render::Renderer> renderer;
    std::vector<zvk_render::GpuModel> models;  // the scene's, in order
    gpu::TextureView depth;
    std::uint32_t width = 1;
    std::uint32_t height = 1;

    ViewerState() = default;
    ViewerState(ViewerState&&) = delete;
    ~ViewerState();

    void set_title(const std::string& title);
    // A new size (each side at least 1): the surface and the depth view follow.
    void resize(std::uint32_t new_width, std::uint32_t new_height);
};

// The window events the viewer answers, as the window layer gives them.
struct ViewerEvent {
    enum class Kind { Resized, CloseRequested, KeyPressed, LeftButton, CursorMoved, Wheel, RedrawRequested };
    enum class Key { Space, Left, Right, Escape, Other };

    Kind kind = Kind::RedrawRequested;
    Key key = Key::Other;            // KeyPressed
    bool pressed = false;            // LeftButton
    std::int64_t width = 0;          // Resized
    std::int64_t height = 0;
    double x = 0, y = 0;             // CursorMoved
    double steps = 0;                // Wheel: lines, or pixels / 40
};

struct Viewer {
    const zvk_assets::vfs::Vfs& vfs;
    Scene scene;
    std::optional<ViewerState> state;
    Orbit orbit;
    ViewerClock::time_point start;
    std::optional<double> paused;  // seconds into the clip
    bool dragging = false;
    std::array<double, 2> anchor{};
    std::array<double, 2> cursor{};

    Viewer(const zvk_assets::vfs::Vfs& vfs, Scene scene, Orbit orbit, ViewerClock::time_point now);

    // Moves the current clip by `delta` (wrapping both ways), restarts the
    // clock, prints the clip's line and names the window after it.
    void set_clip(int delta, ViewerClock::time_point now);
    // The clip time now: the paused time, else the seconds since the start.
    double seconds(ViewerClock::time_point now) const;
    // False when the event loop is to end.
    bool window_event(const ViewerEvent& event, ViewerClock::time_point now);
    // The camera of the current orbit.
    zvk_render::Camera camera() const;

private:
    void redraw(ViewerClock::time_point now);
};

// The `view` command: the scene in a window until Escape or close.
void view(const Args& args, const zvk_assets::vfs::Vfs& vfs);

}  // namespace zvk_game
