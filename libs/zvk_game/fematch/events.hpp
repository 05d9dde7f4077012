#pragma once
// What a front-end match asks of the live game for its events: the
// cutscene of a goal, a special move, a tackle or a Rammet hit, and at the
// end the win, the outro and a cup's win cutscene.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_game/fematch/run.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::fematch {

// The requests of one frame's new events, in order; keeps the teams' last
// shooters and draws the match's generator for picked cutscenes.
std::vector<CsRequest> requests(MatchRun& run, std::span<const zvk_sim::world::Event> events);

// The cup's win cutscene when this match decides a cup, with whether the
// cup was won (prints the "WINCHECK" line); none outside a cup's final.
struct CupCheck {
    std::string cutscene;
    bool won = false;
};
std::optional<CupCheck> cup_check(const MatchRun& run, const zvk_frontend::session::Flow& flow);

// Asks the screen manager to leave the current screen with result 1,
// when it is built with a layer: the request of its first layer that it
// built itself (else of its first layer).
void leave_screen(zvk_frontend::session::Flow& flow);

// Queues the end-of-match cutscenes: the catch, the winner's outro, a
// cup's win.
void queue_end(MatchRun& run, const std::optional<CupCheck>& cup);

}  // namespace zvk_game::fematch
