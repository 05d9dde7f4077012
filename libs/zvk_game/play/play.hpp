#pragma once
// The `play` command: one match of two teams of the game data, in a window
// with the keyboard and gamepads, or headless into one picture.
//
// Main thread only: the window layer's events, the match, every GPU call
// and the sound director's calls all run there.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "gpu/gpu.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_game/arena/arena.hpp"
#include "zvk_game/audio/audio.hpp"
#include "zvk_game/audio/router.hpp"
#include "zvk_game/gamepad/gamepads.hpp"
#include "zvk_game/hud/hud.hpp"
#include "zvk_game/play/clock.hpp"
#include "zvk_game/play/compression.hpp"
#include "zvk_game/play/controls.hpp"
#include "zvk_game/play/fade.hpp"
#include "zvk_game/play/input.hpp"
#include "zvk_game/play/setup.hpp"
#include "zvk_game/play/window.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_game/stadium/looks.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/overlay.hpp"
#include "zvk_render/renderer.hpp"
#include "zvk_sim/world.hpp"

struct SDL_Window;

namespace zvk_game::online {
struct Online;
}

namespace zvk_game::play {

// What the first resume builds and the match keeps to its end.
struct Scene {
    SDL_Window* window = nullptr;  // owned; destroyed last
    zvk_render::Gpu gpu;
    gpu::Surface surface;
    gpu::SurfaceConfiguration configuration;
    std::optional<zvk_render::Renderer> renderer;
    std::optional<arena::Arena> arena;
    gpu::TextureView depth;
    std::optional<zvk_render::overlay::Overlay> overlay;
    hud::Hud hud;

    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();
};

class Play : public Handler {
public:
    // No sound, no key-bindings file and no deadline: `run` adds those.
    Play(const Args& args, const zvk_assets::vfs::Vfs& vfs, Setup setup, zvk_sim::world::Match match,
         gamepad::Gamepads gamepads, Now now);

    void resumed(EventLoop& loop) override;
    void window_event(EventLoop& loop, const WindowEvent& event) override;
    // An online match also advances between redraws, every 5 ms.
    void about_to_wait(EventLoop& loop) override;
    // The clock: zero to three ticks.
    void advance();
    std::string title() const;
    // One offline tick: gamepad and keys into team 0's input, the step, the
    // fade, the scene's tick and the tick's sounds.
    void tick();

    zvk_sim::world::Match match;
    std::unique_ptr<Scene> scene;
    std::optional<audio::Audio> sound;
    audio::MusicRouter router;
    gamepad::Gamepads gamepads;
    controls::Controls controls;
    Setup setup;
    looks::Watch watch;
    const zvk_assets::vfs::Vfs& vfs;
    Size size;
    bool vsync = true;
    zvk_settings::WindowMode mode = zvk_settings::WindowMode::Windowed;
    Compression compression;

    Now now;
    TickClock clock;
    double last_tick_time = 0;  // seconds: the match's ticks / 24
    std::optional<Clock::time_point> deadline;

    Fade fade;
    bool paused = false;
    bool screenshot_requested = false;
    bool no_step = false;  // the last tick did not step the match
    bool previous_start = false;
    Forward forward{-1, 0};
    std::optional<std::filesystem::path> screenshot_path;  // none: "match.png"
    // The runner of an online match, which paces and feeds the ticks.
    online::Online* online = nullptr;
    Clock::time_point last_advance{};

private:
    // Up to three agreed frames of the online match, each as one tick.
    void advance_online();
    // The tick's music, effects and commentary after the match moved.
    void tick_sounds(bool whistle, const zvk_sim::human::Input* input);
    // Leaves the loop; an online match says goodbye first.
    void leave(EventLoop& loop);
    void redraw(EventLoop& loop);
    void key(EventLoop& loop, const WindowEvent& event);
    void screenshot(const gpu::Texture& texture);
};

// The match in a window until the player leaves (close, Escape) or the
// deadline of --time. `online`, when given, is the runner of an online
// match, which the loop connects and drives. The error is a failure of the
// display, the window, the surface or the loop, ready to show.
[[nodiscard]] zvk_core::Result<void, std::string> run(const Args& args, const zvk_assets::vfs::Vfs& vfs, Setup setup,
                                                      zvk_sim::world::Match match, online::Online* online = nullptr);

// The headless picture of `play --out`; the error is the match's set-up's,
// the GPU's or the picture file's.
[[nodiscard]] zvk_core::Result<void, std::string> headless(const Args& args, const zvk_assets::vfs::Vfs& vfs,
                                                           const Setup& setup);

// The command: team words, set-up, then the window or the picture.
void play(const Args& args, const zvk_assets::vfs::Vfs& vfs);

}  // namespace zvk_game::play
