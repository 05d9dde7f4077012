/*
 * Folds letter case, removes comments and matches one block by hand for the brace-block readers.
 * Positions are byte offsets, moved by whole decoded characters wherever a character class is
 * tested. `for_each_block` calls `match_block` at a `<` and acts on its answer: go on behind the
 * match, retry one byte later, or stop. That last answer spares the rest of the text repeated
 * searches for a quote or brace that is not there.
 */
#include "zvk_formats/text_scan.hpp"

#include <algorithm>

#include "zvk_core/text.hpp"

namespace zvk_formats::text_scan {

namespace {

// A byte that does not start a valid sequence is copied as it is.
bool stray_byte(const CodePoint& cp) { return cp.c == 0xFFFD && cp.len == 1; }

bool ascii_only(std::string_view t) {
    for (char c : t)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// With `any_case` just the text is folded, so `word` must be given in upper case. `i` may equal
// the text's size but not exceed it, or the subtraction would wrap.
bool keyword_at(std::string_view t, std::size_t i, std::string_view word, bool any_case) {
    if (t.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        char c = t[i + k];
        if (any_case && c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
        if (c != word[k]) return false;
    }
    return true;
}

}  // namespace

std::string to_lower(std::string_view t) {
    if (ascii_only(t)) {
        std::string out(t);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
        return out;
    }
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        const CodePoint cp = code_point_at(t, i);
        char32_t c = cp.c;
        // In Latin-1 a capital lies 0x20 below its small letter, as À (0xC0) does below à (0xE0).
        // 0xD7 is the multiplication sign and has no case.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
        if (stray_byte(cp)) {
            out.push_back(t[i]);
        } else {
            zvk_core::append_utf8(out, c);
        }
        i += cp.len;
    }
    return out;
}

std::string to_upper(std::string_view t) {
    if (ascii_only(t)) {
        std::string out(t);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
        return out;
    }
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        const CodePoint cp = code_point_at(t, i);
        const char32_t c = cp.c;
        // 0xF7 is the division sign. ß, ÿ and µ do not follow the 0x20 rule and are handled one by
        // one below.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
            zvk_core::append_utf8(out, c - 0x20);
        } else if (c == 0xDF) {
            out += "SS";
        } else if (c == 0xFF) {
            zvk_core::append_utf8(out, 0x178);
        } else if (c == 0xB5) {
            zvk_core::append_utf8(out, 0x39C);
        } else if (stray_byte(cp)) {
            out.push_back(t[i]);
        } else {
            zvk_core::append_utf8(out, c);
        }
        i += cp.len;
    }
    return out;
}

std::string strip_comments(std::string_view text, bool slashes, std::string_view line_ends) {
    std::string out;
    out.reserve(text.size());
    constexpr std::size_t none = std::string_view::npos;
    // The next "#" and "//" at or after the read position, each found once
    // and kept until passed, so that the text is searched only once.
    std::size_t hash = text.find('#');
    std::size_t slash = slashes ? text.find("//") : none;
    std::size_t i = 0;
    while (i < text.size()) {
        // A mark can be passed without being used, such as a `//` inside a `#` comment, and is
        // then looked up again.
        if (hash != none && hash < i) hash = text.find('#', i);
        if (slash != none && slash < i) slash = text.find("//", i);
        // `npos` is the largest value, so a mark that is absent loses to one that is present.
        const std::size_t at = std::min(hash, slash);
        if (at == none) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, at - i));
        const std::size_t nl = text.find_first_of(line_ends, at);
        if (nl == none) break;
        // Resumes on the line end itself, so it is kept. For `a # b\nc` the mark is at 2 and the
        // line feed at 5: `a ` is copied first, then `\nc`.
        i = nl;
    }
    return out;
}

// Expects a `<` at `at` and does not check it. `m` is filled along the way, so it is complete only
// on `Matched`. No backtracking is needed, since word characters and white space never overlap.
// For `<a name="x">{b=1}` the body is `b=1` and `end` is 17.
Scan match_block(std::string_view t, std::size_t at, bool keyword_any_case, BlockMatch& m) {
    std::size_t i = skip_while(t, at + 1, regex_space);
    const std::size_t kind_start = i;
    i = skip_while(t, i, word_char);
    if (i == kind_start) return Scan::NoMatchHere;
    m.kind = t.substr(kind_start, i - kind_start);
    const std::size_t after_kind = i;
    i = skip_while(t, i, regex_space);
    // Without white space in between, `NAME` would already have been read as part of the kind
    // word.
    if (i == after_kind || !keyword_at(t, i, "NAME", keyword_any_case)) return Scan::NoMatchHere;
    i = skip_while(t, i + 4, regex_space);
    if (i >= t.size() || t[i] != '=') return Scan::NoMatchHere;
    i = skip_while(t, i + 1, regex_space);
    if (i >= t.size() || t[i] != '"') return Scan::NoMatchHere;
    const std::size_t close_quote = t.find('"', i + 1);
    // With no second quote after this one, no later head can have two either.
    if (close_quote == std::string_view::npos) return Scan::NoMatchLater;
    m.name = t.substr(i + 1, close_quote - i - 1);
    i = skip_while(t, close_quote + 1, regex_space);
    if (i >= t.size() || t[i] != '>') return Scan::NoMatchHere;
    i = skip_while(t, i + 1, regex_space);
    if (i >= t.size() || t[i] != '{') return Scan::NoMatchHere;
    // The lazy body ends at the first closing brace; with none left, every
    // later head would lack one too.
    const std::size_t close_brace = t.find('}', i + 1);
    if (close_brace == std::string_view::npos) return Scan::NoMatchLater;
    m.body = t.substr(i + 1, close_brace - i - 1);
    m.end = close_brace + 1;
    return Scan::Matched;
}

}  // namespace zvk_formats::text_scan
