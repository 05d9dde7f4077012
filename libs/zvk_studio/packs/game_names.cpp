/*
 * Filters the game data's path list into the names the content tabs offer. Matching is done on
 * lower-cased copies, while the results keep the data's spelling. Textures, models and movies are
 * sorted and made unique ignoring case; stadiums are compared byte by byte, so two folders that
 * differ in case both stay. Movies and stadiums are cut down to a bare name that must pass
 * plain_name, while textures and models keep their whole path.
 */
#include "zvk_studio/packs/game_names.hpp"

#include <algorithm>
#include <string_view>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/text.hpp"

namespace zvk_studio::packs {
namespace {

bool ends_with(std::string_view text, std::string_view end) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // its ending.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The pack makes a path of each such name, so it must be one plain part.
bool plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

// Stable sort by the lower-cased forms, then names equal but for case once.
std::vector<std::string> sorted_ignoring_case(std::vector<std::string> names) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // std::move is just a cast here: the name is moved from when the pair is built, after
    // ascii_lower has returned, so the argument order does no harm.
    for (auto& name : names) keyed.emplace_back(zvk_core::ascii_lower(name), std::move(name));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    // Points at the key of the last name kept. The keys are not moved from and keyed no longer
    // grows, so it stays valid; equal keys are neighbours after the sort.
    const std::string* last = nullptr;
    for (auto& [key, name] : keyed) {
        if (last && *last == key) continue;
        last = &key;
        out.push_back(std::move(name));
    }
    return out;
}

// Keeps empty parts: "stadium//gfx/stadium.fpm" gives four, the second one empty, which plain_name
// then turns down.
std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        parts.emplace_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

}  // namespace

std::vector<std::string> game_textures(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& path : paths) {
        const std::string key = zvk_core::ascii_lower(path);
        if (key.size() > 3 && ends_with(key, ".fsh")) names.push_back(path);
    }
    return sorted_ignoring_case(std::move(names));
}

std::vector<std::string> game_movies(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& path : paths) {
        if (!ends_with(zvk_core::ascii_lower(path), ".tgq")) continue;
        std::string_view name = path;
        // The folder goes first, then the extension from the last dot: "movies/Intro.TGQ" becomes
        // "Intro", and "movies/.tgq" becomes an empty name that plain_name drops.
        if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
        if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
        if (plain_name(name)) names.emplace_back(name);
    }
    return sorted_ignoring_case(std::move(names));
}

std::vector<std::string> game_stadiums(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& path : paths) {
        const auto parts = split(path);
        // Exactly four parts tie the match to the top of the data: "x/stadium/c/gfx/stadium.fpm"
        // has five and is passed over.
        if (parts.size() != 4 || zvk_core::ascii_lower(parts[0]) != "stadium" || zvk_core::ascii_lower(parts[2]) != "gfx" ||
            zvk_core::ascii_lower(parts[3]) != "stadium.fpm")
            continue;
        if (plain_name(parts[1])) names.push_back(parts[1]);
    }
    // std::unique drops equal neighbours, so the sort has to come first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

namespace models {

std::vector<std::string> game_models(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& path : paths)
        if (ends_with(zvk_core::ascii_lower(path), ".fpm")) names.push_back(path);
    return sorted_ignoring_case(std::move(names));
}

std::vector<std::string> game_models(const zvk_assets::vfs::Vfs& vfs) { return game_models(vfs.paths()); }

}  // namespace models

}  // namespace zvk_studio::packs
