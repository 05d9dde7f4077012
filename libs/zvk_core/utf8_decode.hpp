#pragma once
// Walking UTF-8 text one scalar value at a time.

#include <cstddef>
#include <string_view>

namespace zvk_core {

// One step of the decoder at a position: a scalar value of `length` bytes, or
// a malformed sequence whose `length` is its maximal invalid prefix (at least
// 1). `truncated` says the text ended inside a sequence that could still
// have been valid.
struct Utf8Step {
    char32_t value = 0;  // U+FFFD when not valid
    std::size_t length = 0;
    bool valid = false;
    bool truncated = false;
};

// `pos` must be below the text's size.
Utf8Step decode_utf8_step(std::string_view text, std::size_t pos);

// The scalar value at `pos`, moving `pos` past it. A malformed sequence
// yields U+FFFD and skips its maximal invalid prefix, as the lossy decoders
// do. `pos` must be below the text's size.
inline char32_t decode_utf8(std::string_view text, std::size_t& pos) {
    const Utf8Step step = decode_utf8_step(text, pos);
    pos += step.length;
    return step.value;
}

}  // namespace zvk_core
