#pragma once
// What the loader tells with ZVK_CS_LOG set: its shots, actors, slow-motion
// segments and events, and on "morph" each actor's morph wiring.

#include <cstdio>

#include "zvk_assets/model.hpp"
#include "zvk_game/cutscene/cutscene.hpp"

namespace zvk_game::cutscene {

void log_summary(std::FILE* out, const Cutscene& cs, bool paths);
void log_morph(std::FILE* out, const Actor& actor, const zvk_assets::model::Model& model,
               const zvk_formats::skl::Skeleton& set_skeleton);

// The world position an actor is logged by at a clip frame: its node for
// a node-following actor, else bone 1 (bone 0 of a one-bone rig).
Vec3 actor_position(const Actor& actor, double frame);

}  // namespace zvk_game::cutscene
