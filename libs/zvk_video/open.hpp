#pragma once
// Opening an HD replacement movie with the decoder there is.

#include <cstdint>
#include <filesystem>
#include <string>

#include "zvk_core/result.hpp"
#include "zvk_video/hd_movie.hpp"

namespace zvk_video {

// Errors read "{path}: OpenH264: {reason}". OpenH264 is the only decoder,
// so `prefer_openh264` changes nothing.
zvk_core::Result<HdMovie, std::string> open(const std::filesystem::path& path, std::uint32_t max_width,
                                            std::uint32_t max_height, bool prefer_openh264);

}  // namespace zvk_video
