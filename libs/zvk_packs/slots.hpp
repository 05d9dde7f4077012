#pragma once
// What one pack supplies, one slot text per thing ("movie/intro",
// "player/carwor/keeper", "shader/post/demo.pack/grade"): the text before
// the first "/" is the slot's kind. Two packs listing one slot supply the
// same thing.

#include <string>
#include <vector>

#include "zvk_packs/pack.hpp"

namespace zvk_packs {

// Sorted byte by byte, without duplicates, read afresh from the folder.
// Never fails: a missing or unreadable part contributes nothing.
std::vector<std::string> slots(const Pack& pack);

}  // namespace zvk_packs
