#pragma once
// A cutscene the painter plays: loaded with its notes and its length told
// on the log, as the live game starts it.
//
// Main thread: loading uploads the actors through the renderer.

#include <optional>
#include <ostream>
#include <string_view>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/cutscene/cutscene.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_game::fe3d {

// The cutscene, after "  note: {}" for each of its notes and "cutscene
// {name}: {length:.1} s" (its length stretched by its slow motion); none
// after "cutscene {name}: {error}".
std::optional<zvk_game::cutscene::Cutscene> open_cutscene(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                                           const zvk_assets::vfs::Vfs& vfs, std::string_view name,
                                                           const zvk_game::cutscene::Teams& teams,
                                                           const zvk_game::cutscene::Cast& cast, std::ostream& log);

}  // namespace zvk_game::fe3d
