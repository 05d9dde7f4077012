/*
 * Runs cutscenes inside the frame loop: starts the intro or the next one the match has queued,
 * hands the events its clock has passed to sound and subtitles, and tidies up at the end. The
 * state is spread over the `Live` flags, the painter's play and the run's `cutscene_playing`, so a
 * start or an end has to change them together. The play's clock is only read here.
 */
#include "zvk_game/live/cutscenes.hpp"

#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "zvk_formats/name_hash.hpp"
#include "zvk_game/fe/current_screen.hpp"
#include "zvk_game/fe/painter.hpp"
#include "zvk_game/live/frame_events.hpp"
#include "zvk_game/live/live.hpp"

namespace zvk_game::live {

namespace {

constexpr const char* kIntro = "feintro";
constexpr std::string_view kSubtitlePrefix = "CS_SUBT_";
constexpr std::string_view kSubtitleEnd = "_END";

// Every loaded layer gets the call; one that fails is reported and the rest still get theirs.
void show_subtitle(zvk_frontend::session::Flow& flow, const Subtitle& s, std::ostream& err) {
    const std::array<std::uint32_t, 4> words{5, 0, s.key, s.show ? 1u : 0u};
    for (const std::size_t layer : fe::loaded_layers(flow))
        if (auto shown = flow.host.general_with(flow.vm, layer, words); !shown)
            err << fmt::format("subtitle: {}\n", shown.error().text());
}

}  // namespace

// "CS_SUBT_A" gives the key of "ENG_CS_A" to show, and "CS_SUBT_A_END" gives the same key to hide.
// Any other event gives nothing.
std::optional<Subtitle> subtitle(std::string_view event) {
    if (!event.starts_with(kSubtitlePrefix)) return std::nullopt;
    std::string_view rest = event.substr(kSubtitlePrefix.size());
    const bool hide = rest.size() >= kSubtitleEnd.size() && rest.ends_with(kSubtitleEnd);
    if (hide) rest.remove_suffix(kSubtitleEnd.size());
    return Subtitle{zvk_formats::flow::name_hash("ENG_CS_" + std::string(rest)), !hide};
}

// One reason is enough. Leaving the match ends only a cutscene that came from it, so it cannot cut
// the intro short.
bool cutscene_over(const CutsceneMoment& m) {
    return m.clock >= m.length || m.skip || (m.from_match && m.leave_match);
}

void Live::cutscenes(const FrameEvents& events) {
    // Null without a surface; then no cutscene starts, and one that is on counts as over.
    fe::Painter* painter = surface ? surface->painter.get() : nullptr;

    if (events.intro) {
        const bool started = painter && painter->start_cutscene(surface->gpu, vfs, kIntro, {"Carrow", "Vask"}, {}, std::nullopt);
        cutscene_on = started;
        cutscene_from_match = false;
        // Cleared at each start, so a skip asked for earlier does not end the new cutscene on its
        // first frame.
        skip_cutscene = false;
        // An intro that cannot start gives the flow the same notice as one that has played.
        if (!started) fe::tell_cutscene_over(flow, *err);
    }

    // An intro started just above holds the queue back, and one request at most is taken in a
    // frame.
    if (!cutscene_on && run && !run->cutscene_playing && run->same_screen &&
        run->restart.phase != restart::Phase::FadingOut && !run->queue.empty()) {
        // Moved out first, because `pop_front` destroys the element.
        const fematch::CsRequest request = std::move(run->queue.front());
        run->queue.pop_front();
        run->cutscene_playing = true;
        const auto& folders = run->spec.teams;
        // Side 1 puts the second team first; any other side keeps the order of the spec.
        const cutscene::Teams teams = request.side == 1 ? cutscene::Teams{folders[1], folders[0]}
                                                        : cutscene::Teams{folders[0], folders[1]};
        cutscene::Cast cast;
        // The record's cast is the base, and the roles named in the request then override it.
        // Without tables or a valid record the cast starts empty.
        if (run->tables && run->record < run->tables->records.size()) cast = run->tables->cast(run->tables->records[run->record]);
        if (request.role) cast.featured = request.role;
        if (request.partner_role) cast.other_featured = request.partner_role;
        if (painter && painter->start_cutscene(surface->gpu, vfs, request.name, teams, cast, request.place)) {
            cutscene_on = true;
            cutscene_from_match = true;
            skip_cutscene = false;
            if (audio) audio->cutscene_started(request.name, teams.first, &run->match);
        } else {
            // The request has already left the queue, so one that cannot start is dropped and not
            // tried again.
            run->cutscene_playing = false;
        }
    }

    if (!cutscene_on) return;
    fe::CutscenePlay* play = painter && painter->cutscene ? &*painter->cutscene : nullptr;
    bool over = !play;
    if (play) {
        std::vector<std::string> names;
        // The names are copied, so the calls below do not rely on pointers into the play's events.
        for (const cutscene::CsEvent* e : play->cutscene.events_between(play->events_done, play->clock)) names.push_back(e->name);
        // The next frame asks for events from this point on.
        play->events_done = play->clock;
        for (const std::string& name : names) {
            if (audio) {
                audio->cutscene_event(name);
                if (run) audio->cutscene_commentary(name, run->match);
            }
            if (const auto s = subtitle(name)) show_subtitle(flow, *s, *err);
        }
        // Comes after the events, so those reached on the last frame still go out. The exchange
        // uses up the skip as it reads it.
        over = cutscene_over({play->clock, play->cutscene.played_length(), std::exchange(skip_cutscene, false),
                              cutscene_from_match, events.leave_match});
    }
    if (!over) return;
    // This destroys the play, so `play` must not be used from here on.
    if (painter) painter->cutscene.reset();
    cutscene_on = false;
    if (cutscene_from_match) {
        // Lets the next queued request start, at the earliest in the next frame.
        if (run) run->cutscene_playing = false;
    } else {
        // The title takes keys again from here: the flow log says so, for
        // whoever drives the window.
        if (std::getenv("ZVK_FLOW_LOG")) *err << fmt::format("cutscene {} over\n", kIntro);
        fe::tell_cutscene_over(flow, *err);
    }
}

}  // namespace zvk_game::live
