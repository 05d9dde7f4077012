#pragma once
// Where the key bindings are kept: "KeyConfig data" in the save folder.

#include <filesystem>
#include <optional>
#include <string_view>

namespace zvk_game::record {

// Names the card file and the old game's save folder in the documents.
inline constexpr std::string_view save_title = "Tobble Bramwick - Skyhoop WC";

// The save folder is ZVK_SAVE_DIR when set, else
// {USERPROFILE, else HOME}/Documents/Ovra Games Saves/{save title}; none
// when none of the three is set. The file need not exist.
std::optional<std::filesystem::path> keys_file();

}  // namespace zvk_game::record
