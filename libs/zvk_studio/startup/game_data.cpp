/*
 * Settles the order of the folders that go over the game data, then opens the data folder and lays
 * them on it one by one, so that the list's order becomes their precedence.
 */
#include "zvk_studio/startup/game_data.hpp"

#include <fmt/format.h>

namespace zvk_studio::startup {

std::vector<std::filesystem::path> overlay_folders(const zvk_packs::Stack& stack,
                                                   std::span<const std::filesystem::path> mods) {
    std::vector<std::filesystem::path> folders = stack.disc_overlays();
    folders.insert(folders.end(), mods.begin(), mods.end());
    return folders;
}

zvk_core::Result<zvk_assets::vfs::Vfs, std::string> open_game_data(const std::filesystem::path& data,
                                                                  std::span<const std::filesystem::path> overlays) {
    auto vfs = zvk_assets::vfs::Vfs::open(data);
    if (!vfs) return zvk_core::fail(fmt::format("game data at {}: {}", data.string(), vfs.error().text()));
    for (const auto& folder : overlays) {
        // The number of names laid is of no interest to the studio.
        if (auto laid = vfs->add_overlay(folder); !laid)
            return zvk_core::fail(fmt::format("mods at {}: {}", folder.string(), laid.error().text()));
    }
    // Moved out of the Result. After a failed overlay the partly laid file system is discarded
    // instead, so a caller gets either all the overlays or an error.
    return std::move(*vfs);
}

}  // namespace zvk_studio::startup
