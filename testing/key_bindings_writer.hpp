#pragma once
// The key-bindings file: the 4-byte header 01 01 44 50, then each binding
// word as a little-endian u32. Any number of words, so tests can write
// short and long files.

#include <cstdint>
#include <span>
#include <vector>

namespace zvk_testing {

std::vector<std::uint8_t> key_bindings_file(std::span<const std::uint32_t> words);

}  // namespace zvk_testing
