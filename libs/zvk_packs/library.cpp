/*
 * Picks the library folder from the first environment variable that is set, in a fixed order, so
 * the program's own setting overrides the general ones.
 */
#include "zvk_packs/library.hpp"

#include <cstdlib>

namespace zvk_packs {

std::optional<std::filesystem::path> library_dir() {
    if (const char* own = std::getenv("ZVK_LIBRARY")) return std::filesystem::path(own);
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) return std::filesystem::path(xdg) / "zvk-remastered";
    if (const char* home = std::getenv("HOME"))
        return std::filesystem::path(home) / ".local" / "share" / "zvk-remastered";
    return std::nullopt;
}

}  // namespace zvk_packs
