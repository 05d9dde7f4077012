#pragma once
// The one walk over a pack's folders that the archive, the model lists
// and the slot list share (internal).

#include <filesystem>
#include <functional>
#include <system_error>

namespace zvk_packs::detail {

struct WalkEntry {
    std::filesystem::path path;
    std::filesystem::path relative;  // to the root of the walk
    std::filesystem::file_status status;  // links followed; not_found or none when it cannot be read
};

// Walks the folders under `root`, the most recently found first, links
// followed. `visit` sees every entry of every folder listed and returns
// whether a folder entry is to be walked. A folder already on the way down
// from the root (a link loop) is not walked again; one reached through two
// different paths is walked under both. A folder that cannot be listed
// goes to `unlisted`, which stops the walk by returning false.
void walk(const std::filesystem::path& root, const std::function<bool(const WalkEntry&)>& visit,
          const std::function<bool(const std::filesystem::path&, std::error_code)>& unlisted);

}  // namespace zvk_packs::detail
