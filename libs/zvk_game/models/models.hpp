#pragma once
// The one loader of scene models: the disc's old model, replaced by the top
// enabled pack's edited ".glb" for that name when there is one (on the disc
// model's skeleton when it names one, else as static scenery). What the
// replacement brings or lacks is told on standard error.
//
// Main thread; keeps no state between calls.

#include <ostream>
#include <string>
#include <string_view>

#include "zvk_assets/model.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_packs/stack.hpp"

namespace zvk_game::models {

// The model or ready-to-show error text, with the process-wide pack stack.
zvk_core::Result<zvk_assets::model::Model, std::string> load(const zvk_assets::vfs::Vfs& vfs,
                                                              const zvk_assets::texture::TextureIndex& textures,
                                                              std::string_view name);

// The same with a given stack, telling `log`.
zvk_core::Result<zvk_assets::model::Model, std::string> load(const zvk_assets::vfs::Vfs& vfs,
                                                              const zvk_assets::texture::TextureIndex& textures,
                                                              std::string_view name, const zvk_packs::Stack& stack,
                                                              std::ostream& log);

}  // namespace zvk_game::models
