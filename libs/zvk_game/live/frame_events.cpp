/*
 * Reduces the events posted for a frame to one FrameEvents, so that its caller acts once however
 * many came. A later movie or display mode replaces an earlier one, flags only turn on, and speech
 * events pile up in posting order.
 */
#include "zvk_game/live/frame_events.hpp"

#include <variant>

namespace zvk_game::live {

FrameEvents scan(std::span<const zvk_vrell::frontend::EngineEvent> events, std::size_t mode_count) {
    namespace ev = zvk_vrell::frontend::engine_event;
    FrameEvents out;
    // An out-of-range display mode leaves the earlier choice standing: with a mode_count of 3,
    // modes 1 then 3 give 1.
    for (const auto& event : events) {
        if (const auto* m = std::get_if<ev::PlayMovie>(&event)) out.movie = MovieRequest{m->name, m->flag != 0};
        else if (std::holds_alternative<ev::PlayCutScene>(event)) out.intro = true;
        else if (std::holds_alternative<ev::InitMatch>(event)) out.start_match = true;
        else if (std::holds_alternative<ev::DeInitMatch>(event)) out.leave_match = true;
        else if (std::holds_alternative<ev::ResultsSpeech>(event) || std::holds_alternative<ev::FrontendSpeech>(event) ||
                 std::holds_alternative<ev::ChallengeSpeech>(event))
            out.speech.push_back(event);
        else if (const auto* d = std::get_if<ev::ChangeDisplay>(&event); d && d->mode < mode_count)
            out.display_mode = d->mode;
    }
    out.volumes = options::volume_events(events);
    return out;
}

}  // namespace zvk_game::live
