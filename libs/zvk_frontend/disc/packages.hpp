#pragma once
// Load-set packages: the folder form of a package's path, a load set by
// its reference, and how preloading splits its work.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_formats/loadset.hpp"

namespace zvk_frontend::disc {

// Back slashes made forward and ASCII letters lower-cased.
std::string package_folder(std::string_view folder);

using Packages = std::map<std::string, std::vector<std::string>>;

// Each package's folders (in `package_folder` form) in load-set order, each
// folder once.
Packages packages(std::span<const zvk_formats::flow::LoadSet> sets);

// The first load set numbered `reference`, else the first of that name hash.
const zvk_formats::flow::LoadSet* load_set(std::span<const zvk_formats::flow::LoadSet> sets, std::uint32_t reference);

// Consecutive chunk sizes for `count` names on at most `parallelism`
// threads (0 counts as 1): ceil(count / threads) each, the last shorter.
std::vector<std::size_t> preload_chunks(std::size_t count, std::size_t parallelism);

}  // namespace zvk_frontend::disc
