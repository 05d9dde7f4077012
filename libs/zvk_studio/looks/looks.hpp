#pragma once
// The looks mode: one stadium's remastered look edited over a live match
// preview drawn into an offscreen texture the GUI shows, with undo and
// redo by whole snapshots and the look saved as the stadium's look file.
//
// Everything runs on the GUI thread inside the toolkit's frame; building a
// preview blocks it, so the frame before says "Loading {}...".

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/gpu.hpp"
#include "gui/context.hpp"
#include "zvk_game/preview/preview.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/remaster/settings.hpp"

namespace zvk_assets::vfs {
class Vfs;
}

namespace zvk_studio::looks {

using zvk_render::remaster::Colour;
using zvk_render::remaster::Settings;
using Orbit = zvk_game::preview::Orbit;
using Clock = std::chrono::steady_clock;

// The texture the preview is drawn into, registered once in the GUI's
// texture registry and re-pointed when its size changes.
struct PreviewTarget {
    gpu::Texture texture;
    gpu::TextureView view;
    gpu::TextureView depth;
    gui::TextureId id = 0;
};

// The studio window's GPU and the GUI's texture registry that shows it.
struct RenderState {
    zvk_render::Gpu gpu;
    std::shared_ptr<gui::SharedRenderer> registry;
};

struct Looks {
    std::optional<zvk_game::preview::MatchPreview> preview;
    std::optional<PreviewTarget> target;
    std::uint32_t target_width = 0;
    std::uint32_t target_height = 0;
    std::vector<std::string> stadiums;
    std::string stadium;
    std::vector<Settings> undo;  // the top last
    std::vector<Settings> redo;
    std::string status;
    std::optional<RenderState> render_state;
    std::optional<std::string> pending;  // a stadium whose preview is still to be built
    bool changing = false;               // a change of the look is under way
    Settings before_change;
    bool lit = false;  // `lit_settings` holds the look the probes were baked with
    Settings lit_settings;
    Clock::time_point last_frame = Clock::now();
    const zvk_assets::vfs::Vfs* vfs = nullptr;  // outlives the editor
    Orbit orbit;
    Settings settings;
    Settings saved;
    bool free_camera = false;
    bool original = false;
    bool comparing = false;

    // The stadium ("england" without one) and its look file's look; the
    // preview is built by the first frames that show the mode.
    static Looks create(const zvk_assets::vfs::Vfs& vfs, const std::optional<gui::RenderState>& render_state,
                        std::optional<std::string> stadium);

    bool dirty() const { return !(settings == saved); }
    // Saves the look into the stadium's look file; the status tells how it went.
    void save();
    // The shell's Ctrl+Z and Ctrl+Y: nothing when the stack is empty.
    void undo_step();
    void redo_step();
    // Another stadium, saving an unsaved look first; a save that fails
    // keeps this stadium, its look and its history.
    void pick(const std::string& name);
};

// One frame of the mode in the area the shell left.
void ui(Looks& looks, gui::Context& context);

// The parts of the frame.
void transport(Looks& looks, gui::Context& context);
void stadiums(Looks& looks, gui::Context& context);
void settings(Looks& looks, gui::Context& context);

// Rows of the settings panel: a slider, a colour, a colour wheel; each
// with its label, hover text and a Reset to the default (the neutral value
// for a wheel).
void num(gui::Context& context, const char* label, const char* hover, const char* id, float& value, float def,
         float min, float max);
void colour(gui::Context& context, const char* label, const char* hover, const char* id, Colour& value,
            const Colour& def);
void wheel(gui::Context& context, const char* label, const char* hover, const char* id, Colour& value, float min,
           float max, float neutral);

// Whether the stadium's look file exists where `zvk_game::looks::path` puts it.
bool has_look_file(std::string_view stadium);

// Whether two looks differ in what the light probes are baked with.
bool light_differs(const Settings& a, const Settings& b);

// The free camera after a frame's gestures: a primary drag of `turn`
// points, a secondary or middle drag of `move` points and `scroll` points
// of vertical scrolling.
Orbit orbited(Orbit orbit, gui::Vec2 turn, gui::Vec2 move, float scroll);

}  // namespace zvk_studio::looks
