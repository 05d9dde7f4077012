#pragma once
// The 28-byte container of animation sets (.fas) and trigger lists (.btf):
// seven header words, a data block, then a table, with nothing before,
// between or after them.

#include <array>
#include <cstdint>
#include <span>

#include "zvk_formats/util.hpp"

namespace zvk_formats::container {

struct Container {
    std::array<std::uint32_t, 7> words{};  // words[5] table size, words[6] data size
    std::span<const std::uint8_t> data;
    std::span<const std::uint8_t> table;
};

// Reads the header words in order and checks that the sizes add up to the
// file; the magic is the caller's to test, after this.
util::Result<Container> split(std::span<const std::uint8_t> bytes);

// The error for a table whose reader stopped before its end.
util::Error unconsumed(std::size_t pos, std::size_t size);

}  // namespace zvk_formats::container
