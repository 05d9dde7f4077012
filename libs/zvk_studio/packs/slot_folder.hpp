#pragma once
// Where the stadiums and movies tabs may write and remove: directly inside
// the pack's "stadiums" or "movies" folder, under a name from the game
// data that must not climb out of it.

#include <filesystem>
#include <optional>
#include <string_view>

namespace zvk_studio::packs {

// `folder` joined with `name` when `name` is one plain part: not empty,
// not "." or "..", without "/" or "\"; none otherwise.
std::optional<std::filesystem::path> child_of(const std::filesystem::path& folder, std::string_view name);

}  // namespace zvk_studio::packs
