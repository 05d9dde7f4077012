/*
 * Changes the look editor's state without drawing anything: opening, saving, undoing, switching
 * stadiums and moving the free camera. The live look is compared with the copy last loaded or
 * written to tell whether there is something to save. Opening and switching only queue the
 * preview's build, which a later frame carries out.
 */
#include "zvk_studio/looks/looks.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "zvk_game/stadium/looks.hpp"

namespace zvk_studio::looks {

Looks Looks::create(const zvk_assets::vfs::Vfs& vfs, const std::optional<gui::RenderState>& render_state,
                    std::optional<std::string> stadium) {
    Looks looks;
    looks.vfs = &vfs;
    if (render_state)
        looks.render_state = RenderState{
            zvk_render::Gpu{render_state->instance, render_state->adapter, render_state->device, render_state->queue},
            render_state->renderer};
    looks.stadiums = zvk_game::preview::MatchPreview::stadiums(vfs);
    looks.stadium = stadium ? std::move(*stadium) : std::string("england");
    looks.settings = zvk_game::looks::load(looks.stadium);
    looks.saved = looks.settings;
    looks.pending = looks.stadium;
    looks.last_frame = Clock::now();
    return looks;
}

void Looks::save() {
    auto written = zvk_game::looks::save(stadium, settings);
    if (!written) {
        // The saved copy stays as it was, so the look remains dirty; switching stadiums relies on
        // this to see that the save failed.
        status = written.error();
        return;
    }
    saved = settings;
    status = fmt::format("Saved {}", written->string());
}

void Looks::undo_step() {
    if (undo.empty()) return;
    redo.push_back(settings);
    settings = undo.back();
    undo.pop_back();
}

void Looks::redo_step() {
    if (redo.empty()) return;
    undo.push_back(settings);
    settings = redo.back();
    redo.pop_back();
}

void Looks::pick(const std::string& name) {
    if (name == stadium) return;
    if (dirty()) {
        save();
        // The unsaved look is not dropped with the switch.
        if (dirty()) return;
    }
    stadium = name;
    settings = zvk_game::looks::load(name);
    saved = settings;
    undo.clear();
    redo.clear();
    pending = name;
    status = fmt::format("Loading {}...", name);
}

// Decides whether a new bake is due, so a setting that comes to affect the baked light must be
// added here, or the preview keeps stale probes.
bool light_differs(const Settings& a, const Settings& b) {
    return a.sun != b.sun || a.sun_tint != b.sun_tint || a.sun_turn != b.sun_turn || a.sun_raise != b.sun_raise ||
           a.baked != b.baked || a.baked_sun != b.baked_sun || a.sky_gain != b.sky_gain ||
           a.lightmaps != b.lightmaps || a.shadow_strength != b.shadow_strength;
}

Orbit orbited(Orbit orbit, gui::Vec2 turn, gui::Vec2 move, float scroll) {
    // Drags and scrolls come from the window system: a value that is no
    // finite number moves nothing.
    const auto finite = [](gui::Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y) ? v : gui::Vec2{}; };
    turn = finite(turn);
    move = finite(move);
    if (!std::isfinite(scroll)) scroll = 0;
    orbit.yaw += 0.3f * turn.x;
    orbit.pitch = std::clamp(orbit.pitch + 0.3f * turn.y, -10.0f, 89.0f);
    // Panning scales with distance: at distance 100 and yaw 0, k is 0.2, and 10 points to the
    // right lower target[0] by 2.
    const float k = orbit.distance * 0.002f;
    const float yaw = orbit.yaw * static_cast<float>(M_PI) / 180.0f;
    orbit.target[0] -= k * (move.y * std::sin(yaw) + move.x * std::cos(yaw));
    orbit.target[2] -= k * (move.x * std::sin(yaw) - move.y * std::cos(yaw));
    // The exponential makes opposite scrolls cancel out within the limits; 100 points multiply the
    // distance by about 0.82.
    orbit.distance = std::clamp(orbit.distance * std::exp(-0.002f * scroll), 2.0f, 1500.0f);
    return orbit;
}

}  // namespace zvk_studio::looks
