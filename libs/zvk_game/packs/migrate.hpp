#pragma once
// `pack migrate`: a development "remastered" folder copied into two local
// packs, the folder itself left as it was.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "zvk_packs/profile.hpp"

namespace zvk_game::packs {

// One thing copied: `source` under the development folder to `target`
// under the new pack.
struct CopyEntry {
    const char* source;
    const char* target;
};

// Makes both packs, puts them in the profile and writes it (only when one
// was made); reports on standard output. The error is ready to show.
[[nodiscard]] zvk_core::Result<void, std::string> migrate(const std::filesystem::path& from);

// Makes "{packs_folder}/{id}" from the entries that `from` holds and checks
// it; false, with its line, when the folder is there already or nothing is
// to be copied. The error is a file or folder that cannot be copied or
// made.
zvk_core::Result<bool, std::string> migrate_pack(const std::filesystem::path& packs_folder, const std::string& id,
                                                 const std::string& name, const std::string& description,
                                                 const std::filesystem::path& from,
                                                 std::span<const CopyEntry> entries);

// Copies a file, or a folder with everything in it, links followed; returns
// the bytes copied. A folder already on the way down (by its canonical
// path) and `keep_out` with everything inside it, the folder being filled,
// are never entered as sources, so a link loop or a target inside the
// source ends. Entries that cannot be read are skipped; the error is the
// first folder or file that cannot be made or copied, "{path}: {why}".
zvk_core::Result<std::uint64_t, std::string> copy_tree(const std::filesystem::path& from,
                                                       const std::filesystem::path& to,
                                                       const std::filesystem::path& keep_out);

// Drops every entry of the stadium test pack, which migrate then adds again
// at the bottom.
void migrate_clean_up(std::vector<zvk_packs::Entry>& entries);

}  // namespace zvk_game::packs
