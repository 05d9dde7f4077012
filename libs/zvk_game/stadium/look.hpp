#pragma once
// The small rules of dressing a stadium: where a group's file lies, which
// textures stay in the original look, the environment's look override and
// the box the light probes fill.

#include <array>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/remaster/settings.hpp"

namespace zvk_game::stadium {

// The first "{folder}/{file}" that exists, in folder order.
std::optional<std::string> group_file(const zvk_assets::vfs::Vfs& vfs, std::span<const std::string> folders,
                                      std::string_view file);

// Water and mirror textures, which keep the original look.
bool is_reflection(std::string_view texture);

// Whether every material of the model carries the sky mark.
bool is_sky(const zvk_render::GpuModel& model);

// "ZVK_REMASTER", when set, applied to the remastered look settings; a
// failure is told on `log`.
void apply_env(zvk_render::remaster::Settings& settings, std::ostream& log);

using Box = std::pair<std::array<float, 3>, std::array<float, 3>>;

// The middle half of the ground under the models that have bounds and are
// not sky, from height 1 to 60; bounds that are not finite are skipped.
std::optional<Box> probe_box(std::span<const zvk_render::GpuModel* const> models);

}  // namespace zvk_game::stadium
