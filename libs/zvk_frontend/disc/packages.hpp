#pragma once
// The load sets' folders by package name, one load set by reference, and
// the wipe files that the scripts' resources name.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_assets/frontend.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_formats/loadset.hpp"
#include "zvk_vrell/wipe.hpp"

namespace zvk_frontend::disc {

using Packages = std::map<std::string, std::vector<std::string>>;

// "\" to "/" and ASCII lower case, so one folder written two ways is one.
std::string package_folder(std::string_view folder);

// Each package's folders in load-set order, each folder once.
Packages packages(std::span<const zvk_formats::flow::LoadSet> sets);

// The first load set numbered `reference`, else the first whose hash it is.
std::optional<zvk_formats::flow::LoadSet> load_set(std::span<const zvk_formats::flow::LoadSet> sets,
                                                  std::uint32_t reference);

// Every wipe resource's parsed file; ones that are missing or do not parse
// are left out without a word.
std::map<std::uint32_t, std::shared_ptr<const zvk_vrell::wipe::WipeData>> wipe_files(
    const zvk_assets::vfs::Vfs& fs, const zvk_assets::frontend::Resources& resources);

}  // namespace zvk_frontend::disc
