#pragma once
// The animation-control values that tune every flyer, with the game's
// defaults, and the reader of the console script that sets them.
//
// Threads: a `Tunings` is a plain value; `load` and `apply` keep no state.

#include <cstdint>
#include <span>

#include "zvk_assets/vfs.hpp"

namespace zvk_game::flyer {

struct Tunings {
    float BlendHairSwishValueUD = 22.5f;
    float BlendHairSwishValueLR = 15.0f;
    float BlendBroomSwishValueUD = 3.0f;
    float BlendBroomSwishValueLR = 5.0f;
    float BlendHairDamping = 0.3f;
    float BlendBroomDamping = 0.6f;
    std::int32_t ANIM_EVENT_BLEND_TIME_MS = 500;
    float FLYING_POSITION_EARLY_FADE_TIME_MS = 250.0f;
    float FLYING_POSITION_BLEND_FACTOR_VELOCITY = 1.0f;
    float BANKING_BLEND_FACTOR_VELOCITY = 1.0f;
    float FLYING_POSITION_BLEND_FACTOR_OVERRIDE = 1.0f;
    float FLYING_POSITION_BLEND_FACTOR_VELOCITY_DAMPER = 0.9f;
    float BANKING_ROLL_FACTOR = 1.5f;
    float BOOST_VEL_FACTOR = 1.0f;
    float MIN_BRAKING_VEL_FACTOR = 0.2f;
    float MIN_BRAKING_DECCEL = -0.5f;
    float ANIM_GLOBAL_PLAYBACK_SPEED = 1.0f;
    float ANIM_COORD_SCALING_FACTOR = 0.001f;

    // The defaults, then "root/CLI/AnimCtrl.cli" when it reads; a missing
    // or unreadable file leaves the defaults without a word.
    static Tunings load(const zvk_assets::vfs::Vfs& vfs);

    // Sets the fields the script's "AnimCtrl.KEY VALUE" lines name; lines
    // that do not parse and unknown keys are skipped.
    void apply(std::span<const std::uint8_t> text);

    bool operator==(const Tunings&) const = default;
};

}  // namespace zvk_game::flyer
