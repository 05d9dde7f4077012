#pragma once
// A Tamplex encoder for tests: greedy LZ77 over a 128 KiB window that picks
// the shortest command for each match, so ordinary data exercises every
// command kind of the format.

#include <cstdint>
#include <span>
#include <vector>

namespace zvk_testing {

// How many commands of each kind an encoding used.
struct TamplexStats {
    std::size_t short_copies = 0;   // 2 command bytes, b0 0x00..0x7F
    std::size_t medium_copies = 0;  // 3 command bytes, b0 0x80..0xBF
    std::size_t long_copies = 0;    // 4 command bytes, b0 0xC0..0xDF
    std::size_t literal_runs = 0;   // b0 0xE0..0xFB
    std::size_t stops = 0;          // b0 0xFC..0xFF
};

// `flag` is the stream's flag byte: it picks 3- or 4-byte size fields and
// whether the compressed size is written. The data must fit the size field.
std::vector<std::uint8_t> tamplex_compress(std::span<const std::uint8_t> data, std::uint8_t flag = 0x10,
                                           TamplexStats* stats = nullptr);

}  // namespace zvk_testing
