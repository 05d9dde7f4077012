#include "zvk_game/restart/restart.hpp"

#include <algorithm>
#include <span>

#include "zvk_game/play/fade.hpp"

namespace zvk_game::restart {

bool Restart::tick(const zvk_sim::world::Match& match, bool busy) {
    const std::span<const zvk_sim::world::Event> events(match.events);
    const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(seen, events.size()));
    auto word = static_cast<std::uint8_t>(phase);
    play::scan_goals(events.subspan(from), word, count, pending);
    phase = static_cast<Phase>(word);
    seen = events.size();
    switch (phase) {
        case Phase::Idle: return false;
        case Phase::FadingOut:
            if (++count >= play::fade_out_ticks) phase = Phase::Dark;
            return false;
        case Phase::Dark:
            if (busy || !pending) return false;
            phase = Phase::FadingIn;
            count = 0;
            return true;
        case Phase::FadingIn:
            if (++count >= play::fade_in_ticks) phase = Phase::Idle;
            return false;
    }
    return false;
}

float Restart::amount() const { return play::Fade{static_cast<std::uint8_t>(phase), count}.amount(); }

}  // namespace zvk_game::restart
