#pragma once
// Crash-safe replacement of the pack library's own small files (internal).

#include <filesystem>
#include <string_view>

#include "zvk_core/files.hpp"

namespace zvk_packs::detail {

// Writes `text` to the path with ".part" added to its name, then renames
// that over `path`: a crash or a full disk leaves the old file whole.
zvk_core::Result<void, zvk_core::IoError> replace_file(const std::filesystem::path& path, std::string_view text);

}  // namespace zvk_packs::detail
