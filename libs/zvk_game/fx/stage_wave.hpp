#pragma once
// The value of a stage's wave at a time of the effect clock.

#include "zvk_game/fx/material.hpp"

namespace zvk_game::fx {

float wave_value(const Wave& wave, float clock);

}  // namespace zvk_game::fx
