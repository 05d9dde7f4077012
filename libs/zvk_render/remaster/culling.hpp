#pragma once
// Which models a view cannot see, worked out on the CPU so the probe bake
// records no draws for them. Only models whose box is known to hold every
// vertex the GPU draws are ever left out.

#include <array>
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

// The six sides of a view's clip volume (-w to w in x and y, 0 to w in z),
// each as a plane (a, b, c, d) with a x + b y + c z + d >= 0 inside.
struct ViewVolume {
    std::array<std::array<double, 4>, 6> sides{};
};
ViewVolume view_volume(const Mat4& view_proj);

// Whether the box lies wholly outside the view, so that nothing in it is
// drawn. Near misses count as inside: the GPU rounds otherwise than this.
bool outside(const ViewVolume& view, const Box& box);

}  // namespace zvk_render::remaster
