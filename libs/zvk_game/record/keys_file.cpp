#include "zvk_game/record/keys_file.hpp"

#include <cstdlib>

#include "zvk_vrell/memcard/card.hpp"

namespace zvk_game::record {

std::optional<std::filesystem::path> keys_file() {
    if (const char* dir = std::getenv("ZVK_SAVE_DIR")) return std::filesystem::path(dir) / "KeyConfig data";
    // The save card's own folder.
    const auto card = zvk_vrell::memcard::DirCard::documents(save_title);
    if (!card) return std::nullopt;
    return card->folder() / "KeyConfig data";
}

}  // namespace zvk_game::record
