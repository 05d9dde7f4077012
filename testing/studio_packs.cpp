/*
 * Opens the shared game data on first use and keeps it for the whole program, and points the
 * environment of each pack library at its own temporary folder.
 */
#include "testing/studio_packs.hpp"

#include <cstdio>
#include <cstdlib>

#include "testing/game_data/game_data.hpp"

namespace zvk_testing {

const zvk_assets::vfs::Vfs& studio_game_data() {
    // Later calls return the same object. A failure to open aborts the whole test program, as a
    // reference leaves no way to return an error.
    static const zvk_assets::vfs::Vfs vfs = [] {
        const auto& folder = game_data::shared_folder();
        if (!folder) {
            std::fprintf(stderr, "game data: %s\n", folder.error().c_str());
            std::abort();
        }
        auto opened = zvk_assets::vfs::Vfs::open(*folder);
        if (!opened) {
            std::fprintf(stderr, "game data: %s\n", opened.error().text().c_str());
            std::abort();
        }
        return std::move(*opened);
    }();
    return vfs;
}

PackLibrary::PackLibrary() {
    env.set("ZVK_PROFILE", std::nullopt);
    env.set("ZVK_LIBRARY", library().string());
}

}  // namespace zvk_testing
