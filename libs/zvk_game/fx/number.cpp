/*
 * Reads a float from the front of a word and ignores what follows it. lenient() trims quotes, has
 * number_prefix() measure the part that is a number, and passes just that part to the strict
 * parser.
 */
#include "zvk_game/fx/number.hpp"

#include <cstddef>

#include "zvk_core/parse_float.hpp"
#include "zvk_core/text.hpp"

namespace zvk_game::fx {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// `at` must not exceed the size of the text, or the unsigned subtraction would wrap.
bool starts_ci(std::string_view text, std::size_t at, std::string_view word) {
    return text.size() - at >= word.size() && zvk_core::eq_ignore_ascii_case(text.substr(at, word.size()), word);
}

// Length of the longest prefix in the float grammar, 0 when none; one scan,
// so a long word costs no more than its length.
std::size_t number_prefix(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // Tested before "inf", which is also its beginning, so that the longer word is taken whole.
    if (starts_ci(t, i, "infinity")) return i + 8;
    if (starts_ci(t, i, "inf") || starts_ci(t, i, "nan")) return i + 3;
    std::size_t digits = 0;
    while (i < t.size() && digit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && digit(t[i])) ++i, ++digits;
    }
    // A sign or a point without digits is no number.
    if (digits == 0) return 0;
    const std::size_t mantissa = i;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t start = i;
        while (i < t.size() && digit(t[i])) ++i;
        // The exponent counts only if it has digits. "2e+x" finds none after the sign and falls
        // back to `mantissa`, giving "2".
        if (i > start) return i;
    }
    return mantissa;
}

}  // namespace

// An unmatched quote goes too; a word of quotes alone ends up empty.
std::string_view trim_quotes(std::string_view t) {
    while (!t.empty() && t.front() == '"') t.remove_prefix(1);
    while (!t.empty() && t.back() == '"') t.remove_suffix(1);
    return t;
}

float lenient(std::optional<std::string_view> maybe) {
    if (!maybe) return 0.0f;
    const std::string_view word = trim_quotes(*maybe);
    const std::size_t n = number_prefix(word);
    if (n == 0) return 0.0f;
    return zvk_core::parse_f32(word.substr(0, n)).value_or(0.0f);
}

}  // namespace zvk_game::fx
