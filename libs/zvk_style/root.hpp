#pragma once
// The resources root: the folder that holds the theme's fonts list
// "remastered/fonts.txt", found from the working folder up, then from the
// program's own folder up.

#include <filesystem>
#include <optional>

namespace zvk_style {

std::filesystem::path find_root();

// The same search from the given folders: `working` empty when it could not
// be read, `exe_dir` none when the program's path could not be had.
std::filesystem::path find_root(const std::filesystem::path& working, const std::optional<std::filesystem::path>& exe_dir);

}  // namespace zvk_style
