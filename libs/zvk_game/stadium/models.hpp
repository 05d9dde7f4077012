#pragma once
// A stadium's model files and hoops uploaded with their material treatment:
// unlit, sky marked, water kept in the original look, render stages
// animated. Failures are told on `log`, one line each, and left out.
//
// Main thread.

#include <array>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_assets/model.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_game::stadium {

// The old-format models of the paths, in path order.
std::vector<zvk_render::GpuModel> models(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                         const zvk_assets::vfs::Vfs& vfs,
                                         const zvk_assets::texture::TextureIndex& textures,
                                         std::span<const std::string> paths, std::ostream& log);

// One load of the hoop model (a pack's replacement when there is one), one
// upload per placement.
std::vector<zvk_render::GpuModel> hoops(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                        const zvk_assets::vfs::Vfs& vfs,
                                        const zvk_assets::texture::TextureIndex& textures, std::string_view path,
                                        std::span<const std::array<float, 16>> placements, std::ostream& log);

// Each material whose texture has a render stage gets its animation.
void animate_materials(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const zvk_assets::vfs::Vfs& vfs,
                       const zvk_assets::texture::TextureIndex& textures, const zvk_assets::model::Model& model,
                       zvk_render::GpuModel& uploaded);

// The renderer's clock and every listed model's material animation at `seconds`.
void animate(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
             std::span<const std::span<zvk_render::GpuModel>> lists, double seconds);

}  // namespace zvk_game::stadium
