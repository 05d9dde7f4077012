#pragma once
// The game data as every command but `pack` sees it: the data folder, the
// packs' disc folders over it, then the --mods folders over those.

#include <filesystem>
#include <span>
#include <string>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game {

// Opens `args.data` and lays `disc_overlays`, then `args.mods`, over it in
// order, printing each layer's count line on standard error. The error is
// the first folder that does not open: "game data at {folder}: {why}", or
// "pack files at ..." / "mods at ...".
zvk_core::Result<zvk_assets::vfs::Vfs, std::string> open_game_data(
    const Args& args, std::span<const std::filesystem::path> disc_overlays);

}  // namespace zvk_game
