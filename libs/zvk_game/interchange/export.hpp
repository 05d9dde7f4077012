#pragma once
// The `export` command: game models as binary glTF files to edit, each at
// its pack slot's path under the output folder.

#include "zvk_assets/vfs.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game::interchange {

// Ends the process through `fail` on a model that does not load or a file
// that cannot be written; files of earlier models stay.
void export_models(const Args& args, const zvk_assets::vfs::Vfs& vfs);

}  // namespace zvk_game::interchange
