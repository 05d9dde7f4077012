/*
 * Turns a running match and the host's pause flag into the view the painter draws, and decides
 * when that picture stands still.
 */
#include "zvk_game/live/match_view.hpp"

namespace zvk_game::live {

bool holds(const fematch::MatchRun& run, bool paused) {
    return paused || run.match.finished || run.play_waits() ||
           (run.challenge && run.challenge->phase == zvk_sim::challenge::Phase::Waiting);
}

fe::MatchView match_view(const fematch::MatchRun& run, double fraction, bool paused) {
    fe::MatchView view{run.match, run.spec};
    view.fraction = holds(run, paused) ? 1.0 : fraction;
    // Takes the raw fraction even during a hold: 10 s and 0.5 give 10 + 0.5 / 24.
    view.clock = run.seconds + fraction / 24;
    view.challenge = run.challenge ? &*run.challenge : nullptr;
    view.darkness = run.darkness();
    view.hud_opacity = 1 - run.restart.amount();
    return view;
}

}  // namespace zvk_game::live
