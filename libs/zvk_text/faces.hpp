#pragma once
// Loaded font files, shared by every font that names the same file. A face
// set only grows; a face never changes once read.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_text/error.hpp"

namespace zvk_text {

struct Face {
    std::filesystem::path path;
    std::vector<std::uint8_t> data;  // the whole file; known to open as a font
    std::uint64_t id = 0;  // unique within its face set
};

class Faces {
public:
    // The face of a font file, read on first use. Only a regular file of at
    // most 256 MiB is read: anything else is not a font the reader can use.
    zvk_core::Result<std::shared_ptr<const Face>, Error> load(const std::filesystem::path& path);

    std::size_t size() const { return faces_.size(); }

private:
    std::map<std::filesystem::path, std::shared_ptr<const Face>> faces_;
};

}  // namespace zvk_text
