#pragma once
// What the painter keeps for its 3-D scenes between paints: the cutscene
// being played, the match scene loaded for the running match and its look.

#include <optional>

#include "zvk_game/arena/arena.hpp"
#include "zvk_game/arena/match_spec.hpp"
#include "zvk_game/cutscene/cutscene.hpp"

namespace zvk_game::fe {

struct CutscenePlay {
    std::optional<double> start;  // the paint time of clock 0; none until the first paint
    zvk_game::cutscene::Cutscene cutscene;
    double clock = 0;          // seconds since start, written by every paint
    double events_done = -1;   // how far the live game has handled its events
};

struct MatchScene {
    zvk_game::arena::MatchSpec spec;
    zvk_game::arena::Arena arena;
};

}  // namespace zvk_game::fe
