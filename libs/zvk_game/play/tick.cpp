/*
 * Samples the fade's freeze once, before scan and advance, so one answer gates both the step and
 * the scene's tick.
 */
#include "zvk_game/play/tick.hpp"

namespace zvk_game::play {

Stepped step_match(zvk_sim::world::Match& match, Fade& fade, arena::Arena* arena) {
    Stepped out;
    out.stepped = !fade.frozen();
    if (out.stepped) match.step();
    fade.scan(match.events);
    out.whistle = fade.advance();
    if (out.stepped && arena) arena->ticked(match, match.tick / 24.0);
    return out;
}

}  // namespace zvk_game::play
