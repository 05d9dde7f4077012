#pragma once
// The part of one offline tick that the window and the headless picture
// share: the freeze test, the step, the fade and the scene's tick.

#include "zvk_game/arena/arena.hpp"
#include "zvk_game/play/fade.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::play {

struct Stepped {
    bool stepped = false;  // false while the fade holds the match frozen
    bool whistle = false;  // the fade-in starts this tick
};

// One step of the match unless the fade holds it, the events read into
// the fade, the fade advanced, and after a step `Arena::ticked` with the
// match's time (when there is a scene).
Stepped step_match(zvk_sim::world::Match& match, Fade& fade, arena::Arena* arena);

}  // namespace zvk_game::play
