#pragma once
// What one pack supplies, one slot text per thing ("movie/intro",
// "player/carwor/keeper", "shader/post/demo.pack/grade"): the text before
// the first "/" is the slot's kind. Two packs listing one slot supply the
// same thing.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "zvk_packs/pack.hpp"

namespace zvk_packs {

// Sorted byte by byte, without duplicates, read afresh from the folder.
// Never fails: a missing or unreadable part contributes nothing.
std::vector<std::string> slots(const Pack& pack);

// The slots grouped by kind (the text before the first "/", or the whole
// slot), kinds in byte order, each with its entries (the rest after the
// "/", empty without one) in the slots' order.
std::map<std::string, std::vector<std::string>> by_kind(const std::vector<std::string>& slots);

// How many slots each kind has, kinds in byte order.
std::map<std::string, std::size_t> kind_counts(const std::vector<std::string>& slots);

// "{count} {kind}" for each kind, in the map's order.
std::vector<std::string> counts(const std::map<std::string, std::size_t>& kinds);

}  // namespace zvk_packs
