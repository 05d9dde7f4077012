#pragma once
// The command-line tools: each prints its results on standard output and
// gives the exit status (fatal errors end the process through `fail`).

#include <filesystem>
#include <string>

namespace zvk_launcher::tools {

int check_exe(const std::filesystem::path& file);
int check_game(const std::filesystem::path& folder);
int import(const std::filesystem::path& exe, const std::filesystem::path& folder);
int hashes(const std::filesystem::path& folder, const std::string& id, const std::string& name);
int check_link(const std::string& link);
int check_updates();

}  // namespace zvk_launcher::tools
