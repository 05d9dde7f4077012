#pragma once
// The wipe files that the scripts' resources name, parsed.

#include <cstdint>
#include <map>
#include <memory>

#include "zvk_assets/frontend.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_vrell/wipe.hpp"

namespace zvk_frontend::disc {

// Every wipe resource's parsed file; ones that are missing or do not parse
// are left out without a word.
std::map<std::uint32_t, std::shared_ptr<const zvk_vrell::wipe::WipeData>> wipe_files(
    const zvk_assets::vfs::Vfs& fs, const zvk_assets::frontend::Resources& resources);

}  // namespace zvk_frontend::disc
