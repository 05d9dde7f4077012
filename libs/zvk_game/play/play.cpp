/*
 * Runs a match in a window, or hands it to the headless path when an output file is asked for.
 * run() gathers sound, pads and key bindings and moves them into a Play, whose handlers the event
 * loop then calls. Each redraw first advances the match by the ticks the clock has saved up, then
 * draws one frame between ticks. The camera direction found while drawing is kept in `forward` and
 * steers the input of later ticks. An online match takes its own advance path, where the session
 * supplies each tick's frame.
 */
#include "zvk_game/play/play.hpp"

#include <SDL2/SDL.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <utility>

#include <fmt/format.h>

#include "zvk_game/display/attributes.hpp"
#include "zvk_game/display/sdl_window.hpp"
#include "zvk_game/display/video.hpp"
#include "zvk_game/fe/write_png.hpp"
#include "zvk_game/online/runner.hpp"
#include "zvk_game/online/status.hpp"
#include "zvk_game/commentary/setup.hpp"
#include "zvk_game/matchaudio/matchaudio.hpp"
#include "zvk_game/play/draw.hpp"
#include "zvk_game/play/surface.hpp"
#include "zvk_game/play/tick.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_game/record/keys_file.hpp"
#include "zvk_game/sim/setup.hpp"
#include "zvk_game/stadium/look.hpp"
#include "zvk_game/tools/window_surface.hpp"
#include "zvk_vrell/keys.hpp"

