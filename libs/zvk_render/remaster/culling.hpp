#pragma once
// Which models a view cannot see, worked out on the CPU so the probe bake
// records no draws for them. Only models whose box is known to hold every
// vertex the GPU draws are ever left out.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "zvk_render/model.hpp"
#include "zvk_render/remaster/maths.hpp"

namespace zvk_render::remaster {

using Box = std::pair<V3, V3>;

// A world box around everything the model draws, when that is known: not
// for skinned models (their bones move them), models whose vertices were
// rewritten since upload, models with a pack material shader (its vertex
// stage may move them), models without bounds, or a box that is not finite.
std::optional<Box> drawn_box(const GpuModel& model);

// The faces of a probe at `place` whose view may show the box: bit f for
// face f. A face is left out only when the box lies wholly outside its
// 90-degree pyramid or before its near plane, by more than a margin for
// the GPU's rounding. Nothing is left out by the far plane, which the
// GPU's single precision places only to within a few units.
std::uint8_t faces_seeing(const V3& place, const Box& box);

}  // namespace zvk_render::remaster
