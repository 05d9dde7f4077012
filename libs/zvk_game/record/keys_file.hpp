#pragma once
// Where the key bindings are kept: "KeyConfig data" in the save card's folder.

#include <filesystem>
#include <optional>

#include "zvk_game/record/save_card.hpp"

namespace zvk_game::record {

// None when there is no save card (`save_card`). The file need not exist.
std::optional<std::filesystem::path> keys_file();

}  // namespace zvk_game::record
