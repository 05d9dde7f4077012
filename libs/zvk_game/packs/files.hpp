#pragma once
// How the pack tools show paths and read the small texts of a pack.

#include <filesystem>
#include <string>

#include "zvk_core/result.hpp"

namespace zvk_game::packs {

// The path's bytes as UTF-8, invalid ones replaced.
std::string shown(const std::filesystem::path& path);

// A regular file of UTF-8 of at most 16 MiB, whole: shaders, scripts, looks
// and scenes are texts a person wrote, and nothing near that size is one.
// The error is the system's or the UTF-8 check's text, without the path.
zvk_core::Result<std::string, std::string> read_text(const std::filesystem::path& path);

}  // namespace zvk_game::packs
