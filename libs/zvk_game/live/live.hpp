#pragma once
// The live game: the old front end running in one window with the movies
// it asks for, 24 frames of the whole game a second. `Live` is the window
// loop's handler; it owns the session, its disc assets and layouts, the
// audio director, the gamepads and, once resumed, the window's surface.
//
// Main thread only: the window's events, every frame of the game, every
// GPU call and the audio director's calls run there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gpu/gpu.hpp"
#include "zvk_assets/remaster.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_frontend/disc/disc.hpp"
#include "zvk_frontend/layouts/store.hpp"
#include "zvk_frontend/session/flow.hpp"
#include "zvk_game/audio/audio.hpp"
#include "zvk_game/audio/router.hpp"
#include "zvk_game/fematch/run.hpp"
#include "zvk_game/gamepad/gamepads.hpp"
#include "zvk_game/live/keys.hpp"
#include "zvk_game/live/movies.hpp"
#include "zvk_game/play/clock.hpp"
#include "zvk_game/play/compression.hpp"
#include "zvk_game/play/window.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_settings/settings.hpp"
#include "zvk_vrell/draw/list.hpp"

struct SDL_Window;

namespace zvk_game::live {
struct FrameEvents;
}

namespace zvk_game::fe {
class Painter;
}

namespace zvk_game::live {

// What the first resume builds: the window and its GPU surface.
struct Surface {
    SDL_Window* window = nullptr;  // owned; destroyed last
    zvk_render::Gpu gpu;
    gpu::Surface surface;
    gpu::SurfaceConfiguration configuration;
    gpu::TextureView depth;
    std::unique_ptr<fe::Painter> painter;

    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface();
};

// What the painter draws the 3-D world with.
struct World {
    bool remastered = true;
    std::optional<zvk_assets::remaster::Remastered> textures;
};

class Live : public play::Handler {
public:
    Live(zvk_frontend::session::Flow flow, std::shared_ptr<zvk_frontend::disc::Disc> disc,
         const zvk_assets::vfs::Vfs& vfs, gamepad::Gamepads pads, play::Now now);

    void resumed(play::EventLoop& loop) override;
    void window_event(play::EventLoop& loop, const play::WindowEvent& event) override;
    // One frame of the whole game, 1/24 s of game time; the error is a match
    // that could not be set up.
    zvk_core::Result<void, std::string> tick();
    // Saves the painted picture when one was asked for; the error is the
    // last picture of --time that could not be written.
    [[nodiscard]] zvk_core::Result<void, std::string> save_shot(const gpu::Texture& texture);

    zvk_frontend::session::Flow flow;
    std::shared_ptr<zvk_frontend::disc::Disc> disc;
    const zvk_assets::vfs::Vfs& vfs;
    std::optional<double> quit_at;
    zvk_vrell::draw::DrawList draw_now, draw_before;
    std::optional<Playing> playing;
    std::optional<audio::Audio> audio;
    std::optional<fematch::MatchRun> run;
    audio::MusicRouter router;  // the run's music cues
    std::unique_ptr<Surface> surface;
    gamepad::Gamepads pads;
    std::optional<std::size_t> pending_word;
    std::deque<ScheduledKey> key_schedule;  // sorted; taken from the front
    std::vector<std::filesystem::path> movie_dirs;
    zvk_frontend::layouts::Layouts layouts;
    std::optional<std::filesystem::path> out;
    World world;
    zvk_game::Compression compression;
    play::Now now;
    play::Clock::time_point started, last;
    play::Clock::duration carry{};
    std::array<bool, 16> held{};
    std::pair<std::uint32_t, std::uint32_t> size{1280, 720};
    zvk_settings::Sound volumes;
    std::uint64_t frames = 0;
    std::size_t log_seen = 0;
    std::size_t events_seen = 0;
    std::size_t notes_seen = 0;
    std::uint32_t shots = 0;
    bool vsync = true;
    bool shot_wanted = false;
    bool skip_movie = false;
    bool openh264 = false;
    bool cutscene_on = false;
    bool cutscene_from_match = false;
    bool skip_cutscene = false;
    zvk_settings::WindowMode window_mode = zvk_settings::WindowMode::Windowed;
    std::ostream* err;  // where the game's lines go

private:
    void key(const play::WindowEvent& event);
    // Starts, feeds and ends the intro and the run's cutscenes.
    void cutscenes(const FrameEvents& events);
    zvk_core::Result<void, std::string> start_match();
    void step_match();
    void match_sounds();
    void redraw(play::EventLoop& loop);
    // The due --keys presses up to `seconds`.
    void scheduled_keys(double seconds);
    // The movie's picture or its end; true when it ended now.
    bool movie_step(play::EventLoop& loop, double seconds, bool quitting);
    void present(play::EventLoop& loop, gpu::SurfaceTexture& frame, bool quitting);
    // The target size: the surface's, else `size`.
    std::pair<std::uint32_t, std::uint32_t> target_size() const;
};

// Where picture `n` goes: "frontend-{n}.png" without --out; --out itself
// for the first; "{stem}-{n}.png" beside it after.
std::filesystem::path shot_path(const std::optional<std::filesystem::path>& out, std::uint32_t n);

// The `frontend` command: builds everything and runs the window's loop;
// it returns only when the loop ends.
void frontend(const Args& args, const zvk_assets::vfs::Vfs& vfs);

}  // namespace zvk_game::live
