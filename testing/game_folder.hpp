#pragma once
// A small copy of the old game's folder for the launcher's checks: every
// required top-level entry, speech in two languages, music, a "Locale"
// file, a file of more than 1 MiB and an empty one. The contents are
// made-up bytes; the checks only hash them.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zvk_testing::game_folder {

// Relative paths ("/" separators, letter cases as written) and contents.
std::vector<std::pair<std::string, std::string>> files();

// Writes `files()` under `root`, the paths in lower case when asked.
void write(const std::filesystem::path& root, bool lower_case = false);

}  // namespace zvk_testing::game_folder
