/*
 * Answers questions about a run from its fields: whether its challenge is over, whether play
 * waits, how dark the view is and which role a player has. It also appends the match log. The
 * methods are const and leave the run as it is, so they can be asked in any order within a frame.
 */
#include "zvk_game/fematch/run.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zvk_game/play/fade.hpp"
#include "zvk_game/record/match_log.hpp"

namespace zvk_game::fematch {

bool MatchRun::challenge_over() const {
    return challenge && (challenge->phase == zvk_sim::challenge::Phase::Done ||
                         challenge->phase == zvk_sim::challenge::Phase::TimedOut);
}

bool MatchRun::play_waits() const {
    const restart::Phase phase = restart.phase;
    if (!queue.empty()) return phase != restart::Phase::FadingOut || cutscene_playing;
    return cutscene_playing || phase == restart::Phase::FadingIn || (phase == restart::Phase::Dark && restart.pending);
}

float MatchRun::darkness() const {
    float a = 0;
    if (challenge_over() && ended_at) {
        // The guard keeps the unsigned difference from wrapping when `ended_at` lies ahead of
        // `now`. 60 frames after the end give (60 - 48) / 24 = 0.5, and 72 or more give 1.
        const double since = now > *ended_at ? static_cast<double>(now - *ended_at) : 0.0;
        a = static_cast<float>(std::clamp((since - 48.0) / 24.0, 0.0, 1.0));
    }
    return std::max(a, restart.amount());
}

void MatchRun::log_end() const {
    const auto path = record::match_log_path();
    if (!path) return;
    const auto logged = record::log_match(*path, spec.stadium, spec.teams[0], spec.teams[1], match.teams[0].score,
                                          match.teams[1].score, spec.desc);
    // A failed write is only told on stderr; the caller gets no sign of it.
    if (!logged) fmt::print(stderr, "match log: {}\n", logged.error());
}

std::optional<std::string> MatchRun::role_file(std::size_t player) const {
    if (player >= match.players.size()) return std::nullopt;
    const auto team_index = match.players[player].team;
    if (team_index > 1) return std::nullopt;
    const auto& team = match.teams[team_index];
    if (team.keeper == player) return "keeper";
    for (std::size_t k = 0; k < 3; ++k)
        if (team.chasers[k] == player) return fmt::format("chaser{}", k + 1);
    for (std::size_t k = 0; k < 2; ++k)
        if (team.beaters[k] == player) return fmt::format("beater{}", k + 1);
    if (team.seeker == player) return "seeker";
    return std::nullopt;
}

}  // namespace zvk_game::fematch
