#pragma once
// The crop map and its file "crops.ron", one in each screens folder.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "zvk_core/files.hpp"
#include "zvk_frontend/crops/crop.hpp"

namespace zvk_frontend::crops {

// By name, in the names' byte order.
using CropMap = std::map<std::string, Crop>;

inline constexpr std::string_view kFileName = "crops.ron";

// The crops of the folder's "crops.ron"; a missing or unreadable file is no
// crops, one that doesn't parse is no crops and one line on standard error.
CropMap read(const std::filesystem::path& folder);

// Writes the map's file in the folder (creating the folder), or removes
// the file when the map is empty. The file is replaced whole or not at all.
tl::expected<std::filesystem::path, zvk_core::IoError> write(const std::filesystem::path& folder, const CropMap& map);

std::string to_ron(const CropMap& map);
// The error is the reader's message with its line and column.
tl::expected<CropMap, std::string> from_ron(std::string_view text);

}  // namespace zvk_frontend::crops
