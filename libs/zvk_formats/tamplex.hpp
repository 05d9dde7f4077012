#pragma once
// Tamplex, the old game's LZ77-style byte code: literal runs and
// back-references into the output, behind a small size header.

#include <cstdint>
#include <span>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::tamplex {

// Decodes one whole stream. The output never grows past the size the stream
// declares: a stream that would overrun it fails at once with the size
// mismatch, so a hostile stream cannot take more memory than it announces.
util::Result<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> input);

}  // namespace zvk_formats::tamplex
