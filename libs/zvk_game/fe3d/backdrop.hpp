#pragma once
// The front end's backdrop stadium: the sky of "sum_fe" with either a
// pack's scenery for it or the old stadium model, its hoops and its lights.
// Loaded once by the painter, the first time a screen or a cutscene outside
// a match shows it.
//
// Main thread.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_packs/stadium_config.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_game::fe3d {

struct Backdrop {
    std::vector<zvk_render::GpuModel> models;  // the sky, then the stadium
    std::vector<zvk_render::GpuModel> hoops;
    std::vector<zvk_render::GpuModel> scenery_extra;  // a pack scenery's further files
    std::optional<zvk_render::Lights> lights;
    std::optional<zvk_packs::StadiumConfig> config;  // with a pack scenery only
};

// The scenery folder the backdrop is drawn with: ZVK_FE_STADIUM when set
// ("disc" asks for the old stadium), else the top pack's for "sum_fe".
std::optional<std::filesystem::path> backdrop_scenery(const zvk_packs::Stack& stack);

// The backdrop with `scenery` (none or "disc": the old stadium), hoops of
// the model `hoop_model`. What fails is told on `log` and left out.
Backdrop load_backdrop(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const zvk_assets::vfs::Vfs& vfs,
                       const std::optional<std::filesystem::path>& scenery, std::string_view hoop_model,
                       std::ostream& log);

}  // namespace zvk_game::fe3d
