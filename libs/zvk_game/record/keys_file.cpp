/*
 * Takes the folder from the save card, so bindings follow wherever saves go.
 */
#include "zvk_game/record/keys_file.hpp"

namespace zvk_game::record {

std::optional<std::filesystem::path> keys_file() {
    const auto card = save_card();
    if (!card) return std::nullopt;
    return card->card().folder() / "KeyConfig data";
}

}  // namespace zvk_game::record
