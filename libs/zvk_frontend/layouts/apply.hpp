#pragma once
// Handing layer layouts to a running front end: the host's four pack maps
// are filled anew and the shown layers given their added pictures.

#include <filesystem>
#include <span>

#include "zvk_frontend/crops/file.hpp"
#include "zvk_frontend/disc/disc.hpp"
#include "zvk_frontend/layouts/records.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_frontend::layouts {

// Later layouts win where two set the same entry. A crop the map lacks or a
// pack picture that is no file is left out: the object keeps its own.
void apply_layers(std::span<const LayerLayout> layers, const std::filesystem::path& images,
                  const crops::CropMap& crop_map, zvk_vrell::frontend::FrontEnd& host, disc::Disc& disc);

}  // namespace zvk_frontend::layouts
