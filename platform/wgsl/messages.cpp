/*
 * Turns one error into a WebGPU compilation message by walking the source up to the error's line
 * and column, adding up UTF-16 units as it goes.
 */
#include "wgsl/messages.hpp"

#include <fmt/format.h>

namespace wgsl {

namespace {

// One UTF-8 sequence: its length in bytes and in UTF-16 units.
struct Step {
    std::size_t bytes;
    std::uint64_t units;
};

Step step_at(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text counts as one byte and one unit, like a byte that
    // cannot start one.
    if (i + n > s.size()) n = 1;
    return {n, n == 4 ? 2u : 1u};
}

bool word_char(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

}  // namespace

std::vector<CompilationMessage> compilation_messages(std::string_view source, const Error& error) {
    CompilationMessage m;
    m.type = MessageType::Error;
    m.message = error.label.empty() ? error.message : fmt::format("{} ({})", error.message, error.label);
    if (error.span.line == 0) return {m};
    std::size_t i = 0;
    std::uint64_t units = 0;
    std::uint32_t line = 1;
    while (i < source.size() && line < error.span.line) {
        const Step st = step_at(source, i);
        if (source[i] == '\n') ++line;
        i += st.bytes;
        units += st.units;
    }
    std::uint64_t pos = 1;
    for (std::uint32_t col = 1; col < error.span.column && i < source.size() && source[i] != '\n'; ++col) {
        const Step st = step_at(source, i);
        i += st.bytes;
        units += st.units;
        pos += st.units;
    }
    m.line_num = error.span.line;
    m.line_pos = pos;
    m.offset = units;
    std::size_t j = i;
    while (j < source.size() && word_char(static_cast<unsigned char>(source[j]))) ++j;
    // Bytes and units agree in `j - i`, because `word_char` accepts only ASCII. Any other
    // character is measured alone.
    m.length = j > i ? j - i : (i < source.size() && source[i] != '\n' ? step_at(source, i).units : 0);
    return {m};
}

}  // namespace wgsl
