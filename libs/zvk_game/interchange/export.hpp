#pragma once
// The `export` command: game models as binary glTF files to edit, each at
// its pack slot's path under the output folder.

#include <filesystem>
#include <string>
#include <string_view>

#include "zvk_assets/glb_export.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game::interchange {

struct Exported {
    std::filesystem::path path;
    zvk_assets::gltf_out::ExportReport report;
};

// One model as a .glb at its pack slot's path under `out`, its folders
// made. The error names the model that does not load or whose name cannot
// be written under `out`, or the folder or file that cannot be written.
zvk_core::Result<Exported, std::string> export_model(const zvk_assets::vfs::Vfs& vfs,
                                                     const zvk_assets::texture::TextureIndex& textures,
                                                     std::string_view name, const std::filesystem::path& out);

// Ends the process through `fail` on the first model that does not export;
// files of earlier models stay.
void export_models(const Args& args, const zvk_assets::vfs::Vfs& vfs);

}  // namespace zvk_game::interchange
