#pragma once
// Writers of the old audio containers for the tests: `.fat` tables, "PT" tag
// headers, SCHl chunk streams, runs of streams padded to an alignment, and
// `.hdr` speech wrappers.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zvk_testing::audio {

struct FatName {
    std::string name;  // within its folder
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

struct FatFolder {
    std::string path;  // "" for the root; either slash
    std::vector<FatName> files;
    std::uint8_t extra = 0;
};

// One node per folder in order (the first is the root), their files laid
// out contiguously; names and folders go through the path hash.
std::vector<std::uint8_t> write_fat(const std::vector<FatFolder>& folders);

// A "PT" header, built entry by entry and closed by `bytes()` with 0xFF.
struct Pt {
    std::vector<std::uint8_t> body;

    // `len` < 0: the fewest big-endian bytes that hold `value` (0 for 0).
    Pt& tag(std::uint8_t tag, std::uint64_t value, int len = -1);
    Pt& marker(std::uint8_t tag);  // 0xFC, 0xFD or 0xFE
    std::vector<std::uint8_t> bytes() const;
};

struct Chunk {
    std::string tag;  // four characters
    std::vector<std::uint8_t> body;
};

// An 8-byte chunk header (tag, size counting the header) and the body.
std::vector<std::uint8_t> chunk_bytes(const Chunk& c);

// The SCHl chunk holding `pt` (zero-padded to `schl_pad` extra bytes), the
// chunks in order, and an SCEl chunk unless `close` is false.
std::vector<std::uint8_t> write_schl(std::span<const std::uint8_t> pt, const std::vector<Chunk>& chunks,
                                     bool close = true, std::size_t schl_pad = 0);

// Streams back to back from `start` in a buffer that begins with `start`
// zero bytes, each followed by zeros up to the next multiple of `align`
// counted from `start`.
std::vector<std::uint8_t> write_run(const std::vector<std::vector<std::uint8_t>>& streams, std::size_t start,
                                    std::size_t align);

// Offset word, Latin-1 path, its 0 byte, `gap` zeros, then the payload; the
// offset word points at the payload.
std::vector<std::uint8_t> write_hdr(std::string_view path, std::span<const std::uint8_t> payload, std::size_t gap = 0);

}  // namespace zvk_testing::audio
