#pragma once
// What the three glTF imports share beyond the container: opening a file
// from disk, the skeleton's bone names, lenient texts and lists.

#include <map>
#include <string>
#include <string_view>

#include "zvk_assets/glb.hpp"

namespace zvk_assets::glb {

// Reads and parses the file and refuses extensions the imports cannot read.
vfs::Result<Glb> open_glb(std::string_view path);
// Full Unicode lower case, for matching joint names to bones.
std::string name_lower(std::string_view text);
// Lower-cased bone name to index; a later bone of the same name wins.
std::map<std::string, std::size_t> bone_map(const zvk_formats::skl::Skeleton& skeleton);
// The text, or the empty text for anything else.
std::string text_of(const Json& value);
// The array, or an empty one for anything else (a number would iterate once).
const Json& list(const Json& value);

}  // namespace zvk_assets::glb
