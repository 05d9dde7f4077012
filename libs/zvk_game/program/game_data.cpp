#include "zvk_game/program/game_data.hpp"

#include <cstdio>
#include <string_view>

#include <fmt/format.h>

#include "zvk_game/program/fail.hpp"

namespace zvk_game {

namespace {

using zvk_assets::vfs::Vfs;

void lay_over(Vfs& vfs, const std::filesystem::path& folder, std::string_view what) {
    auto changed = vfs.add_overlay(folder);
    if (!changed) fail(fmt::format("{} at {}: {}", what, folder.string(), changed.error().text()));
    fmt::print(stderr, "{}: {} files over the game data\n", folder.string(), *changed);
}

}  // namespace

Vfs open_game_data(const Args& args, std::span<const std::filesystem::path> disc_overlays) {
    auto opened = Vfs::open(args.data);
    if (!opened) fail(fmt::format("game data at {}: {}", args.data.string(), opened.error().text()));
    Vfs vfs = std::move(*opened);
    // Later layers win: the top pack over lower ones, --mods over every pack.
    for (const std::filesystem::path& folder : disc_overlays) lay_over(vfs, folder, "pack files");
    for (const std::filesystem::path& folder : args.mods) lay_over(vfs, folder, "mods");
    return vfs;
}

}  // namespace zvk_game
