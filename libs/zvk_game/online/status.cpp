/*
 * Cleans text for one-line output and writes it. `status` and `say` both go through `write_line`,
 * which applies `one_line` itself, so callers may pass raw text.
 */
#include "zvk_game/online/status.hpp"

#include <algorithm>
#include <cstdio>

#include "zvk_core/utf8_decode.hpp"

namespace zvk_game::online {

namespace {

// Takes decoded characters, not bytes: 0x80 to 0x9F also occur as continuation bytes inside
// ordinary UTF-8 characters.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void write_line(std::FILE* to, std::string_view prefix, std::string_view text) {
    const std::string line = std::string(prefix) + one_line(text) + '\n';
    // One locked write and flush keeps lines from two threads whole.
    flockfile(to);
    (void)std::fwrite(line.data(), 1, line.size(), to);
    (void)std::fflush(to);
    funlockfile(to);
}

}  // namespace

std::string one_line(std::string_view text) {
    std::string out;
    out.reserve(std::min(text.size(), max_line_text));
    std::size_t pos = 0;
    while (pos < text.size()) {
        const zvk_core::Utf8Step step = zvk_core::decode_utf8_step(text, pos);
        // At least one byte is consumed per turn, so the loop ends even if a step reports length
        // 0.
        const std::size_t length = std::max<std::size_t>(step.length, 1);
        const bool blank = step.valid && is_control(step.value);
        const std::size_t adds = blank ? 1 : length;
        // With 511 bytes written, a two-byte character ends the text at 511 and is not split.
        if (out.size() + adds > max_line_text) break;
        if (blank)
            out += ' ';
        else
            out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

std::optional<std::size_t> first_bad_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const zvk_core::Utf8Step step = zvk_core::decode_utf8_step(text, pos);
        if (!step.valid) return pos;
        pos += step.length;
    }
    return std::nullopt;
}

void status(std::string_view text) { write_line(stdout, "@online ", text); }

void say(std::string_view text) { write_line(stderr, "online: ", text); }

std::string failed(std::string_view message) {
    // The "error " prefix counts towards the 512 bytes, so the status line holds up to 506 bytes
    // of the message and the returned text up to 512.
    status("error " + std::string(message));
    return one_line(message);
}

}  // namespace zvk_game::online
