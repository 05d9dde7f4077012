#pragma once
// One pack folder: its path and its manifest. Everything but the manifest
// is read from the folder at the moment it is asked for, so a `Pack` sees
// files added or removed since it was opened. Plain data: no locks, and it
// may move between threads.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_packs/error.hpp"
#include "zvk_packs/manifest.hpp"

namespace zvk_packs {

struct Pack {
    std::filesystem::path dir;  // exactly as the caller gave it
    Manifest manifest;

    // Reads and validates "pack.ron"; errors are "{dir}/pack.ron: {reason}".
    static Result<Pack> open(const std::filesystem::path& dir);

    // Refuses a folder that holds anything at "pack.ron"; makes the folder
    // and its parents, then writes the manifest.
    static Result<Pack> create(const std::filesystem::path& dir, Manifest manifest);

    // Validates, then replaces "pack.ron" with the manifest's text. The
    // text goes to "pack.ron.part" first and is renamed over the file, so
    // a failed write leaves the old manifest whole.
    Result<void> save() const;

    // `name` ("/" separators) joined onto `dir` when something is there
    // (links followed); letter case must match.
    std::optional<std::filesystem::path> part(std::string_view name) const;

    // The pack's replacement of a game model, found in any letter case.
    std::optional<std::filesystem::path> model(std::string_view name) const;

    // The game model names the pack replaces: players, props, then models,
    // each sorted. The inverse of `model_slot` for lower-case ".fpm" names.
    std::vector<std::string> model_paths() const;
};

// Where a game model's replacement lives inside a pack:
// "teams/T/m.fpm" -> "players/T/m.glb", "root/balls/b.fpm" -> "props/b.glb",
// anything else -> "models/{stem}.glb".
std::string model_slot(std::string_view name);

// The ".glb" files at any depth under `root` (links followed), as lower-case
// relative names without the extension, sorted. A link back into a folder
// on the way down is not entered again.
std::vector<std::string> glbs_under(const std::filesystem::path& root);

// The ".cli" files (any letter case) directly in `dir`, sorted by name.
std::vector<std::filesystem::path> cli_files(const std::filesystem::path& dir);

}  // namespace zvk_packs
