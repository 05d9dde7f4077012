/*
 * Forwards each call to `openh264::open` and returns its result, error text included, unchanged.
 */
#include "zvk_video/open.hpp"

#include "zvk_video/openh264.hpp"

namespace zvk_video {

zvk_core::Result<HdMovie, std::string> open(const std::filesystem::path& path, std::uint32_t max_width,
                                            std::uint32_t max_height, bool /*prefer_openh264*/) {
    return openh264::open(path, max_width, max_height);
}

}  // namespace zvk_video
