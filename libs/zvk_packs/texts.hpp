#pragma once
// Small text rules shared by the pack library's files (internal).

#include <filesystem>
#include <string>
#include <string_view>

#include "zvk_packs/error.hpp"

namespace zvk_packs::detail {

// A path as messages show it: its bytes as UTF-8, invalid ones replaced.
std::string shown(const std::filesystem::path& path);

// "{path}: {reason}".
Error path_error(const std::filesystem::path& path, const std::string& reason);

// True when the text is empty or only Unicode white space.
bool is_blank(std::string_view text);

// Equal when ASCII letters are compared without case; other bytes exactly.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b);

// The file name's extension without its dot equals `ext` in any ASCII case.
bool has_extension(const std::filesystem::path& path, std::string_view ext);

}  // namespace zvk_packs::detail
