/*
 * Normalises package folders, groups them by package, finds load sets by reference and splits
 * preloading into chunks. The functions keep no state.
 */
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
            // The package name is used as written, so names that differ only in case get separate
            // lists.
            auto& list = out[package];
            std::string f = package_folder(folder);
            if (std::find(list.begin(), list.end(), f) == list.end()) list.push_back(std::move(f));
        }
    return out;
}

// The result points into the caller's sets and is valid only as long as they are.
const zvk_formats::flow::LoadSet* load_set(std::span<const zvk_formats::flow::LoadSet> sets, std::uint32_t reference) {
    for (const auto& set : sets)
        if (set.slot == reference) return &set;
    // A separate pass, so a slot match late in the list still beats an earlier hash match.
    for (const auto& set : sets)
        if (set.hash == reference) return &set;
    return nullptr;
}

std::vector<std::size_t> preload_chunks(std::size_t count, std::size_t parallelism) {
    std::vector<std::size_t> out;
    // Needed before the clamp, whose upper bound of 0 would lie below its lower bound of 1.
    if (count == 0) return out;
    const std::size_t threads = std::clamp<std::size_t>(parallelism, 1, count);
    const std::size_t chunk = (count + threads - 1) / threads;
    for (std::size_t done = 0; done < count; done += chunk) out.push_back(std::min(chunk, count - done));
    return out;
}

}  // namespace zvk_frontend::disc
