/*
 * Splits argument text into words and converts single words into typed values. The splitter
 * decodes UTF-8 one code point at a time, so that multi-byte white space separates words too, but
 * copies the original bytes into its output. The converters accept a word only as a whole and
 * return none otherwise, with no partial results. The functions share no state.
 */
#include "zvk_sim/console_args.hpp"

#include "zvk_core/parse_float.hpp"
#include "zvk_core/text.hpp"

namespace zvk_sim::console {

namespace {

bool is_white_space(char32_t c) {
    switch (c) {
        case 0x09: case 0x0a: case 0x0b: case 0x0c: case 0x0d: case 0x20:
        case 0x85: case 0xa0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202f: case 0x205f: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200a;
    }
}

// Length of the UTF-8 sequence at `i` and its code point; a byte that does
// not start a valid sequence stands for itself.
std::size_t decode(std::string_view s, std::size_t i, char32_t& out) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length; 0 marks a continuation byte or any byte from 0xf8
    // up, neither of which can start a sequence.
    std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xe ? 3 : (b0 >> 3) == 0x1e ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        out = b0;
        return 1;
    }
    char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1f) : len == 3 ? (b0 & 0x0f) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b >> 6) != 0x2) {
            out = b0;
            return 1;
        }
        // Each continuation byte adds six bits: for c3 a9, 3 shifted left by six, with 0x29 added,
        // gives 0xe9.
        c = (c << 6) | (b & 0x3f);
    }
    out = c;
    return len;
}

int digit_value(char c, int radix) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    // The initial -1 also passes the radix test, so a non-digit returns -1 just like a digit too
    // large for the radix, such as 'f' in decimal.
    return d < radix ? d : -1;
}

std::optional<std::int64_t> parse_radix(std::string_view text, int radix) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The negative range reaches one further than the positive: 2^63 against 2^63 - 1.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        const int d = digit_value(c, radix);
        if (d < 0) return std::nullopt;
        // Tests before multiplying, so the magnitude never passes the limit. In decimal, after
        // 922337203685477580, a final 7 is accepted for a positive number, while 8 lowers the
        // quotient to ...579 and is refused.
        if (magnitude > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(radix)) return std::nullopt;
        magnitude = magnitude * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    }
    // Negates in unsigned arithmetic, because a magnitude of 2^63 has no positive int64_t form; it
    // comes out as INT64_MIN.
    if (negative) return static_cast<std::int64_t>(~magnitude + 1);
    return static_cast<std::int64_t>(magnitude);
}


}  // namespace

std::vector<std::string> split_arguments(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    bool started = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t len = decode(text, i, c);
        if (c == '"') {
            quoted = !quoted;
            // Setting this on a quote is what lets "" produce an empty argument. A quote does not
            // end a word, so ab"c d"e becomes the single word abc de.
            started = true;
        } else if (!quoted && is_white_space(c)) {
            if (started) out.push_back(std::move(current));
            // The string was just moved from, so it is cleared before the next word is built in
            // it.
            current.clear();
            started = false;
        } else {
            current.append(text.substr(i, len));
            started = true;
        }
        i += len;
    }
    // Emits the last word, including one whose quote was never closed.
    if (started) out.push_back(std::move(current));
    return out;
}

std::optional<std::int64_t> parse_int(std::string_view text) {
    // The prefix is removed before the sign is read, so "0x-1F" is -31, while "-0x1" fails at the
    // 'x'. A bare "0x" leaves no digits and gives none.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return parse_radix(text.substr(2), 16);
    return parse_radix(text, 10);
}

std::optional<double> parse_float(std::string_view text) { return zvk_core::parse_f64(text); }

std::optional<bool> parse_bool(std::string_view text) {
    const std::string lower = zvk_core::ascii_lower(text);
    if (lower == "1" || lower == "true") return true;
    if (lower == "0" || lower == "false") return false;
    return std::nullopt;
}

}  // namespace zvk_sim::console
