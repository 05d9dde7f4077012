#include "zvk_frontend/disc/packages.hpp"

#include <algorithm>

#include "zvk_core/text.hpp"

namespace zvk_frontend::disc {

std::string package_folder(std::string_view folder) {
    std::string out = zvk_core::ascii_lower(folder);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

Packages packages(std::span<const zvk_formats::flow::LoadSet> sets) {
    Packages out;
    for (const auto& set : sets)
        for (const auto& [package, folder] : set.entries) {
            auto& list = out[package];
            std::string f = package_folder(folder);
            if (std::find(list.begin(), list.end(), f) == list.end()) list.push_back(std::move(f));
        }
    return out;
}

std::optional<zvk_formats::flow::LoadSet> load_set(std::span<const zvk_formats::flow::LoadSet> sets,
                                                  std::uint32_t reference) {
    for (const auto& s : sets)
        if (s.slot == reference) return s;
    for (const auto& s : sets)
        if (s.hash == reference) return s;
    return std::nullopt;
}

std::map<std::uint32_t, std::shared_ptr<const zvk_vrell::wipe::WipeData>> wipe_files(
    const zvk_assets::vfs::Vfs& fs, const zvk_assets::frontend::Resources& resources) {
    std::map<std::uint32_t, std::shared_ptr<const zvk_vrell::wipe::WipeData>> out;
    for (const auto& [id, kind] : resources.kinds) {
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
