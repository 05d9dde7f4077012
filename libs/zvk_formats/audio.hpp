#pragma once
// The old audio containers: the `.fat` table that indexes a packed data file
// by hashed folder and file names, the "PT" tag header, SCHl chunk streams
// and runs of them, and the `.hdr` speech wrapper. Pure functions over
// bytes; a parsed `Fat` is read-only and may be shared between threads.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::audio {

using util::Error;
using util::Result;

// The case-folded path hash of the tables (System V ELF symbol hash steps,
// slash counted as backslash), over the low 8 bits of each character of a
// UTF-8 text.
std::uint32_t path_hash(std::string_view text);

struct FatNode {
    std::uint32_t dir_hash = 0;
    std::uint16_t first_file = 0;
    std::uint8_t file_count = 0;
    std::uint8_t extra = 0;
};

struct FatFile {
    std::uint32_t name_hash = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

struct Fat {
    std::vector<FatNode> nodes;
    std::vector<FatFile> files;

    static Result<Fat> parse(std::span<const std::uint8_t> bytes);
    // Either slash, any letter case; nothing when the table lacks the path.
    std::optional<FatFile> lookup(std::string_view path) const;
};

using TagMap = std::map<std::uint8_t, std::uint64_t>;

// The tags of the "PT" header at `at` (the header's own offset, 8 bytes into
// its SCHl chunk).
Result<TagMap> parse_pt(std::span<const std::uint8_t> bytes, std::size_t at);

struct Stream {
    std::optional<std::uint64_t> samples;
    std::string codec;  // "ovra-xa", "vocelle" or "?"
    std::size_t offset = 0;
    std::size_t length = 0;
    std::uint64_t channels = 1;
    std::uint64_t rate = 22050;
    std::uint32_t chunks = 0;
};

// The stream at `at` and the offset just past its SCEl chunk. Unbounded, the
// limit is the buffer's length.
Result<std::pair<Stream, std::size_t>> walk_stream(std::span<const std::uint8_t> bytes, std::size_t at, bool bounded,
                                                   std::size_t limit);

// Every stream from `start` to `end`, zero padding between them up to the
// next multiple of `align` (positive) counted from `start`.
Result<std::vector<Stream>> stream_run(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t end,
                                       std::size_t align);

struct Hdr {
    std::string path;
    std::size_t payload_offset = 0;
    std::span<const std::uint8_t> payload;  // borrows the input
};

Result<Hdr> read_hdr(std::span<const std::uint8_t> bytes);

}  // namespace zvk_formats::audio
