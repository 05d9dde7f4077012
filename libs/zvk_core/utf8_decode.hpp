#pragma once
// Walking UTF-8 text one scalar value at a time.

#include <string_view>

namespace zvk_core {

// The scalar value at `pos`, moving `pos` past it. A malformed sequence
// yields U+FFFD and skips its maximal invalid prefix, as the lossy decoders
// do. `pos` must be below the text's size.
char32_t decode_utf8(std::string_view text, std::size_t& pos);

}  // namespace zvk_core
