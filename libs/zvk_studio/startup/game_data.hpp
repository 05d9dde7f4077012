#pragma once
// The studio's one file system: the data folder with the packs' disc
// folders and then the command line's overlay folders laid over it, quietly.

#include <filesystem>
#include <span>
#include <string>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"

namespace zvk_studio::startup {

// Each of `overlays` laid in order over the data folder, a later one's file
// replacing an earlier one's; the first that fails ends it. Errors are the
// whole message: "game data at {}: {}" or "mods at {}: {}".
zvk_core::Result<zvk_assets::vfs::Vfs, std::string> open_game_data(const std::filesystem::path& data,
                                                                  std::span<const std::filesystem::path> overlays);

}  // namespace zvk_studio::startup
