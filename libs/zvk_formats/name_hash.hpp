#pragma once
// The front end's one 32-bit name key. Symbols, imports, natives, flow nodes,
// layers, load sets and data-store entries are all compared by it.

#include <cstdint>
#include <span>
#include <string_view>

namespace zvk_formats::flow {

// Hash of a UTF-8 text taken character by character, each character cut to
// its low 8 bits (U+00E9 gives 0xE9, U+20AC gives 0xAC), from start 0.
// Invalid UTF-8 counts as U+FFFD per maximal invalid sequence.
std::uint32_t name_hash(std::string_view text);

// The same register continued from `start` over raw bytes; hashing in two
// pieces with the first result as the second start equals hashing whole.
std::uint32_t name_hash_seed(std::span<const std::uint8_t> bytes, std::uint32_t start);

}  // namespace zvk_formats::flow
