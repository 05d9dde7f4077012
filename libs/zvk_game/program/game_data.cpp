/*
 * Builds the layered file view that commands run on: a base folder first, then overlay folders
 * added one by one. The first folder that fails ends the build, and the half-built view is
 * dropped.
 */
#include "zvk_game/program/game_data.hpp"

#include <cstdio>
#include <string_view>

#include <fmt/format.h>

namespace zvk_game {

namespace {

using zvk_assets::vfs::Vfs;

// Changes `vfs` in place; `what` only names the kind of folder in the error. The count goes to
// standard error, which keeps it out of output such as the names `list` prints.
zvk_core::Result<void, std::string> lay_over(Vfs& vfs, const std::filesystem::path& folder, std::string_view what) {
    auto changed = vfs.add_overlay(folder);
    if (!changed) return tl::make_unexpected(fmt::format("{} at {}: {}", what, folder.string(), changed.error().text()));
    fmt::print(stderr, "{}: {} files over the game data\n", folder.string(), *changed);
    return {};
}

}  // namespace

zvk_core::Result<Vfs, std::string> open_game_data(const Args& args,
                                                  std::span<const std::filesystem::path> disc_overlays) {
    auto opened = Vfs::open(args.data);
    if (!opened) return tl::make_unexpected(fmt::format("game data at {}: {}", args.data.string(), opened.error().text()));
    Vfs vfs = std::move(*opened);
    // Later layers win: the top pack over lower ones, --mods over every pack.
    for (const std::filesystem::path& folder : disc_overlays)
        if (auto laid = lay_over(vfs, folder, "pack files"); !laid) return tl::make_unexpected(std::move(laid.error()));
    for (const std::filesystem::path& folder : args.mods)
        if (auto laid = lay_over(vfs, folder, "mods"); !laid) return tl::make_unexpected(std::move(laid.error()));
    return vfs;
}

}  // namespace zvk_game
