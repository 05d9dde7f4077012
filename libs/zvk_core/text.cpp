/*
 * Text helpers that work on UTF-8 or raw bytes without any locale. Trimming and splitting step
 * through the text with decode_utf8, so a multi-byte character is tested as a whole and never cut.
 * They and lines() return views into the caller's text, which must outlive them; the conversions
 * return new strings.
 */
#include "zvk_core/text.hpp"

#include "zvk_core/utf8_decode.hpp"

namespace zvk_core {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
           c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t pos = 0;
    bool seen = false;
    // `end` moves only past characters that are not white space, so inner gaps are kept and
    // trailing ones fall away. Text of white space alone leaves both bounds at 0 and gives an
    // empty view.
    while (pos < text.size()) {
        const std::size_t at = pos;
        if (is_white_space(decode_utf8(text, pos))) continue;
        if (!seen) begin = at;
        seen = true;
        end = pos;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    // A final newline adds no empty line, but empty lines between others are kept: "a\n\nb\n"
    // gives "a", "" and "b".
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // One '\r' at most is removed from each line.
        if (line.ends_with('\r')) line.remove_suffix(1);
        out.push_back(line);
    }
    return out;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    // npos means that no word is open, so a run of white space yields no empty pieces.
    std::size_t start = std::string_view::npos;
    while (pos < text.size()) {
        const std::size_t at = pos;
        const bool white = is_white_space(decode_utf8(text, pos));
        if (white && start != std::string_view::npos) {
            out.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        } else if (!white && start == std::string_view::npos) {
            start = at;
        }
    }
    // A word that reaches the end of the text has no white space after it to close it.
    if (start != std::string_view::npos) out.push_back(text.substr(start));
    return out;
}

// The caller must pass a valid code point, as no range is checked. U+00E9 takes the second branch
// and becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string latin1(std::span<const std::uint8_t> bytes) {
    // Sized once and written in place: readers decode whole files with this.
    std::size_t high = 0;
    // The top bit is 1 just for bytes from 0x80 up, which take two bytes in UTF-8: 41 E9 needs 2 +
    // 1 = 3.
    for (std::uint8_t b : bytes) high += b >> 7;
    std::string out(bytes.size() + high, '\0');
    char* p = out.data();
    for (std::uint8_t b : bytes) {
        if (b < 0x80) {
            *p++ = static_cast<char>(b);
        } else {
            *p++ = static_cast<char>(0xC0 | (b >> 6));
            *p++ = static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string out;
    // Only a first guess: an invalid byte can grow into the three bytes of U+FFFD.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < text.size()) append_utf8(out, decode_utf8(text, i));
    return out;
}

bool is_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        // The step form reports validity by itself; a decoded U+FFFD could also be a genuine
        // character of the text.
        const Utf8Step step = decode_utf8_step(text, pos);
        if (!step.valid) return false;
        pos += step.length;
    }
    return true;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of multi-byte characters lie outside A to Z and stay as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool eq_ignore_ascii_case(std::string_view a, std::string_view b) {
    // Folding ASCII case never changes the length, so different sizes settle it.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 0x20);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 0x20);
        if (x != y) return false;
    }
    return true;
}

}  // namespace zvk_core
