#pragma once
// ".ccd" archives: a directory of members over one Tamplex-compressed blob;
// each member is a byte range of the unpacked blob.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::ccd {

struct Member {
    std::string name;  // as stored, "\" separators kept
    std::size_t offset = 0;
    std::size_t size = 0;
    std::uint32_t aux = 0;
};

// Keeps no copy of the archive's bytes: `unpack` takes them again.
struct Directory {
    std::vector<Member> members;
    std::size_t blob_offset = 0;
    std::size_t unpacked_size = 0;
    std::size_t packed_size = 0;
    std::uint32_t aux = 0;

    // `file` is the whole archive file.
    static util::Result<Directory> parse(std::span<const std::uint8_t> file);
    // The unpacked blob, exactly `unpacked_size` bytes.
    util::Result<std::vector<std::uint8_t>> unpack(std::span<const std::uint8_t> file) const;
};

}  // namespace zvk_formats::ccd
