// Saving: the crops first, then one layout file per changed layer, each
// through the layout store, which picks the file and writes it whole.

#include <fmt/format.h>

#include <set>

#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::screens {

namespace layouts = zvk_frontend::layouts;

std::string Session::save() {
    Snapshot t = tidied();
    std::vector<std::string> written;

    // A crop of at most two corners that nothing uses is a leftover of the crop tool.
    std::vector<std::string> unused;
    for (const auto& [name, crop] : crops)
        if (crop.points.size() <= 2 && crop_users(name) == 0) unused.push_back(name);
    for (const std::string& name : unused) crops.erase(name);

    if (!same(crops, layouts.crops)) {
        auto path = layouts.save_crops(crops);
        if (!path) return fmt::format("{}: {}", place(), path.error().text());
        written.push_back(path->string());
    }

    std::set<std::uint32_t> hashes;
    for (const auto& [hash, layer] : t) hashes.insert(hash);
    for (const auto& [hash, layer] : saved) hashes.insert(hash);
    for (const std::uint32_t h : hashes) {
        const auto now = t.find(h);
        const auto before = saved.find(h);
        layouts::LayerLayout layout;
        if (now != t.end()) {
            if (before != saved.end() && same(now->second, before->second)) continue;
            layout = now->second;
        } else {
            layout.layer = before->second.layer;
            layout.hash = h;
        }
        auto path = layouts.save(layout);
        if (!path) return fmt::format("{}: {}", place(), path.error().text());
        if (*path) written.push_back((*path)->string());
    }
    saved = std::move(t);
    if (written.empty()) return "Nothing to save";
    std::string joined;
    for (const std::string& w : written) joined += (joined.empty() ? "" : ", ") + w;
    return "Saved " + joined;
}

}  // namespace zvk_studio::screens
