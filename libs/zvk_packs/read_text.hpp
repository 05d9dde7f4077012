#pragma once
// Reading the pack library's small text files whole (internal).

#include <filesystem>
#include <optional>
#include <string>

#include "zvk_packs/error.hpp"

namespace zvk_packs::detail {

// The file's UTF-8 text, or nothing when there is no file. Errors are
// "{path}: {reason}".
Result<std::optional<std::string>> read_text_if_there(const std::filesystem::path& path);

// As above, a missing file being an error too.
Result<std::string> read_text(const std::filesystem::path& path);

}  // namespace zvk_packs::detail
