#include "zvk_game/record/keys_file.hpp"

#include <cstdlib>

namespace zvk_game::record {
namespace {

// The folder of the save card: the same rule as the card's own.
std::optional<std::filesystem::path> save_folder() {
    if (const char* dir = std::getenv("ZVK_SAVE_DIR")) return std::filesystem::path(dir);
    const char* base = std::getenv("USERPROFILE");
    if (!base) base = std::getenv("HOME");
    if (!base) return std::nullopt;
    return std::filesystem::path(base) / "Documents" / "Ovra Games Saves" / save_title;
}

}  // namespace

std::optional<std::filesystem::path> keys_file() {
    auto folder = save_folder();
    if (!folder) return std::nullopt;
    return *folder / "KeyConfig data";
}

}  // namespace zvk_game::record
