/*
 * Makes two hand-written settings texts, one with plain values, CRLF ends and a comment, one with
 * values at the limits of number parsing.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_flyer_tunings() {
    std::vector<Seed> out;
    out.push_back(seed_text("defaults.cli",
                            "AnimCtrl.BlendHairSwishValueUD 22.5\r\nAnimCtrl.ANIM_EVENT_BLEND_TIME_MS 500 # ms\r\n"
                            "AnimCtrl.FLYING_POSITION_BLEND_FACTOR_OVERRIDE -1\r\n"
                            "AnimCtrl.ANIM_GLOBAL_PLAYBACK_SPEED 1.0\r\n"));
    // 1e12 is finite yet beyond a 32-bit integer; nan and -inf are spellings that the standard C
    // number parsers accept.
    out.push_back(seed_text("hostile.cli",
                            "AnimCtrl.BlendHairSwishValueUD 0\nAnimCtrl.FLYING_POSITION_BLEND_FACTOR_VELOCITY_DAMPER 1.5\n"
                            "AnimCtrl.BANKING_ROLL_FACTOR nan\nAnimCtrl.ANIM_EVENT_BLEND_TIME_MS 1e12\n"
                            "AnimCtrl.MIN_BRAKING_DECCEL -inf\n"));
    return out;
}

}  // namespace zvk_fuzz
