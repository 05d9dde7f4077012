/*
 * Holds the window's side of the live game: making the window, its events, and the redraw that
 * drives all the rest. Each redraw takes the input, then either shows a movie or runs the ticks
 * that the elapsed time has earned, and paints between the last two draw lists. Input during a
 * movie or a cutscene turns into skip flags, which are acted on later. Both ways of painting end
 * in present, which saves a wanted screenshot before the frame is shown.
 */
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <iostream>

#include <fmt/format.h>

#include "zvk_game/display/attributes.hpp"
#include "zvk_game/display/modes.hpp"
#include "zvk_game/display/sdl_window.hpp"
#include "zvk_game/fe/display_modes.hpp"
#include "zvk_game/fe/flag_store.hpp"
#include "zvk_game/fe/match_view.hpp"
#include "zvk_game/fe/painter.hpp"
#include "zvk_game/fe/write_png.hpp"
#include "zvk_game/live/live.hpp"
#include "zvk_game/live/match_view.hpp"
#include "zvk_game/play/controls.hpp"
#include "zvk_game/play/surface.hpp"
#include "zvk_game/tools/window_surface.hpp"

namespace zvk_game::live {

namespace {

// Turns the time left over after the ticks into a share of one tick, just about 1/24 s: a rest of
// 0.0208 s gives a fraction of 0.5.
constexpr double kTickSeconds = 0.041666664;

}  // namespace

Surface::~Surface() {
    // The GPU objects go before the window they draw into.
    painter.reset();
    depth = {};
    surface = {};
    gpu = {};
    // Null when the window could not be created, as resumed then destroys a Surface that never got
    // one.
    if (window) SDL_DestroyWindow(window);
}

void Live::resumed(play::EventLoop& loop) {
    // May be called again: with a surface in place nothing is made anew.
    if (surface) return;
    // Built up in a local, which becomes the member only when all is done. An early return
    // destroys the half-built one, and the rest of Live never sees it.
    auto s = std::make_unique<Surface>();

    const display::WindowAttributes attributes = display::attributes(
        display::monitors(), "Skyhoop World Cup: front end", size.first, size.second, window_mode);
    auto window = display::create_window(attributes, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!window) {
        loop.exit_with(fmt::format("window: {}", window.error()));
        return;
    }
    s->window = *window;

    auto opened = open_window_gpu(s->window);
    if (!opened) {
        loop.exit_with(std::move(opened.error()));
        return;
    }
    s->surface = std::move(opened->surface);
    s->gpu = std::move(opened->gpu);

    int inner_w = 0, inner_h = 0;
    SDL_GetWindowSize(s->window, &inner_w, &inner_h);
    // At least 1x1, because a window may report a size of 0 and a surface cannot be configured
    // with that.
    auto configuration = play::surface_configuration(s->surface.get_capabilities(s->gpu.adapter),
                                                     static_cast<std::uint32_t>(std::max(inner_w, 1)),
                                                     static_cast<std::uint32_t>(std::max(inner_h, 1)), vsync);
    if (!configuration) {
        loop.exit_with("surface not supported by the adapter");
        return;
    }
    s->configuration = *configuration;
    s->surface.configure(s->gpu.device, s->configuration);

    // Needs the configuration chosen above, whose texture format it is created for.
    s->painter = std::make_unique<fe::Painter>(fe::Painter::create(s->gpu, s->configuration.format));
    s->painter->renderer.compression = {compression.bc7, compression.cache};
    s->painter->set_world(world.remastered, world.textures);
    s->depth = zvk_render::depth_view(s->gpu.device, s->configuration.width, s->configuration.height);

    display::SdlDisplay shown(s->window);
    fe::give_display_modes(flow.host, flow.vm,
                           display::modes(shown, window_mode, s->configuration.width, s->configuration.height),
                           s->configuration.width, s->configuration.height);
    surface = std::move(s);
    // The clock starts here, so that the time spent on setting up is not made up for with ticks.
    started = last = now();
}

void Live::window_event(play::EventLoop& loop, const play::WindowEvent& event) {
    using Kind = play::WindowEvent::Kind;
    switch (event.kind) {
        case Kind::Resized:
            if (surface)
                play::resize(surface->gpu, surface->surface, surface->configuration, surface->depth, event.width,
                             event.height);
            return;
        case Kind::CloseRequested: loop.exit(); return;
        case Kind::Key: key(event); return;
        case Kind::MouseButton:
            // The buttons count only in a match, as key ids 11 to 13.
            if (run)
                if (const auto id = controls::mouse_id(event.button)) run->controls[0].set(*id, event.pressed);
            return;
        case Kind::RedrawRequested: redraw(loop); return;
    }
}

void Live::key(const play::WindowEvent& event) {
    // Comes before the movie and cutscene test, so that a screenshot can be taken during either
    // without skipping it.
    if (event.key == SDL_SCANCODE_F12) {
        if (event.pressed) shot_wanted = true;
        return;
    }
    // The repeats of a held key do not count, so a key held since before a movie does not skip it.
    const bool fresh_press = event.pressed && !event.repeat;
    if (playing || cutscene_on) {
        // Presses only skip; a release still lets go, so that a key held
        // into a movie or a cutscene does not stay down after it.
        if (fresh_press && playing) {
            // Printed for the first press only, as skip_movie stays set until the next redraw asks
            // ending.
            if (playing->skippable && !skip_movie) *err << fmt::format("key {}\n", code_name(event.key));
            skip_movie = true;
        } else if (fresh_press) {
            skip_cutscene = true;
        }
        if (event.pressed) return;
    }
    if (event.key == SDL_SCANCODE_UNKNOWN) return;
    // Presses and releases both land here, and held keeps its value until the release; tick reads
    // it for every frame in between.
    if (const auto w = word(event.key)) held[*w] = event.pressed;
    if (run)
        if (const auto id = controls::key_id(event.key)) run->controls[0].set(*id, event.pressed);
}

void Live::scheduled_keys(double seconds) {
    // Looks at the front alone, so the schedule must be sorted by time. All keys that have come
    // due are taken, however late the redraw is.
    while (!key_schedule.empty() && key_schedule.front().seconds <= seconds) {
        const KeyCode key = key_schedule.front().key;
        key_schedule.pop_front();
        if (key == SDL_SCANCODE_F12) shot_wanted = true;
        else if (playing) skip_movie = true;
        else if (cutscene_on) skip_cutscene = true;
        else {
            // Waits for the next tick, which uses it for one frame and clears it. No release is
            // needed, unlike with held.
            pending_word = word(key);
            if (run)
                if (const auto id = controls::key_id(key)) run->controls[0].timed.push_back({*id, 8});
        }
    }
}

// Input and the schedule come first, so that a skip takes effect in this same redraw. The movie
// step comes before the ticks, and while it returns false the game stands still.
void Live::redraw(play::EventLoop& loop) {
    pads.poll();
    if (std::exchange(pads.button_pressed, false)) {
        if (playing) skip_movie = true;
        else if (cutscene_on) skip_cutscene = true;
    }
    const double t = std::chrono::duration<double>(now() - started).count();
    scheduled_keys(t);
    const bool quitting = quit_at && t >= *quit_at;
    // Asked for before painting, so that present saves this very frame and only then leaves the
    // loop.
    if (quitting && out) shot_wanted = true;

    if (playing && !movie_step(loop, std::chrono::duration<double>(now() - playing->started).count(), quitting)) return;

    const play::Clock::time_point at = now();
    carry += at - last;
    last = at;
    // Runs a tick for each whole tick length in `carry`, up to the limit. A tick that starts a
    // movie stops the loop through `playing`, so that the game does not run on behind it.
    for (std::uint32_t ran = 0; ran < play::max_ticks_per_frame && carry >= play::tick_length && !playing; ++ran) {
        if (auto ticked = tick(); !ticked) {
            loop.exit_with(std::move(ticked.error()));
            return;
        }
        carry -= play::tick_length;
    }
    // A backlog the game could not keep up with is dropped, not caught up.
    if (carry >= play::tick_length) carry = {};

    if (!surface) {
        if (quitting) loop.exit();
        return;
    }
    Surface& s = *surface;
    auto frame = s.surface.get_current_texture();
    // The surface has no texture to give, for instance after a change of size. It is configured
    // again and this frame is left out; a wanted screenshot stays wanted.
    if (!frame) {
        s.surface.configure(s.gpu.device, s.configuration);
        return;
    }
    // The backlog was dropped above, so less than one tick is left here: half a tick gives 0.5.
    const float fraction = static_cast<float>(std::chrono::duration<double>(carry).count() / kTickSeconds);
    const zvk_vrell::draw::DrawList list = zvk_vrell::draw::DrawList::blend(draw_now, draw_before, fraction);
    const gpu::TextureView view = frame->texture.create_view();
    std::optional<fe::MatchView> shown_match;
    // Built only with a match running; paint otherwise gets null.
    if (run) shown_match.emplace(match_view(*run, std::chrono::duration<double>(carry).count() / (1.0 / 24), flow.host.paused));
    s.painter->paint(s.gpu, view, s.depth, s.configuration.width, s.configuration.height,
                     std::chrono::duration<double>(now() - started).count(), list, flow.host, *disc,
                     fe::flag_store(flow.host, flow.vm), shown_match ? &*shown_match : nullptr);
    present(loop, *frame, quitting);
}

// Returns true only when the movie is over and this redraw may go on with the game; false means
// that the redraw is done.
bool Live::movie_step(play::EventLoop& loop, double seconds, bool quitting) {
    const Ending how = ending(*playing, seconds, skip_movie);
    if (how != Ending::Playing) {
        finish(*playing, how, audio ? &*audio : nullptr, *err);
        // Only after finish, which still reads the name and the voice.
        playing.reset();
        // Ticks were not run during the movie, and `last` stood still. Without this the movie's
        // whole length would count as time to catch up.
        last = now();
        carry = {};
        return true;
    }
    if (!surface) {
        if (quitting) loop.exit();
        return false;
    }
    Surface& s = *surface;
    // The texture is fetched before the picture: picture counts a disc picture as shown once it is
    // asked for, so a redraw that failed afterwards would lose it.
    auto frame = s.surface.get_current_texture();
    if (!frame) {
        s.surface.configure(s.gpu.device, s.configuration);
        return false;
    }
    const std::optional<MoviePicture> due = picture(*playing, seconds, *err);
    std::optional<fe::MoviePicture> shown;
    if (due)
        shown = fe::MoviePicture{due->pixels, due->width, due->height,
                                 due->bgra ? fe::MoviePicture::Order::Bgra : fe::MoviePicture::Order::Rgba};
    // Given on each redraw, also on those with no new picture, so it is read from the source and
    // not from `due`. A disc movie leaves it empty.
    std::optional<std::array<std::uint32_t, 2>> movie_size;
    if (const auto* hd = std::get_if<zvk_video::HdMovie>(&playing->source)) movie_size = {{hd->width(), hd->height()}};
    const gpu::TextureView view = frame->texture.create_view();
    s.painter->movie(s.gpu, view, s.configuration.width, s.configuration.height, movie_size, shown ? &*shown : nullptr);
    present(loop, *frame, quitting);
    return false;
}

void Live::present(play::EventLoop& loop, gpu::SurfaceTexture& frame, bool quitting) {
    // Before presenting, since the texture can no longer be read once it has been handed over.
    if (auto saved = save_shot(frame.texture); !saved) {
        loop.exit_with(std::move(saved.error()));
        return;
    }
    frame.present();
    if (quitting) loop.exit();
}

zvk_core::Result<void, std::string> Live::save_shot(const gpu::Texture& texture) {
    // The request is used up here even if the saving fails, so one press gives one attempt.
    // Without a surface the flag is not touched.
    if (!surface || !std::exchange(shot_wanted, false)) return {};
    auto pixels = play::screenshot_pixels(surface->gpu, texture, surface->configuration);
    if (!pixels) {
        *err << fmt::format("screenshot: {}\n", pixels.error());
        return {};
    }
    // The number is taken once the pixels are read, so a failed reading uses none, but a failed
    // writing does.
    const std::filesystem::path path = shot_path(out, shots++);
    if (auto written = fe::write_png(path, surface->configuration.width, surface->configuration.height, std::move(*pixels));
        !written) {
        // Only the last picture of --time ends the program when it cannot be written.
        if (quit_at && out && std::chrono::duration<double>(now() - started).count() >= *quit_at) return written;
        *err << fmt::format("screenshot: {}\n", written.error());
        return {};
    }
    *err << fmt::format("saved {}\n", path.string());
    return {};
}

}  // namespace zvk_game::live
