/*
 * Turns window events into changes of clip, clock, orbit and zoom, and draws the posed scene from
 * them. Events enter through window_event, which edits the shared fields and passes redraw
 * requests to redraw; that reads the time from seconds and the view from camera. The clock is a
 * start point plus an optional frozen time, so playing needs no per-frame update. Without a window
 * state the events still change these fields, while resizing and drawing do nothing.
 */
#include "zvk_game/tools/viewer.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"

namespace zvk_game {

// vfs is kept as a reference, so it must outlive the viewer.
Viewer::Viewer(const zvk_assets::vfs::Vfs& vfs_, Scene scene_, Orbit orbit_, ViewerClock::time_point now)
    : vfs(vfs_), scene(std::move(scene_)), orbit(orbit_), start(now) {}

void Viewer::set_clip(int delta, ViewerClock::time_point now) {
    if (scene.clips.empty()) return;
    const auto count = static_cast<std::int64_t>(scene.clips.size());
    // Signed 64-bit arithmetic lets a step go below zero: from clip 0 of 3, a delta of -1 leaves
    // -1, and adding 3 gives clip 2.
    std::int64_t next = (static_cast<std::int64_t>(scene.current) + delta) % count;
    if (next < 0) next += count;
    scene.current = static_cast<std::size_t>(next);
    start = now;
    // A paused viewer stays paused, now at time 0 of the new clip.
    if (paused) paused = 0.0;
    const zvk_anim::Clip& clip = scene.clips[scene.current];
    std::cerr << fmt::format("clip {} ({}), {} frames at {} fps\n", scene.current, clip.name, clip.end_frame,
                             zvk_core::display(clip.fps));
    if (state) state->set_title(fmt::format("ZVK viewer: {}", clip.name));
}

double Viewer::seconds(ViewerClock::time_point now) const {
    if (paused) return *paused;
    return std::chrono::duration<double>(now - start).count();
}

zvk_render::Camera Viewer::camera() const {
    return frame(scene.models.empty() ? Bounds{} : scene.models.front().bounds(), orbit);
}

bool Viewer::window_event(const ViewerEvent& event, ViewerClock::time_point now) {
    using Kind = ViewerEvent::Kind;
    using Key = ViewerEvent::Key;
    switch (event.kind) {
        case Kind::Resized:
            if (state) {
                // Clamped while still 64-bit and signed, so 0 or -5 becomes 1 instead of wrapping
                // to a huge unsigned size.
                state->resize(static_cast<std::uint32_t>(std::clamp<std::int64_t>(event.width, 1, UINT32_MAX)),
                              static_cast<std::uint32_t>(std::clamp<std::int64_t>(event.height, 1, UINT32_MAX)));
            }
            return true;
        case Kind::CloseRequested: return false;
        case Kind::KeyPressed:
            switch (event.key) {
                case Key::Space:
                    if (paused) {
                        // Moves start back by the paused time so the clip goes on from there:
                        // paused at 1.3 s and resumed at 5 s, start becomes 3.7 s.
                        start = now - std::chrono::duration_cast<ViewerClock::duration>(
                                          std::chrono::duration<double>(*paused));
                        paused.reset();
                    } else {
                        paused = seconds(now);
                    }
                    return true;
                case Key::Left: set_clip(-1, now); return true;
                case Key::Right: set_clip(1, now); return true;
                case Key::Escape: return false;
                case Key::Other: return true;
            }
            return true;
        case Kind::LeftButton:
            dragging = event.pressed;
            anchor = cursor;
            return true;
        case Kind::CursorMoved:
            cursor = {event.x, event.y};
            if (dragging) {
                orbit.yaw -= static_cast<float>(0.3 * (event.x - anchor[0]));
                orbit.pitch = std::clamp(orbit.pitch + static_cast<float>(0.3 * (event.y - anchor[1])), -89.0f, 89.0f);
                // The anchor follows the cursor, so the next move adds just its own distance, at
                // 0.3 degrees a unit.
                anchor = cursor;
            }
            return true;
        case Kind::Wheel:
            // Steps multiply: 2 zoom by 1.21, -1 divides by 1.1.
            orbit.zoom = std::clamp(orbit.zoom * static_cast<float>(std::pow(1.1, event.steps)), min_zoom, max_zoom);
            return true;
        case Kind::RedrawRequested: redraw(now); return true;
    }
    return true;
}

void Viewer::redraw(ViewerClock::time_point now) {
    if (!state) return;
    ViewerState& s = *state;
    scene.pose(*s.renderer, s.gpu, s.models, seconds(now));
    auto frame_texture = s.surface.get_current_texture();
    // With no texture to draw into, the surface is configured again and this frame is skipped; the
    // next redraw request tries anew.
    if (!frame_texture) {
        s.surface.configure(s.gpu.device, s.configuration);
        return;
    }
    std::vector<const zvk_render::GpuModel*> drawn;
    for (const auto& m : s.models) drawn.push_back(&m);
    s.renderer->draw(s.gpu, frame_texture->texture.create_view(), s.depth, s.width, s.height, camera(), drawn);
    frame_texture->present();
}

}  // namespace zvk_game
