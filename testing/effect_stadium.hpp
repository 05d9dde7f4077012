#pragma once
// A small stadium of effect files for the effect loader's tests and the
// synthetic game data: texture groups, effect blocks in folders at several
// depths and letter cases, goal settings and a single-hoop ring model.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zvk_testing::fx {

using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// stadium/{hoops}/gfx/singlehoop.fpm: one drawn quad (two triangles) with
// normals, translated by (10, 0, 0), and one undrawn child.
std::vector<std::uint8_t> single_hoop();

// The effect files alone: groups (a ring group among them), blocks in
// three folders, goal settings. Names relative to the data folder.
Files effects(const std::string& stadium_name, const std::string& hoops);

// `effects`, the single-hoop model, and block files outside the effect
// folders or of kinds that are not read as blocks.
Files stadium(const std::string& stadium_name, const std::string& hoops);

}  // namespace zvk_testing::fx
