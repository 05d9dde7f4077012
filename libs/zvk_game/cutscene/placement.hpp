#pragma once
// Where a cutscene stands in the world and how far it is faded, from the
// keys of its CUTSCENE block. Pure functions; matrices are 4 × 4 in the
// skeleton layout (rows 0-2 the axes, row 3 the translation).

#include <array>
#include <optional>
#include <string_view>

#include "zvk_formats/cs_script.hpp"
#include "zvk_formats/skl.hpp"

namespace zvk_game::cutscene {

using Vec3 = std::array<double, 3>;
using Matrix = zvk_formats::skl::Matrix;
using Block = zvk_formats::cs_script::Block;

// The first three numbers of a key's value, split at commas and white
// space; pieces that are not finite numbers are skipped, missing ones 0.
Vec3 vec3(const Block& script, std::string_view key);

// 0 (clear) to 1 (black) at wall time `t` of a cutscene that plays
// `played` seconds.
double fade(const Block& script, double played, double t);

// A turn by `angle` degrees about the vertical, then REPOSITION_OFFSET,
// raised by the hoop height HEIGHT_RELATIVE_TO_GOAL_IDX names.
Matrix turned(const Block& script, const std::array<double, 6>& hoop_heights, double angle);

// The cutscene's origin at `at` facing `toward`, set back by
// EVENT_FRAME_OFFSET; `scorer` (the scorer's start position), when given,
// is taken off REPOSITION_OFFSET.
Matrix placed(const Block& script, const Vec3& at, const Vec3& toward, const std::optional<Vec3>& scorer);

}  // namespace zvk_game::cutscene
