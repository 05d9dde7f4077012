#pragma once
// The studio's one file system: the data folder with the packs' disc
// folders and then the command line's overlay folders laid over it, quietly.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_packs/stack.hpp"

namespace zvk_studio::startup {

// The folders laid over the data folder: the enabled packs' disc folders,
// bottom pack first, then the command line's, in its order.
std::vector<std::filesystem::path> overlay_folders(const zvk_packs::Stack& stack,
                                                   std::span<const std::filesystem::path> mods);

// Each of `overlays` laid in order over the data folder, a later one's file
// replacing an earlier one's; the first that fails ends it. Errors are the
// whole message: "game data at {}: {}" or "mods at {}: {}".
zvk_core::Result<zvk_assets::vfs::Vfs, std::string> open_game_data(const std::filesystem::path& data,
                                                                  std::span<const std::filesystem::path> overlays);

}  // namespace zvk_studio::startup
