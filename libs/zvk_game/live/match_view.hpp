#pragma once
// What the painter is shown of the front end's running match each paint:
// the tick fraction (held at 1 while the run holds play), the match clock
// and the HUD's opacity through a restart's fade.

#include "zvk_game/fe/match_view.hpp"
#include "zvk_game/fematch/run.hpp"

namespace zvk_game::live {

// `fraction` is the carry's share of a tick; `paused` the host's pause flag.
fe::MatchView match_view(const fematch::MatchRun& run, double fraction, bool paused);

// The run holds its picture: paused, a cutscene queued or playing, a
// restart not yet under way, full time, or a challenge still waiting.
bool holds(const fematch::MatchRun& run, bool paused);

}  // namespace zvk_game::live
