#pragma once
// Finding files in packs made on systems whose file names ignore letter
// case, and listing a folder's files in a stable order. Neither fails:
// what cannot be found or listed gives nothing.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace zvk_packs {

// The regular file that `name` ("/" separators) denotes under `folder`,
// each piece matched in any ASCII letter case when the exact case is not
// there (then the first such entry the listing gives wins). A ".." piece
// finds nothing, so a name cannot climb out of `folder`; folders are never
// found.
std::optional<std::filesystem::path> find_any_case(const std::filesystem::path& folder, std::string_view name);

// The regular files (links followed) directly in `folder`, sorted by name
// byte by byte; empty when the folder cannot be listed.
std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder);

}  // namespace zvk_packs
