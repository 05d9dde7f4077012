#pragma once
// The files of the old game's folder that the remaster reads, and their
// SHA-256 digests.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "zvk_launcher/error.hpp"
#include "zvk_launcher/setup/progress.hpp"

namespace zvk_launcher::setup {

// The top-level entries that the walk collects from, in this order.
inline constexpr const char* kWalkedEntries[] = {"Audio", "frontend", "language", "match", "movies", "root",
                                                  "stadium", "teams", "Locale", "datastr.ccd", "language.ccd"};

struct GameFile {
    std::string name;             // normalised, relative to the folder
    std::filesystem::path path;   // the folder joined with the name as found on disk
};

// Every regular file below the walked entries (found in any letter case),
// sorted by name, then path. Links are followed, but no folder is walked
// twice: a link loop ends, and a folder reached by two ways is walked at
// the first (the top-level entries count before any link inside them).
// Pipes, devices and sockets are left out, so hashing never blocks on one.
std::vector<GameFile> game_files(const std::filesystem::path& folder);

// The size of a file; 0 when it cannot be read.
std::uint64_t size_or_zero(const std::filesystem::path& path);

struct FileDigest {
    std::string name;
    std::string digest;  // 64 lower-case hexadecimal digits
};

// `game_files`, each file hashed in 1 MiB chunks. The total is stored
// before hashing starts; after each chunk its size is added to `done` and
// a set `stop` ends the work with "stopped". Errors: "{path}: {reason}".
Result<std::vector<FileDigest>> hash_tree(const std::filesystem::path& folder, Progress& progress);

}  // namespace zvk_launcher::setup
