#pragma once
// A resource pack's own scenery for a stadium: the ".glb" models of its
// stadium folder ("stadium" replacing the old stadium, the others drawn
// beside it) and the folder's stadium configuration.
//
// Main thread; messages go to `log`, one line each.

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_packs/stadium_config.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_game::scenery {

struct Scenery {
    std::vector<zvk_render::GpuModel> stadium;
    std::vector<zvk_render::GpuModel> extras;
    zvk_packs::StadiumConfig config;
};

// None when no model of the folder loaded and uploaded.
std::optional<Scenery> load(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                            const zvk_assets::vfs::Vfs& vfs, const std::filesystem::path& folder, std::ostream& log);

// The sky models of the list scaled about the world origin.
void grow_sky(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, std::span<zvk_render::GpuModel> models,
              float scale);

}  // namespace zvk_game::scenery
