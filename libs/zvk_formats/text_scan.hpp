#pragma once
// The scanners behind the brace-block readers (definition texts and cutscene
// scripts). Their syntax was first written as fixed regular expressions with
// Unicode classes; these walk decoded UTF-8 text and accept exactly what
// those expressions match, leftmost first, in time linear in the text.

#include <cstddef>
#include <string>
#include <string_view>

#include "zvk_core/utf8_decode.hpp"

namespace zvk_formats::text_scan {

struct CodePoint {
    char32_t c;
    std::size_t len;
};

// The code point at byte `i` of UTF-8 text and its length in bytes.
inline CodePoint code_point_at(std::string_view t, std::size_t i) {
    const auto b = static_cast<unsigned char>(t[i]);
    if (b < 0x80) return {b, 1};
    const zvk_core::Utf8Step step = zvk_core::decode_utf8_step(t, i);
    return {step.value, step.length};
}

// Unicode White_Space: the `\s` class, and what a Unicode trim removes.
inline bool regex_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The `\w` class, exact over U+0000..U+00FF, which is all that decoded files
// hold: [0-9A-Za-z_ªµºÀ-ÖØ-öø-ÿ]. Beyond that any non-space character counts.
inline bool word_char(char32_t c) {
    if (c < 0x80) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    if (c <= 0xFF) {
        return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    }
    return !regex_space(c);
}

// Byte position after the run of characters at `i` that satisfy `pred`.
template <class Pred>
std::size_t skip_while(std::string_view t, std::size_t i, Pred pred) {
    while (i < t.size()) {
        const CodePoint cp = code_point_at(t, i);
        if (!pred(cp.c)) break;
        i += cp.len;
    }
    return i;
}

// `t` without the characters at either end that satisfy `pred`.
template <class Pred>
std::string_view trim(std::string_view t, Pred pred) {
    const std::size_t start = skip_while(t, 0, pred);
    // An ASCII byte is a whole character, so those can go from the back; a
    // line ending in anything else is walked from the front.
    std::size_t end = t.size();
    while (end > start && static_cast<unsigned char>(t[end - 1]) < 0x80 && pred(static_cast<char32_t>(t[end - 1]))) {
        --end;
    }
    if (end == start || static_cast<unsigned char>(t[end - 1]) < 0x80) return t.substr(start, end - start);
    const std::size_t stop = end;
    end = start;
    std::size_t i = start;
    while (i < stop) {
        const CodePoint cp = code_point_at(t, i);
        i += cp.len;
        if (!pred(cp.c)) end = i;
    }
    return t.substr(start, end - start);
}

// Full Unicode case mappings, exact over Latin-1 (ß to "SS", µ to U+039C,
// ÿ to U+0178); other characters stay as they are.
std::string to_lower(std::string_view t);
std::string to_upper(std::string_view t);

// Removes every run from "#" (and, with `slashes`, from "//") up to, not
// including, the next of `line_ends`. Quotes are not looked at.
std::string strip_comments(std::string_view text, bool slashes, std::string_view line_ends = "\n");

// One match of
//   (?s)<\s*(\w+)\s+NAME\s*=\s*"([^"]*)"\s*>\s*\{(.*?)\}
// starting at the "<" at `at`; with `keyword_any_case` NAME matches in any
// letter case (the i flag, which touches nothing else of the pattern).
struct BlockMatch {
    std::string_view kind, name, body;
    std::size_t end = 0;
};

// `NoMatchLater`: no head at or after `at` can match either, because a
// closing quote or brace that every later match would need is missing.
enum class Scan { Matched, NoMatchHere, NoMatchLater };

Scan match_block(std::string_view t, std::size_t at, bool keyword_any_case, BlockMatch& m);

// Every match of the block pattern, leftmost first and non-overlapping, handed
// to `on_block` in order.
template <class OnBlock>
void for_each_block(std::string_view t, bool keyword_any_case, OnBlock on_block) {
    std::size_t i = 0;
    while (i < t.size()) {
        const std::size_t at = t.find('<', i);
        if (at == std::string_view::npos) break;
        BlockMatch m;
        const Scan scan = match_block(t, at, keyword_any_case, m);
        if (scan == Scan::NoMatchLater) break;
        if (scan == Scan::NoMatchHere) {
            i = at + 1;
            continue;
        }
        on_block(m);
        i = m.end;
    }
}

}  // namespace zvk_formats::text_scan
