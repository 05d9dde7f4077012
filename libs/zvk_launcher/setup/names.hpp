#pragma once
// Old-game file names: the one normalisation they are compared after,
// the speech language a name belongs to, and finding an entry in any
// letter case.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zvk_launcher::setup {

// Backslashes become slashes, leading slashes go, ASCII letters are
// lower-cased; nothing else changes.
std::string normalize(std::string_view text);

// The language folder directly under "audio/" that a normalised name lies
// in, unless it is one of the game's other audio folders.
std::optional<std::string> speech_language(std::string_view name);

// Two lower-case hexadecimal digits per byte.
std::string hex(std::span<const std::uint8_t> bytes);

// The first entry of `folder`, in listing order, whose name equals `name`
// in any ASCII letter case; nothing when there is none or the folder
// cannot be listed.
std::optional<std::filesystem::path> find_entry(const std::filesystem::path& folder, std::string_view name);

// A path as text, invalid UTF-8 replaced.
std::string lossy(const std::filesystem::path& path);

}  // namespace zvk_launcher::setup
