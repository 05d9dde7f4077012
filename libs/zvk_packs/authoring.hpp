#pragma once
// Small changes the studio makes to a pack folder: giving a game texture a
// replacement PNG and taking it away again, which keeps the pack's texture
// list "textures/textures.txt" in step, and placing files in the pack's
// slot folders. Nothing here reads the manifest or prints anything;
// failures are ready-to-show "{path}: {reason}" texts.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_packs/error.hpp"

namespace zvk_packs::authoring {

// One line of a texture list that replaces textures.
struct ListEntry {
    std::size_t line = 0;  // counted from 0
    std::string png;  // relative to the list's folder, as written
    std::vector<std::string> names;  // normalised as the game's file system does

    bool operator==(const ListEntry&) const = default;
};

// The entries of a texture list's text, in line order.
std::vector<ListEntry> entries(std::string_view text);

// "textures/textures.txt" in the pack folder.
std::filesystem::path texture_list(const std::filesystem::path& pack_dir);

// Where the pack keeps a texture's replacement: stadium\Grass.fsh gives
// "textures/stadium/Grass.png". ".." parts of the name are dropped, so the
// place is always inside the pack's "textures" folder.
std::filesystem::path texture_png(const std::filesystem::path& pack_dir, std::string_view texture);

// Lists `png`, which must lie in the pack's "textures" folder, as the
// texture's replacement, in place of any line that named it before.
Result<void> add_texture(const std::filesystem::path& pack_dir, std::string_view texture,
                         const std::filesystem::path& png);

// Takes the texture out of the list. The result is the PNG that no line
// names any more, for the caller to delete; never one outside the pack's
// "textures" folder. A missing or unreadable list is nothing to do.
Result<std::optional<std::filesystem::path>> remove_texture(const std::filesystem::path& pack_dir,
                                                            std::string_view texture);

// Copies `source` to `relative` ("/" between parts) in the pack, making its
// folders and replacing a file there; the result is the copy's path. The
// copy is made under the name with ".part" added and renamed into place, so
// a failed copy leaves the old file as it was. A relative path that would
// leave the pack is refused.
Result<std::filesystem::path> add_file(const std::filesystem::path& pack_dir, std::string_view relative,
                                       const std::filesystem::path& source);

}  // namespace zvk_packs::authoring
