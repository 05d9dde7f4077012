/*
 * Steps the fade by handing the match events not yet scanned to the goal scan and fade helpers of
 * play, then storing the phase they leave.
 */
#include "zvk_game/restart/restart.hpp"

#include <algorithm>
#include <span>

#include "zvk_game/play/fade.hpp"

namespace zvk_game::restart {

bool Restart::tick(const zvk_sim::world::Match& match, bool busy) {
    const std::span<const zvk_sim::world::Event> events(match.events);
    // The clamp keeps subspan in range: with seen at 50 and one event nothing is scanned.
    const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(seen, events.size()));
    auto word = static_cast<std::uint8_t>(phase);
    play::scan_goals(events.subspan(from), word, count, pending);
    seen = events.size();
    // A queued or playing cutscene keeps the picture dark past the kick-off.
    const bool restarts = play::advance_fade(word, count, pending && !busy);
    phase = static_cast<Phase>(word);
    return restarts;
}

float Restart::amount() const { return play::Fade{static_cast<std::uint8_t>(phase), count}.amount(); }

}  // namespace zvk_game::restart
