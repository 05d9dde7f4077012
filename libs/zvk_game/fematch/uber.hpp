#pragma once
// A team's special-move cutscene, named by the "uber" line of its
// "teams/{team}/teamdescription.txt".

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zvk_assets/vfs.hpp"

namespace zvk_game::fematch {

// None when the file does not read or has no usable line.
std::optional<std::string> uber_cutscene(const zvk_assets::vfs::Vfs& vfs, std::string_view team);

// The line rule over the file's bytes: the first line that begins with
// "uber" (leading white space skipped, letter case ignored) decides; its
// value after the first "=", trimmed of white space, quotes and white
// space again; none when empty or without "=".
std::optional<std::string> uber_line(std::span<const std::uint8_t> bytes);

}  // namespace zvk_game::fematch
