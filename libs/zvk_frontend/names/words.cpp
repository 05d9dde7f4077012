/*
 * Cuts bytes and identifiers into texts and decides which of them read like names. wordy splits at
 * underscores, hands each segment to pieces and lets piece_passes judge the results, so one bad
 * piece rejects the whole text. strings stands apart and gathers printable runs from raw bytes.
 */
#include "zvk_frontend/names/names.hpp"

namespace zvk_frontend::names {
namespace {

bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

bool vowel(char c) {
    // Setting bit 0x20 folds capitals to small letters. `y` counts, which lets `Rhythm` through.
    switch (c | 0x20) {
        case 'a': case 'e': case 'i': case 'o': case 'u': case 'y': return true;
        default: return false;
    }
}

bool piece_passes(std::string_view piece, bool only) {
    bool all_upper = true, all_digits = true;
    for (char c : piece) {
        all_upper = all_upper && upper(c);
        all_digits = all_digits && digit(c);
    }
    // Acronyms and numbers need no vowel: `OK` and `12` pass. An empty piece would pass too, but
    // wordy refuses empty segments first.
    if (all_upper || all_digits) return true;
    // `x` passes as a whole segment, the `a` of `aButton` doesn't.
    if (piece.size() == 1 && lower(piece[0])) return only;
    if (!upper(piece[0]) && !lower(piece[0])) return false;
    bool has_vowel = vowel(piece[0]);
    for (std::size_t i = 1; i < piece.size(); ++i) {
        if (!lower(piece[i])) return false;
        has_vowel = has_vowel || vowel(piece[i]);
    }
    return has_vowel;
}

}  // namespace

void strings(std::span<const std::uint8_t> bytes, std::size_t min_len, std::vector<std::string>& out) {
    std::size_t start = 0;
    // Goes one step past the end so that a last run without a zero byte is taken too.
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != 0) continue;
        bool printable = true;
        for (std::size_t j = start; j < i && printable; ++j) printable = bytes[j] >= 0x20 && bytes[j] <= 0x7E;
        if (printable && i - start >= min_len) out.emplace_back(reinterpret_cast<const char*>(bytes.data() + start), i - start);
        start = i + 1;
    }
}

std::vector<std::string> pieces(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t j = 1; j < text.size(); ++j) {
        const char prev = text[j - 1], cur = text[j];
        const bool next_lower = j + 1 < text.size() && lower(text[j + 1]);
        // The next letter decides inside capitals: in `MENUItem` the cut falls before `I`, because
        // a small letter follows it.
        const bool cut = upper(cur) ? (lower(prev) || digit(prev) || (upper(prev) && next_lower))
                                    : (digit(cur) != digit(prev));
        if (cut) {
            out.emplace_back(text.substr(start, j - start));
            start = j;
        }
    }
    // There is at least one piece, an empty one for an empty text.
    out.emplace_back(text.substr(start));
    return out;
}

bool wordy(std::string_view text) {
    if (text.empty()) return false;
    std::size_t start = 0;
    while (true) {
        const auto cut = text.find('_', start);
        const std::string_view segment =
            text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
        if (segment.empty()) return false;
        const auto parts = pieces(segment);
        for (const std::string& p : parts)
            if (!piece_passes(p, parts.size() == 1)) return false;
        if (cut == std::string_view::npos) return true;
        start = cut + 1;
    }
}

}  // namespace zvk_frontend::names
