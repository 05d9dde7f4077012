#pragma once
// Where an old movie's HD replacement is, and at what size it is shown.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

namespace zvk_video {

// The ".mp4" file in `folder` whose stem is the movie name's stem, letter
// case aside ("movies\INTRO.tgq" finds "Intro.mp4"); the first the system
// lists wins. A folder that cannot be listed has none.
std::optional<std::filesystem::path> find(const std::filesystem::path& folder, std::string_view movie);

// The even size (at least 2 a side) at which a width x height picture fits
// the bounds, never enlarged.
std::pair<std::uint32_t, std::uint32_t> fitted(std::uint32_t width, std::uint32_t height, std::uint32_t max_width,
                                               std::uint32_t max_height);

}  // namespace zvk_video
