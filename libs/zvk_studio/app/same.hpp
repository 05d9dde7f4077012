#pragma once
// Scene comparison for the editor's dirty test, checkpoints and undo: as
// `Scene`'s own equality, but two NaNs in one field count as equal, so a
// scene read with a NaN is not changed for ever.

#include "zvk_hud/scene.hpp"

namespace zvk_studio::app {

bool same(const zvk_hud::Scene& a, const zvk_hud::Scene& b);

}  // namespace zvk_studio::app
