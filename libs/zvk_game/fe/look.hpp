#pragma once
// The look of the front end's backdrop stadium ("sum_fe"): its settings
// read once and watched, given to the 3-D renderer with the environment's
// override, and the light probes baked over the backdrop once per look.
//
// Main thread: the painter keeps the cache and the baked key.

#include <optional>
#include <span>
#include <string>

#include "zvk_game/stadium/looks.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_game::fe {

inline constexpr const char* kBackdropStadium = "sum_fe";

struct LookCache {
    zvk_game::looks::Settings settings;
    zvk_game::looks::Watch watch;
};

// Takes the look file's new settings when it changed, then gives the
// renderer the settings with the environment's override. True when the
// file changed.
bool refresh_look(LookCache& cache, zvk_render::Renderer& renderer);

// Sets the renderer's look flag and, in the remastered look, its settings;
// bakes the probes over the backdrop (its models and the second list's
// picking the box, the third list's joining the bake) unless `baked_key`
// says they are baked for the look already. Without a backdrop nothing is
// baked.
void front_end_look(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, bool remastered,
                    std::optional<LookCache>& cache, std::optional<std::string>& baked_key,
                    const std::optional<std::span<const zvk_render::GpuModel>>& backdrop,
                    std::span<const zvk_render::GpuModel> second, std::span<const zvk_render::GpuModel> third,
                    const std::optional<zvk_render::Lights>& lights);

}  // namespace zvk_game::fe
