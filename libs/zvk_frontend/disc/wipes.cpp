/*
 * Builds a map from resource id to parsed wipe, reading each candidate through the virtual file
 * system.
 */
#include "zvk_frontend/disc/wipes.hpp"

namespace zvk_frontend::disc {

std::map<std::uint32_t, std::shared_ptr<const zvk_vrell::wipe::WipeData>> wipe_files(
    const zvk_assets::vfs::Vfs& fs, const zvk_assets::frontend::Resources& resources) {
    std::map<std::uint32_t, std::shared_ptr<const zvk_vrell::wipe::WipeData>> out;
    for (const auto& [id, kind] : resources.kinds) {
        // The kind says no more than that this is a plain file; whether it is a wipe is settled by
        // create() below.
        if (kind != zvk_assets::frontend::kPlainFile) continue;
        const auto path = resources.path(id, 0);
        if (!path) continue;
        auto bytes = fs.read(*path);
        if (!bytes) continue;
        auto wipe = zvk_vrell::wipe::WipeData::create(*bytes);
        if (!wipe) continue;
        out[id] = std::make_shared<const zvk_vrell::wipe::WipeData>(std::move(*wipe));
    }
    return out;
}

}  // namespace zvk_frontend::disc
