#pragma once
// The game data as every command but `pack` sees it: the data folder, the
// packs' disc folders over it, then the --mods folders over those.

#include <filesystem>
#include <span>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game {

// Opens `args.data` and lays `disc_overlays`, then `args.mods`, over it in
// order, printing each layer's count line on standard error. A folder that
// does not open ends the process through `fail`.
zvk_assets::vfs::Vfs open_game_data(const Args& args, std::span<const std::filesystem::path> disc_overlays);

}  // namespace zvk_game
