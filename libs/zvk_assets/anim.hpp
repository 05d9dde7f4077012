#pragma once
// What an animation set needs from the game data beyond its own file: the
// skeleton that fits it and the streamed set its folder names.
//
// Threads: these keep no state and only read the file system they are given.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zvk_assets/vfs.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_formats/skl.hpp"

namespace zvk_assets::anim {

// (skeleton path, skeleton) of the first candidate with at least as many
// bones as the set's widest mask: the set's own .skl, then the common
// skeleton of its name's last part.
vfs::Result<std::pair<std::string, zvk_formats::skl::Skeleton>> set_skeleton(const vfs::Vfs& vfs,
                                                                             std::string_view set_path,
                                                                             const zvk_formats::fas::Fas& set);

// True when any anim has a non-empty "Streamed3" codec array.
bool needs_stream(const zvk_formats::fas::Fas& set);

// The streamed set named under STREAMING_ANIMS_FILE in the text file of the
// set's folder; none when anything on the way is missing or malformed.
vfs::Result<std::optional<vfs::Bytes>> set_stream(const vfs::Vfs& vfs, std::string_view set_path);

}  // namespace zvk_assets::anim
