// Which packages are loaded, what that decides, and the preloading of the
// replacements of newly loaded folders.
#include <algorithm>
#include <exception>
#include <thread>

#include "zvk_core/text.hpp"
#include "zvk_frontend/disc/disc.hpp"
#include "zvk_frontend/disc/packages.hpp"

namespace zvk_frontend::disc {

namespace {

// The stadium group's answer while no load sets are known.
constexpr const char* kStadiumDefaults[] = {"stadium/common/gfx", "stadium/hoopnorm/gfx", "stadium/sum_fe/game",
                                            "stadium/sum_fe/gfx"};
constexpr std::string_view kHoopDefault = "stadium/hoopnorm/gfx";
constexpr std::string_view kStadiumMain = "stadium/sum_fe/gfx";

using Decoded = std::vector<std::pair<std::string, std::optional<Shown>>>;

}  // namespace

// Rebuilds the loaded state from the built screens, resolving each reference through load_set.
// With no load sets both collections stay empty, and packages_known being false makes the queries
// below treat packages as loaded.
void Disc::set_loaded(const zvk_vrell::screens::Manager& manager,
                      std::span<const zvk_formats::flow::LoadSet> load_sets) {
    packages_known = !load_sets.empty();
    loaded.clear();
    stadium_folders.clear();
    if (packages_known) {
        for (const auto& screen : manager.built) {
            if (!screen) continue;
            for (const std::uint32_t reference : screen->load_sets) {
                const auto* set = load_set(load_sets, reference);
                if (!set) continue;
                for (const auto& [package, folder] : set->entries) {
                    std::string f = package_folder(folder);
                    // The copy into stadium_folders must come before the move on the next line,
                    // which empties f.
                    if (zvk_core::eq_ignore_ascii_case(package, "stadium")) stadium_folders.push_back(f);
                    loaded.insert(std::move(f));
                }
            }
        }
        // std::unique removes only adjacent equals, so the sort has to come first.
        std::sort(stadium_folders.begin(), stadium_folders.end());
        stadium_folders.erase(std::unique(stadium_folders.begin(), stadium_folders.end()), stadium_folders.end());
    }
    // Runs last because preload filters the replacements by the folders just collected.
    if (remastered) preload();
}

// Decodes replacements on worker threads and stores them from the calling thread. Names already in
// textures are skipped, so a repeated call with the same folders decodes nothing again.
void Disc::preload() {
    std::vector<std::string> names;
    for (const auto& [name, png] : remastered->textures()) {
        const auto slash = name.rfind('/');
        if (slash == std::string::npos || textures.contains(name)) continue;
        // "frontend/menu/m0.fsh" is looked up as "frontend/menu". The match is exact, so a loaded
        // parent folder does not bring in its subfolders.
        if (loaded.contains(std::string_view(name).substr(0, slash))) names.push_back(name);
    }
    if (names.empty()) return;

    const std::vector<std::size_t> chunks = preload_chunks(names.size(), parallelism);
    // One slot per chunk, sized before the workers start: each writes only its own element, and no
    // growth can move it.
    std::vector<Decoded> results(chunks.size());
    {
        // The inner scope joins the workers on exit, before results is read; names and results
        // outlive them.
        std::vector<std::jthread> workers;
        std::size_t start = 0;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const std::span<const std::string> chunk(names.data() + start, chunks[i]);
            // Advanced before the thread is tried, so a failed start does not shift the later
            // chunks.
            start += chunks[i];
            try {
                workers.emplace_back([this, chunk, &out = results[i]] {
                    try {
                        // Filled locally and moved out at the end, so a throw midway leaves the
                        // slot empty rather than half filled.
                        Decoded mine;
                        for (const std::string& name : chunk)
                            mine.emplace_back(name, load_texture(*vfs, &*remastered, name));
                        out = std::move(mine);
                    } catch (const std::exception&) {
                        // Its names are decoded on their first lookup.
                    }
                });
            } catch (const std::system_error&) {
                // No thread: these names wait for their first lookup.
            }
        }
    }  // joined here
    for (Decoded& chunk : results)
        for (auto& [name, shown] : chunk) textures.emplace(std::move(name), std::move(shown));
}

// Leaves packages_known and stadium_folders as they were and starts no preloading.
void Disc::set_loaded_folders(std::set<std::string, std::less<>> folders) { loaded = std::move(folders); }

// The comparison is exact, so the folder must already be in package_folder form.
bool Disc::package_loaded(std::string_view folder) const {
    return !packages_known || loaded.contains(folder);
}

bool Disc::stadium_loaded() const { return !packages_known || loaded.contains(kStadiumMain); }

std::vector<std::string> Disc::stadium_group() const {
    if (packages_known) return stadium_folders;
    return {std::begin(kStadiumDefaults), std::end(kStadiumDefaults)};
}

std::string Disc::hoop_model() const {
    std::string_view folder = kHoopDefault;
    // `loaded` is in byte order: the first match is the smallest.
    for (const std::string& f : loaded) {
        // With hoopnorm and hoopwide both loaded, hoopnorm wins. A bare "stadium/hoop" lacks the
        // ending and is passed over.
        if (f.size() >= 12 && f.starts_with("stadium/hoop") && f.ends_with("/gfx")) {
            folder = f;
            break;
        }
    }
    return std::string(folder) + "/singlehoop.fpm";
}

}  // namespace zvk_frontend::disc
