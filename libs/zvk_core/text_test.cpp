/*
 * Feeds the text helpers edge inputs (malformed UTF-8, NUL bytes, stray returns, non-ASCII spaces)
 * and compares the results with exact expected strings.
 */
#include "zvk_core/text.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Latin1, EveryByteIsOneCharacter) {
    // The NUL is appended as a counted string because a plain literal would end there; 0xE9 must
    // widen to the two bytes C3 A9.
    EXPECT_EQ(zvk_core::latin1(Bytes{'a', 0xE9, 0x00, 0xFF}), std::string("a\xC3\xA9", 3) + std::string(1, '\0') + "\xC3\xBF");
    EXPECT_EQ(zvk_core::latin1(Bytes{}), "");
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidPrefix) {
    struct Case {
        Bytes in;
        std::string out;
    };
    // U+FFFD in UTF-8, so the number of r in an expected value is the number of replacements.
    const std::string r = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {{'o', 'k'}, "ok"},
        {{0xC3, 0xA9}, "\xC3\xA9"},
        {{0xFF}, r},
        {{0xE2, 0x82}, r},                       // truncated 3-byte sequence: one replacement
        {{0xE2, 0x82, 'x'}, r + "x"},
        {{0xED, 0xA0, 0x80}, r + r + r},         // surrogate: each byte invalid
        {{0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80"},
        {{0xC0, 0xAF}, r + r},                   // overlong
    };
    for (const Case& c : cases) EXPECT_EQ(zvk_core::utf8_lossy(c.in), c.out);
}

TEST(AsciiLower, LeavesNonAsciiAlone) {
    EXPECT_EQ(zvk_core::ascii_lower("Sound/\xC3\x89X.MUS"), "sound/\xC3\x89x.mus");
}

TEST(Lines, SplitAtNewLinesWithoutTheirReturns) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(zvk_core::lines("a\r\nb\n\nc"), (V{"a", "b", "", "c"}));
    EXPECT_EQ(zvk_core::lines("a\n"), (V{"a"}));
    // One return belongs to the newline, so the first line keeps its other one. A last return with
    // no newline after it is dropped too, which leaves an empty line.
    EXPECT_EQ(zvk_core::lines("a\r\r\n\r"), (V{"a\r", ""}));
    EXPECT_EQ(zvk_core::lines(""), V{});
}

TEST(WhiteSpace, TrimsAndSplitsAtUnicodeWhiteSpace) {
    // No-break, em and ideographic spaces, next line and tab are white;
    // the zero-width space is not.
    const std::string_view text = "\u00a0\t a\u2003b\u3000\u0085c\u200b  \u00a0";
    EXPECT_EQ(zvk_core::trim_white_space(text), "a\u2003b\u3000\u0085c\u200b");
    EXPECT_EQ(zvk_core::split_white_space(text), (std::vector<std::string_view>{"a", "b", "c\u200b"}));
    EXPECT_EQ(zvk_core::trim_white_space(" \u00a0 "), "");
    EXPECT_TRUE(zvk_core::split_white_space("\u3000").empty());
    // A malformed byte counts as text, so trimming stops at it and the space behind it stays.
    EXPECT_EQ(zvk_core::trim_white_space("\xff x"), "\xff x");
}

}  // namespace
