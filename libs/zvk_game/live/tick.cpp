/*
 * Runs one step of the live game. Live::tick feeds the input to the front end, lets it run a
 * frame, and then acts on the events that the frame left behind: display mode, volumes, speech,
 * cutscenes, leaving or starting a match, and a movie. A running match is stepped in the same
 * call, after those events and before the audio's own tick. The counters events_seen, log_seen and
 * notes_seen carry over from tick to tick, so that old entries are not handled twice.
 */
#include <SDL2/SDL.h>

#include <algorithm>
#include <variant>

#include "zvk_core/text.hpp"
#include "zvk_frontend/layouts/records.hpp"
#include "zvk_game/commentary/setup.hpp"
#include "zvk_game/matchaudio/matchaudio.hpp"
#include "zvk_game/play/setup.hpp"
#include "zvk_game/display/sdl_window.hpp"
#include "zvk_game/fe/painter.hpp"
#include "zvk_game/fe/screen_fit.hpp"
#include "zvk_game/display/modes.hpp"
#include "zvk_game/live/frame_events.hpp"
#include "zvk_game/live/live.hpp"
#include "zvk_game/live/remember.hpp"
#include "zvk_game/options/volumes.hpp"

namespace zvk_game::live {

// Builds the match first and its sound after. An error comes back before `run` is touched; without
// audio the match runs all the same.
zvk_core::Result<void, std::string> Live::start_match() {
    auto started = fematch::MatchRun::start(flow, vfs, static_cast<std::uint32_t>(frames));
    if (!started) return tl::make_unexpected(std::move(started.error()));
    run.emplace(std::move(*started));
    router = {};
    if (!audio) return {};
    const arena::MatchSpec& spec = run->spec;
    const std::string folder = spec.sounds ? *spec.sounds : matchaudio::stadium_folder(vfs, spec.stadium);
    if (run->challenge) {
        // A challenge has its own start call and gets neither the match music nor the commentary
        // set up below.
        audio->challenge_started(folder, static_cast<std::uint32_t>(run->challenge->kind));
        return {};
    }
    audio->match_started(spec.music, folder);
    // Points into run->tables, so it holds only while this run does; null when there are no tables
    // or the index is past their end.
    const ccs::Record* record = run->tables && run->record < run->tables->records.size() ? &run->tables->records[run->record] : nullptr;
    // One byte for each team: 1 for the first, 0x100 for the second, so two human teams give
    // 0x101.
    const auto human = static_cast<std::uint16_t>((run->match.teams[0].human ? 1 : 0) | (run->match.teams[1].human ? 0x100 : 0));
    commentary::Setup made =
        commentary::setup(spec.teams[0], spec.teams[1], spec.stadium, run->tables ? &*run->tables : nullptr, record, human);
    // Cup and world-cup matches have the commentary's special lines.
    made.specials = run->match_code == "H" || run->match_code == "W";
    audio->commentary_started(std::move(made));
    return {};
}

void Live::step_match() {
    // Without a window the pitch's own forward stands in for the camera's.
    const fematch::View view = surface ? surface->painter->heading : fematch::View{-1, 0};
    // The match is stepped even without a window; what follows only concerns the picture and the
    // title.
    if (!run->tick(flow, frames, view) || !surface) return;
    if (auto& scene = surface->painter->scene) {
        // The cameras stand still over a challenge that has ended.
        scene->arena.hold = run->challenge_over();
        scene->arena.ticked(run->match, run->seconds);
    }
    SDL_SetWindowTitle(surface->window, play::score_line(run->spec.teams, run->match).c_str());
}

// Call it only with audio and a run, as it uses both unchecked; tick sees to that.
void Live::match_sounds() {
    if (audio->music())
        for (const std::uint64_t cue : router.tick(run->match)) audio->route(cue);
    matchaudio::MatchAudio* effects = audio->matchaudio();
    const auto context = audio->context();
    // The exchange stands first so that the restart is used up even when there are no effects to
    // play it; it would otherwise sound later, out of place.
    if (std::exchange(run->restarted, false) && effects && context) effects->play(*context, 28, 28, 1.0f, 0.0f);
    if (!flow.host.paused && effects && context) {
        effects->tick(*context, run->match, run->pad_input ? &*run->pad_input : nullptr);
        audio->commentary_tick(run->match);
    }
    // Taken out before the speech is looked for, so a briefing that cannot be spoken is dropped
    // and not kept for a later tick.
    if (const auto briefing = std::exchange(run->briefing, std::nullopt))
        if (fespeech::FeSpeech* speech = audio->fe_speech())
            speech->briefing(*briefing, commentary::team_code(run->spec.teams[0]));
    // True in the tick whose events hold a countdown that reached 0 seconds.
    const bool countdown_over = std::any_of(run->challenge_events.begin(), run->challenge_events.end(), [](const auto& e) {
        return e.kind == zvk_sim::challenge::Event::Kind::Countdown && e.seconds == 0;
    });
    if (countdown_over && audio->music() && zvk_core::eq_ignore_ascii_case(audio->music()->score().name, "chal"))
        audio->post(1);
}

zvk_core::Result<void, std::string> Live::tick() {
    namespace ev = zvk_vrell::frontend::engine_event;
    zvk_vrell::frontend::FrontEnd& host = flow.host;

    // Input: the pads' menu words beside the keys held and the scripted press.
    ++frames;
    const gamepad::MenuWords pad0 = pads.menu_words(0), pad1 = pads.menu_words(1);
    const auto state0 = pads.state(0), state1 = pads.state(1);
    if (run) {
        run->controls[0].gamepad = state0;
        run->controls[1].gamepad = state1;
    }

    // Dropping comes before apply, and both before the front end's frame, so that the frame
    // already runs on the changed layouts.
    if (layouts.refresh()) {
        // Changed pictures are dropped so that the next draw loads them anew.
        const std::filesystem::path images = layouts.images_dir();
        for (const auto& layer : layouts.layers) {
            for (const auto& object : layer.objects)
                if (object.image) disc->drop_texture(zvk_frontend::layouts::image_spec(images, *object.image));
            for (const auto& add : layer.adds) disc->drop_texture(zvk_frontend::layouts::image_spec(images, add.image));
        }
        layouts.apply(host, *disc);
    }

    for (std::size_t w = 0; w < 16; ++w) {
        const bool pad = w < pad0.size() && pad0[w];
        // The keyboard and the scripted press go to the first pad only. An empty pending_word
        // equals no index, so it presses nothing.
        host.pads.input[0][w] = held[w] || pad || pending_word == w ? 1 : 0;
        host.pads.input[1][w] = w < pad1.size() && pad1[w] ? 1 : 0;
    }
    // A scripted press lasts exactly one tick.
    pending_word.reset();

    flow.manager.frame(host, flow.vm);
    disc->set_loaded(flow.manager, flow.load_sets);

    const auto [w, h] = target_size();
    const zvk_vrell::draw::Fit fit = fe::screen_fit(w, h);
    const auto [aw, ah] = fit.area(w, h);
    disc->set_screen(aw, ah);
    // The sign turns: a fit that begins at -80 gives an extension of 80.
    host.extension = {-fit.min[0], -fit.min[1]};

    // The last two draw lists are kept, because redraw blends between them; the old one has to
    // move over before the new one is made.
    draw_before = std::move(draw_now);
    draw_now = flow.draw(disc);

    zvk_frontend::session::report(flow, log_seen);
    log_seen = flow.manager.steps.size();
    zvk_frontend::session::log_lines(host, frames, notes_seen);

    const std::span<const zvk_vrell::frontend::EngineEvent> all(host.engine_events);
    // The min guards against a list that has become shorter than events_seen, since a subspan that
    // starts past the end is undefined. scan is told the number of modes because its answer is
    // used as an index just below.
    const FrameEvents events = scan(all.subspan(std::min(events_seen, all.size())), host.display_modes.size());
    if (events.display_mode) {
        const auto& mode = host.display_modes[*events.display_mode];
        if (surface) {
            display::SdlDisplay window(surface->window);
            display::apply(window, mode.width, mode.height, window_mode);
        }
        size = {mode.width, mode.height};
        remember_display_size(mode.width, mode.height, *err);
    }
    // Set before the volumes are handled, so that events added from here on are seen by the next
    // tick.
    events_seen = host.engine_events.size();

    if (!events.volumes.empty()) {
        // The file is rewritten only when take returns true, but the audio gets the volumes either
        // way.
        if (options::take(events.volumes, volumes, host, flow.vm)) remember_levels(volumes, *err);
        if (audio) audio->set_volumes(volumes);
    }

    // Emptied even without audio, as the list would otherwise grow with every tick.
    const std::vector<std::uint32_t> sounds = std::exchange(host.audio_events, {});

    if (audio) {
        for (const auto& event : events.speech) {
            // Challenge speech goes to the audio itself and so does not need fe_speech, unlike the
            // two kinds below.
            if (const auto* c = std::get_if<ev::ChallengeSpeech>(&event)) {
                audio->challenge_speech(c->a, c->b);
                continue;
            }
            fespeech::FeSpeech* speech = audio->fe_speech();
            if (!speech) continue;
            if (const auto* r = std::get_if<ev::ResultsSpeech>(&event)) speech->results(r->a, r->b, r->c);
            else if (const auto* f = std::get_if<ev::FrontendSpeech>(&event)) speech->frontend(f->a, f->b, f->c);
        }
    }

    cutscenes(events);
    // Leaving comes before starting: when both fall in one tick, the old match is cleared away
    // first and the new one stays.
    if (events.leave_match) {
        run.reset();
        if (surface) surface->painter->scene.reset();
        if (audio) audio->match_ended();
    }
    if (events.start_match)
        if (auto started = start_match(); !started) return started;
    if (run) {
        step_match();
        if (audio) match_sounds();
    }

    if (audio) audio->tick(sounds, disc->package_loaded("audio/music/fe"));

    // Last, so that the audio's tick is done before the director is hushed. When the movie does
    // not open, `playing` is left alone and the game goes on.
    if (events.movie) {
        const auto [mw, mh] = target_size();
        MovieSetup setup{vfs, movie_dirs, mw, mh, openh264, audio ? &*audio : nullptr};
        if (auto started_movie = start_movie(*events.movie, setup, now(), *err)) {
            // A skip left from before, such as a key pressed in a movie that could not be skipped,
            // must not end this one.
            skip_movie = false;
            playing = std::move(started_movie);
        }
    }
    return {};
}

std::pair<std::uint32_t, std::uint32_t> Live::target_size() const {
    // The window's real size counts once there is one; `size` is what was last asked for.
    if (surface) return {surface->configuration.width, surface->configuration.height};
    return size;
}

}  // namespace zvk_game::live
