/*
 * Holds stateless helpers for dressing a stadium. They find files across a group's folders, sort
 * textures and models into special cases, apply the environment's settings and work out the box
 * for the light probes. The box depends on the sky test, since a sky model's bounds would swamp
 * those of the ground.
 */
#include "zvk_game/stadium/look.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_render/material.hpp"

namespace zvk_game::stadium {
std::optional<std::string> group_file(const zvk_assets::vfs::Vfs& vfs, std::span<const std::string> folders,
                                      std::string_view file) {
    for (const std::string& folder : folders) {
        std::string path = fmt::format("{}/{}", folder, file);
        if (vfs.exists(path)) return path;
    }
    return std::nullopt;
}

bool is_reflection(std::string_view texture) {
    const std::string name = zvk_core::ascii_lower(texture);
    // The suffix counts only at the end, the words below anywhere: "castle_watergate" matches,
    // "ref_pool" does not.
    if (name.ends_with("_ref")) return true;
    for (const char* word : {"reflection", "water", "lake", "pond", "moat"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

bool is_sky(const zvk_render::GpuModel& model) {
    // all_of is true for an empty range, so without the first test a model with no materials would
    // pass as sky.
    return !model.materials.empty() && std::all_of(model.materials.begin(), model.materials.end(), [](const auto& m) {
        return (m.uniform.flags[3] & zvk_render::sky_bit) != 0;
    });
}

void apply_env(zvk_render::remaster::Settings& settings, std::ostream& log) {
    const char* value = std::getenv("ZVK_REMASTER");
    if (value == nullptr) return;
    const std::string text = zvk_core::utf8_lossy(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(value), std::strlen(value)));
    if (auto applied = settings.apply(text); !applied) log << "ZVK_REMASTER: " << applied.error() << '\n';
}

std::optional<Box> probe_box(std::span<const zvk_render::GpuModel* const> models) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    float min_x = inf, min_z = inf, max_x = -inf, max_z = -inf;
    bool any = false;
    for (const zvk_render::GpuModel* model : models) {
        if (model == nullptr || !model->bounds || is_sky(*model)) continue;
        any = true;
        for (const auto& corner : {model->bounds->first, model->bounds->second}) {
            // A vertex at infinity in a pack model would make the corners NaN.
            if (std::isfinite(corner[0])) min_x = std::min(min_x, corner[0]), max_x = std::max(max_x, corner[0]);
            if (std::isfinite(corner[2])) min_z = std::min(min_z, corner[2]), max_z = std::max(max_z, corner[2]);
        }
    }
    if (!any) return std::nullopt;
    // An axis without a finite corner still has its minimum at infinity and its maximum at minus
    // infinity; it collapses to 0.
    if (!(min_x <= max_x)) min_x = max_x = 0;
    if (!(min_z <= max_z)) min_z = max_z = 0;
    // Halved before adding, so that two huge corners of the same sign do not overflow.
    const float cx = min_x / 2 + max_x / 2, cz = min_z / 2 + max_z / 2;
    const float wx = max_x - min_x, wz = max_z - min_z;
    if (!std::isfinite(wx) || !std::isfinite(wz)) return std::nullopt;
    // A quarter of the width to each side of the centre: x from -100 to 300 has centre 100 and
    // width 400, giving 0 to 200.
    return Box{{cx - wx / 4, 1, cz - wz / 4}, {cx + wx / 4, 60, cz + wz / 4}};
}

}  // namespace zvk_game::stadium
