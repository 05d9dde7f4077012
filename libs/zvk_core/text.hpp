#pragma once
// Byte-to-text decodings the old files need; results are always valid UTF-8.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zvk_core {

// One character per byte, code point = byte value.
std::string latin1(std::span<const std::uint8_t> bytes);

// UTF-8 with every invalid sequence replaced by U+FFFD, one per maximal
// invalid prefix, as the common "lossy" decoders do.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);

// Appends the UTF-8 form of a code point (which must be a scalar value).
void append_utf8(std::string& out, char32_t code_point);

// Whether the bytes are well-formed UTF-8 throughout.
bool is_utf8(std::string_view text);

// ASCII-only lower-casing, leaving other bytes as they are.
std::string ascii_lower(std::string_view text);

// Equal when ASCII letter case is ignored; other bytes must match exactly.
bool eq_ignore_ascii_case(std::string_view a, std::string_view b);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// `text` without the White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

// The parts of `text` between runs of White_Space characters; no part is
// empty.
std::vector<std::string_view> split_white_space(std::string_view text);

// The lines of `text` split at "\n", each without a "\r" before it; no
// empty last line after a final "\n".
std::vector<std::string_view> lines(std::string_view text);

inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace zvk_core
