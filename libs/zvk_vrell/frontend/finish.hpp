#pragma once
// The end state of an object's action.

#include "zvk_vrell/layer/layer.hpp"

namespace zvk_vrell::frontend {

// Applies the end of `action` to its object; true when the action runs
// again (a timer with runs left, a looping sprite animation).
bool finish(layer::Object& object, layer::Action& action);

}  // namespace zvk_vrell::frontend
