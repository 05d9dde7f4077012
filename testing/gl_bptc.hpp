#pragma once
// Decoding BC7 blocks with the system's OpenGL driver (Mesa's software
// renderer here) as an independent check of our own decoder.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace zvk_testing {

// Uploads a level of BC7 blocks as a BPTC texture of width x height and
// reads it back as RGBA; an error text when no OpenGL context can be made.
tl::expected<std::vector<std::uint8_t>, std::string> gl_decode_bptc(std::span<const std::uint8_t> blocks,
                                                                    std::uint32_t width, std::uint32_t height);

}  // namespace zvk_testing