namespace zvk_game::play {

namespace {

// The first team's direction of play along the pitch.
Forward first_forward(const zvk_sim::world::Match& match, std::size_t seat) {
    // Seat 0 plays towards -x and the other seat towards +x, unless the team carries its own
    // direction. This serves until the first drawn frame replaces it.
    const double d = match.teams[seat].dir_override.value_or(seat == 0 ? -1.0 : 1.0);
    return {d, 0};
}

// (x, z) of `v` made unit length, or `old` when that cannot be done.
Forward ground_direction(double x, double z, const Forward& old) {
    const double length = std::sqrt(x * x + z * z);
    // Written as a negated compare so that NaN is refused together with 0. Keeping the old
    // direction means a camera looking straight down does not leave the sticks without a heading.
    // For example (3, 4) has length 5 and gives (0.6, 0.8).
    if (!(length > 0) || !std::isfinite(length)) return old;
    return {x / length, z / length};
}

}  // namespace

// resumed() can stop after any failed step, so the optional parts may be empty and the window null
// here.
Scene::~Scene() {
    // The GPU objects go before the window they draw into.
    overlay.reset();
    depth = {};
    arena.reset();
    renderer.reset();
    surface = {};
    gpu = {};
    if (window) SDL_DestroyWindow(window);
}

Play::Play(const Args& args, const zvk_assets::vfs::Vfs& vfs, Setup setup, zvk_sim::world::Match match,
           gamepad::Gamepads gamepads, Now now)
    : match(std::move(match)),
      gamepads(std::move(gamepads)),
      setup(std::move(setup)),
      vfs(vfs),
      size(args.size),
      vsync(args.vsync),
      mode(args.window),
      now(std::move(now)) {
    // The parameters `match` and `now` hide the members and have been moved from by this point, so
    // both lines must go through `this`.
    forward = first_forward(this->match, 0);
    clock.reset(this->now());
}

std::string Play::title() const { return result_line(setup, match); }

// Builds the scene in the order its parts depend on: window, device and surface, configuration,
// renderer, arena, overlay. A step that fails tells the loop to exit and returns at once. A call
// with a scene already there does nothing.
void Play::resumed(EventLoop& loop) {
    if (scene) return;
    scene = std::make_unique<Scene>();
    Scene& s = *scene;

    const display::WindowAttributes attributes =
        display::attributes(display::monitors(), title(), size.width, size.height, mode);
    auto window = display::create_window(attributes, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!window) {
        loop.exit_with(fmt::format("window: {}", window.error()));
        return;
    }
    s.window = *window;

    auto opened = open_window_gpu(s.window);
    if (!opened) {
        loop.exit_with(std::move(opened.error()));
        return;
    }
    s.surface = std::move(opened->surface);
    s.gpu = std::move(opened->gpu);

    // The size is read back from the window, since it need not open at the size asked for. The
    // floor of 1 comes before the cast, so a negative value cannot turn into a huge unsigned one.
    int inner_w = 0, inner_h = 0;
    SDL_GetWindowSize(s.window, &inner_w, &inner_h);
    auto configuration = surface_configuration(s.surface.get_capabilities(s.gpu.adapter),
                                               static_cast<std::uint32_t>(std::max(inner_w, 1)),
                                               static_cast<std::uint32_t>(std::max(inner_h, 1)), vsync);
    if (!configuration) {
        loop.exit_with("surface not supported by the adapter");
        return;
    }
    s.configuration = *configuration;
    s.surface.configure(s.gpu.device, s.configuration);

    zvk_render::Renderer& renderer = s.renderer.emplace(
        zvk_render::Renderer::create(s.gpu.device, s.gpu.queue, s.configuration.format));
    // The renderer gets its setup and compression before Arena::load receives it, so that loading
    // works with both.
    dress(renderer, setup);
    renderer.compression = {compression.bc7, compression.cache};
    s.arena.emplace(arena::Arena::load(s.gpu, renderer, vfs, setup.spec, match, std::cerr));

    // Sized from the configuration, not the window, because the depth view must match the
    // surface's images.
    s.depth = zvk_render::depth_view(s.gpu.device, s.configuration.width, s.configuration.height);
    s.overlay.emplace(white_overlay(s.gpu, s.configuration.format));

    if (online) {
        SDL_SetWindowTitle(s.window, "Skyhoop World Cup: waiting for the other player...");
        // Connecting comes after the slow loading, and the title tells the player what the window
        // is waiting for. On failure the error has already been reported here, so the loop ends
        // without a message of its own.
        if (auto connected = online->connect(); !connected) {
            online::status(fmt::format("error {}", connected.error()));
            online::say(connected.error());
            loop.exit();
            return;
        }
        SDL_SetWindowTitle(s.window, title().c_str());
    }
    // Loading and connecting can take seconds. Without this reset that time would count as match
    // time and the first frame would run a burst of ticks.
    clock.reset(now());
}

void Play::window_event(EventLoop& loop, const WindowEvent& event) {
    using Kind = WindowEvent::Kind;
    switch (event.kind) {
        case Kind::Resized:
            if (scene) resize(scene->gpu, scene->surface, scene->configuration, scene->depth, event.width, event.height);
            return;
        case Kind::CloseRequested: leave(loop); return;
        case Kind::Key: key(loop, event); return;
        case Kind::MouseButton:
            // A button with no control id is ignored.
            if (const auto id = controls::mouse_id(event.button)) controls.set(*id, event.pressed);
            return;
        case Kind::RedrawRequested: redraw(loop); return;
    }
}

// The game's own keys are looked at first and return early, so those presses do not reach the
// controls. Releases go on to the controls, which need them to let a key go.
void Play::key(EventLoop& loop, const WindowEvent& event) {
    if (event.key == SDL_SCANCODE_UNKNOWN) return;
    if (event.pressed && event.key == SDL_SCANCODE_ESCAPE) {
        leave(loop);
        return;
    }
    if (event.pressed && !event.repeat && event.key == SDL_SCANCODE_P) {
        // Online, the pause takes effect on the frame that carries it, on
        // both machines.
        if (online)
            online->pause_wanted = true;
        else
            paused = !paused;
        return;
    }
    if (event.pressed && event.key == SDL_SCANCODE_F12) {
        screenshot_requested = true;
        return;
    }
    if (const auto id = controls::key_id(event.key)) controls.set(*id, event.pressed);
}

void Play::leave(EventLoop& loop) {
    // The session is closed with a reason before the loop ends.
    if (online && online->session) online->session->close("left the game");
    loop.exit();
}

void Play::about_to_wait(EventLoop&) {
    // Keeps an online match polled between redraws, however slowly those come. Each advance()
    // stamps `last_advance`, so calls from here are at least 5 ms apart.
    if (online && now() - last_advance >= std::chrono::milliseconds(5)) advance();
}

// One pass for a local match: poll the pads, move the clock, run the ticks due, then feed sound
// and title. It may run no tick at all or up to three, depending on the time saved up.
void Play::advance() {
    last_advance = now();
    if (online) {
        advance_online();
        return;
    }
    gamepads.poll();
    gamepads.button_pressed = false;
    const bool start = gamepads.menu_words(0)[8];
    // Acts on the change from up to down, so holding start toggles the pause once and not on every
    // frame.
    if (start && !previous_start) paused = !paused;
    previous_start = start;

    clock.update(now(), paused);
    // Without a scene no tick is taken; the time gathered meanwhile is thrown away by the reset in
    // resumed().
    if (!scene) return;
    const std::uint32_t ticks = clock.take();
    for (std::uint32_t i = 0; i < ticks; ++i) tick();
    // Runs once per frame, also when no tick was due or the match is paused.
    if (sound) sound->tick({}, false);
    if (ticks > 0 && scene->window) SDL_SetWindowTitle(scene->window, title().c_str());
}

// The online counterpart of advance(). Start only asks for a pause here, and the clock is told it
// is not paused, because the pause itself travels in the frames and these must keep flowing.
void Play::advance_online() {
    gamepads.poll();
    gamepads.button_pressed = false;
    const bool start = gamepads.menu_words(0)[8];
    if (start && !previous_start) online->pause_wanted = true;
    previous_start = start;

    online->poll();
    clock.update(now(), false);
    if (!scene) return;
    // A session can set its own tick length, so the loop below spends the accumulator itself where
    // the local path calls take().
    const Clock::duration length =
        online->session ? Clock::duration(online->session->tick_length()) : Clock::duration(tick_length);
    std::uint32_t ticks = 0;
    while (ticks < max_ticks_per_frame && clock.accumulator >= length) {
        controls.gamepad = gamepads.state(0);
        const auto frame = online->frame(controls, forward, match.combos_on);
        // With no frame to run, the loop stops before any time is spent on it.
        if (!frame) break;
        clock.accumulator -= length;
        ++ticks;
        const online::Ran ran = online->run(match, fade, *frame, scene->arena ? &*scene->arena : nullptr);
        no_step = !ran.stepped;
        if (ran.stepped) last_tick_time = match.tick / 24.0;
        // Sounds follow the input of this machine's seat, and a paused frame makes none.
        if (!ran.paused) tick_sounds(ran.restart_begun, &match.teams[online->seat].input);
    }
    // A stalled match never catches up in a burst.
    if (clock.accumulator >= length) clock.accumulator = Clock::duration::zero();
    if (sound) sound->tick({}, false);
    if (ticks > 0 && scene->window) SDL_SetWindowTitle(scene->window, title().c_str());
}

// One local tick in a fixed order: controls to pad, pad to input, input to the match step, and the
// stepped match to the sounds. When team 0 is not human its input is left alone and the sounds get
// a null input.
void Play::tick() {
    controls.gamepad = gamepads.state(0);
    zvk_sim::world::Team& human = match.teams[0];
    bool input_built = false;
    if (human.human) {
        controls.tick();
        human.input = team_input(controls.pad, forward, match.combos_on);
        // The counter feeds on its own last value, so this must run exactly once per tick.
        human.boost_hold = boost_hold(human.boost_hold, held(controls.pad, 15));
        if (match.race) match.race->seekers[0].pad = seeker_pad(controls.pad);
        input_built = true;
    }

    const Stepped stepped = step_match(match, fade, scene && scene->arena ? &*scene->arena : nullptr);
    // Remembered for redraw(), which must not blend towards a tick that never ran.
    no_step = !stepped.stepped;
    // The match runs 24 ticks a second, so tick 48 is 2.0 seconds. The time stands still while the
    // match does.
    if (stepped.stepped) last_tick_time = match.tick / 24.0;
    tick_sounds(stepped.whistle, input_built ? &human.input : nullptr);
}

void Play::tick_sounds(bool whistle, const zvk_sim::human::Input* input) {
    if (!sound) return;
    // The router is ticked even when there is no music; its cues are then dropped.
    const std::vector<std::uint64_t> cues = router.tick(match);
    if (sound->music())
        for (const std::uint64_t cue : cues) sound->route(cue);
    matchaudio::MatchAudio* effects = sound->matchaudio();
    const auto context = sound->context();
    // Without effects or a context the commentary is skipped too.
    if (!effects || !context) return;
    if (whistle) effects->play(*context, 28, 28, 1.0f, 0.0f);
    effects->tick(*context, match, input);
    sound->commentary_tick(match);
}

void Play::redraw(EventLoop& loop) {
    // Checked before anything is advanced or drawn, so the printed result is that of the last
    // frame shown.
    if (deadline && now() >= *deadline) {
        std::cerr << title() << '\n';
        loop.exit();
        return;
    }
    advance();
    if (!scene) return;
    Scene& s = *scene;
    zvk_render::Renderer& renderer = *s.renderer;
    arena::Arena& arena = *s.arena;

    // A look that was read again replaces the old one whole, so the environment's settings are
    // applied anew. The probes are baked last, from the finished look.
    if (auto look = watch.poll()) {
        renderer.look = std::move(*look);
        stadium::apply_env(renderer.look, std::cerr);
        arena.bake_probes(s.gpu, renderer, match);
        std::cerr << "the stadium's look read again\n";
    }

    auto frame = s.surface.get_current_texture();
    if (!frame) {
        // A lost or outdated image costs this frame.
        s.surface.configure(s.gpu.device, s.configuration);
        return;
    }

    // The clock keeps running while the match stands still, and its alpha would make the picture
    // sway between the last two ticks; 1 holds it at the newest. With the last tick at 2.0 seconds
    // and alpha 0.5, the time drawn is about 2.021.
    const float alpha = fade.frozen() || no_step ? 1.0f : clock.alpha();
    const zvk_render::Camera camera = arena.frame(s.gpu, renderer, match, alpha, last_tick_time + alpha / 24.0);
    // A direction given by the arena goes before the camera's own line from eye to target. Ticks
    // run before drawing, so the sticks follow the camera of the frame the player last saw.
    if (arena.control_dir)
        forward = ground_direction(arena.control_dir->x, arena.control_dir->z, forward);
    else
        forward = ground_direction(camera.target[0] - camera.eye[0], camera.target[2] - camera.eye[2], forward);

    const gpu::TextureView view = frame->texture.create_view();
    const std::uint32_t w = s.configuration.width, h = s.configuration.height;
    arena.draw_world(s.gpu, renderer, view, s.depth, w, h, match, camera, alpha);

    std::vector<zvk_render::overlay::OverlayQuad> banner;
    if (online)
        if (const auto lines = online->message())
            banner = online->banner.quads(*s.overlay, s.gpu, {(*lines)[0], (*lines)[1]}, w, h, s.overlay->span);
    draw_overlay(s.gpu, *s.overlay, s.hud, view, vfs, match, setup, fade, w, h, std::move(banner));

    // The exchange clears the request, so one key press gives one picture. It is taken after the
    // overlay is drawn and before present(), which gives the image back to the surface.
    if (std::exchange(screenshot_requested, false)) screenshot(frame->texture);
    frame->present();
}

void Play::screenshot(const gpu::Texture& texture) {
    auto pixels = screenshot_pixels(scene->gpu, texture, scene->configuration);
    if (!pixels) {
        std::cerr << fmt::format("screenshot: {}\n", pixels.error());
        return;
    }
    // The name does not change between shots, so a later one goes to the same file.
    const std::filesystem::path path = screenshot_path.value_or("match.png");
    // A picture that cannot be written is told and the match plays on.
    if (auto written = fe::write_png(path, scene->configuration.width, scene->configuration.height,
                                     std::move(*pixels));
        !written) {
        std::cerr << fmt::format("screenshot: {}\n", written.error());
        return;
    }
    std::cerr << fmt::format("saved {}\n", path.string());
}

// Sets up everything outside the window, runs the loop and shuts video down. `online` is null for
// a local match.
zvk_core::Result<void, std::string> run(const Args& args, const zvk_assets::vfs::Vfs& vfs, Setup setup,
                                        zvk_sim::world::Match match, online::Online* online) {
    // A missing display is told before the sound device opens.
    if (auto video = display::start_video(); !video) return video;
    // The gamepads before the window: the pads' layer opens SDL's controller
    // events before the window's loop starts taking events.
    std::optional<audio::Audio> sound = audio::Audio::open(vfs);
    // The match runs silently when no sound could be opened. This block reads `setup` and `match`,
    // so it has to come before both are moved into Play.
    if (sound) {
        sound->set_volumes(args.levels);
        sound->match_started(setup.spec.music, matchaudio::stadium_folder(vfs, setup.spec.stadium));
        // Team 0 is bit 0 and team 1 is bit 8, so two human teams give 0x101.
        const auto human = static_cast<std::uint16_t>((match.teams[0].human ? 1 : 0) | (match.teams[1].human ? 0x100 : 0));
        sound->commentary_started(
            commentary::match_setup(vfs, setup.spec.teams[0], setup.spec.teams[1], setup.spec.stadium, human));
    }
    looks::Watch watch = looks::Watch::create(setup.spec.stadium);
    const Compression compression = compression_when(args.compress);

    std::optional<controls::Controls> bound;
    // With no keys file the controls keep their defaults.
    if (const auto keys = record::keys_file(); keys && std::filesystem::is_regular_file(*keys)) {
        const zvk_vrell::keys::Keys file = zvk_vrell::keys::Keys::with_file(*keys);
        bound = controls::Controls::bound(file.entries);
    }
    gamepad::Gamepads gamepads = gamepad::Gamepads::create();

    {
        // The block ends Play's life, and with it the scene and its window, before the video
        // subsystem is shut down below.
        Play p(args, vfs, std::move(setup), std::move(match), std::move(gamepads), [] { return Clock::now(); });
        p.sound = std::move(sound);
        p.watch = std::move(watch);
        p.compression = compression;
        if (bound) p.controls = std::move(*bound);
        p.deadline = quit_deadline(p.now(), args.time);
        p.online = online;
        if (auto ran = run_app(p); !ran) return ran;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return {};
}

// Takes either no words, for the default pairing, or exactly two team names; another count ends in
// the usage text. The code after each fail() and usage() relies on them not returning.
void play(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    std::array<std::string, 2> names{"England", "France"};
    if (args.words.size() == 2) names = {args.words[0], args.words[1]};
    else if (!args.words.empty()) usage();
    // Matters only with an output file: an endless time would become 4294967295 headless ticks,
    // while in a window it just means no deadline.
    if (auto finite = require_finite_time(args); args.out && !finite) usage(finite.error());
    const std::string stadium = args.stadium.value_or("england");
    auto made = Setup::from(args, vfs, names, stadium);
    if (!made) fail(made.error());
    Setup setup = std::move(*made);
    std::cerr << fmt::format("{} against {} at {}\n", setup.spec.teams[0], setup.spec.teams[1], stadium);
    if (args.out) {
        if (auto drawn = headless(args, vfs, setup); !drawn) fail(drawn.error());
        return;
    }
    auto started = setup.spec.start(vfs, 1);
    if (!started) fail(started.error());
    zvk_sim::world::Match match = std::move(*started);
    // Only the first team can be the player's here, and with `watch` neither is.
    prepare(match, {!args.watch, false});
    if (auto ran = run(args, vfs, std::move(setup), std::move(match)); !ran) fail(ran.error());
}

}  // namespace zvk_game::play
