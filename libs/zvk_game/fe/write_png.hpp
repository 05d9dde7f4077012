#pragma once
// Pictures of the game and its tools as files: opaque 8-bit RGBA PNGs.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_game::fe {

// Writes width x height RGBA pixels (rows top first) to `path`, created or
// truncated. Alpha is forced to 255 first: what a GPU leaves in alpha is not
// meant to show. An error is "{path}: {system text}" for the file, the
// encoder's text for the image; a file that could not be finished (last
// write, close) is an error too, so success means a whole PNG.
// Callers decide whether it is fatal.
zvk_core::Result<void, std::string> write_png(const std::filesystem::path& path, std::uint32_t width,
                                              std::uint32_t height, std::vector<std::uint8_t> pixels);

// A tool's output file (the PNG above, a recording), created or truncated
// and written whole; errors as above.
zvk_core::Result<void, std::string> write_output(const std::filesystem::path& path,
                                                 std::span<const std::uint8_t> bytes);

}  // namespace zvk_game::fe
