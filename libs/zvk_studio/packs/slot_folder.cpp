/*
 * Builds a path directly inside a folder, refusing separators because joining with an absolute
 * name would otherwise replace the folder.
 */
#include "zvk_studio/packs/slot_folder.hpp"

namespace zvk_studio::packs {

std::optional<std::filesystem::path> child_of(const std::filesystem::path& folder, std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos)
        return std::nullopt;
    return folder / std::filesystem::path(name);
}

}  // namespace zvk_studio::packs
