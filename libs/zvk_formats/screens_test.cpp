/*
 * Tests the screen list reader in layers: word splitting, number reading, then whole lists. Text
 * comes from a writer or is spelled out where the exact layout matters, and errors are compared by
 * their text. The last test needs two different names with one hash, so a helper computes such a
 * name by running the hash's table steps backwards.
 */
#include "zvk_formats/screens.hpp"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/screens_writer.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/name_hash.hpp"

namespace {

using zvk_formats::flow::atol;
using zvk_formats::flow::Layer;
using zvk_formats::flow::name_hash;
using zvk_formats::flow::parse_screens;
using zvk_formats::flow::tokens;
namespace writer = zvk_testing::screens;

auto parse(std::string_view text) { return parse_screens(zvk_core::as_bytes(text)); }

// Good input gives "(parsed)", so an error test cannot pass on a list that was accepted.
std::string error_of(std::string_view text) {
    auto r = parse(text);
    return r ? std::string("(parsed)") : r.error();
}

TEST(Tokens, SplitsAtWhiteSpaceOutsideQuotes) {
    // Quotes touching other characters join them, so ""e"" is e, while "" on its own is an empty
    // word. The last quote is never closed, and byte 0xE9 comes out as the two UTF-8 bytes C3 A9.
    const std::string text = "a\tb\r\n \"c d\" \"\"e\"\" \"\" x\"y\" \"open end\xE9";
    const std::vector<std::string> want = {"a", "b", "c d", "e", "", "xy", "open end\xC3\xA9"};
    EXPECT_EQ(tokens(zvk_core::as_bytes(text)), want);
    EXPECT_TRUE(tokens(zvk_core::as_bytes(" \x0B\x0C ")).empty());
}

TEST(Atol, ReadsAsTheCLibraryWithWrapping) {
    // The value wraps and is not clamped: 2^63 reads as INT64_MIN, and -(2^63 + 1) as 2^63 - 1.
    // Twenty nines lose 5 * 2^64, which leaves 7766279631452241919.
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"3", 3},
        {"  \t-42", -42},
        {"+7x", 7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-9223372036854775809", INT64_MAX},
        {"9223372036854775808", INT64_MIN},
        {"99999999999999999999", 7766279631452241919},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(atol(text), want) << text;
}

TEST(ParseScreens, EndKeywordAndEmptyFile) {
    for (auto text : {"EOF", "eof", "  eOf\n"}) {
        auto r = parse(text);
        ASSERT_TRUE(r) << text;
        EXPECT_TRUE(r->empty());
    }
    // An empty list still needs its EOF word.
    EXPECT_EQ(error_of(""), "Screens.lst ends before EOF");
}

TEST(ParseScreens, ReadsTheExampleScreen) {
    const auto text = writer::write({{.name = "MainMenu",
                                      .load_sets = {"MenuTextures", "@TeamSet"},
                                      .layers = {{"3", "Back", "menu_back.vso", "noreload"}}}});
    auto r = parse(text);
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 1u);
    const auto& s = (*r)[0];
    EXPECT_EQ(s.name, "MainMenu");
    EXPECT_EQ(s.hash, name_hash("MainMenu"));
    EXPECT_EQ(s.load_sets, (std::vector<zvk_formats::flow::NamedHash>{{"MenuTextures", name_hash("MenuTextures")}}));
    // The hash is that of the name without "@".
    EXPECT_EQ(s.load_set_variables, (std::vector<zvk_formats::flow::NamedHash>{{"TeamSet", name_hash("TeamSet")}}));
    EXPECT_EQ(s.layers, (std::vector<Layer>{{"Back", "menu_back.vso", 3, false}}));
    EXPECT_TRUE(s.other_words.empty());
}

TEST(ParseScreens, ReloadWordsBlocksAndOtherWords) {
    // The empty last argument leaves the writer's text without its end word, so that screen B can
    // follow; the appended text supplies EOF.
    const auto text = writer::write({{.name = "A",
                                      .load_sets = {"@", "x"},
                                      .layers = {{"1", "t", "a.vso", "RELOAD"},
                                                 {"-2", "u", "b.vso", "later"},
                                                 {"4z", "", "c.vso", "NoReload"}},
                                      .other_words = {"stray"}}},
                                    "") +
                      "B { Layers { } LoadSets { y } loadsets { @z } extra }\nEOF\n";
    auto r = parse(text);
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 2u);
    const auto& a = (*r)[0];
    // A lone "@" is a variable with an empty name, whose hash is 0.
    EXPECT_EQ(a.load_set_variables, (std::vector<zvk_formats::flow::NamedHash>{{"", 0}}));
    // "4z" reads as 4, and the unknown word "later" leaves reload false.
    EXPECT_EQ(a.layers, (std::vector<Layer>{{"t", "a.vso", 1, true}, {"u", "b.vso", -2, false}, {"", "c.vso", 4, false}}));
    EXPECT_EQ(a.other_words, (std::vector<std::string>{"stray", "later"}));
    // Block words match in any case, and the second load set block adds to the first.
    const auto& b = (*r)[1];
    EXPECT_TRUE(b.layers.empty());
    EXPECT_EQ(b.load_sets.size(), 1u);
    EXPECT_EQ(b.load_set_variables, (std::vector<zvk_formats::flow::NamedHash>{{"z", name_hash("z")}}));
    EXPECT_EQ(b.other_words, (std::vector<std::string>{"extra"}));
}

TEST(ParseScreens, Errors) {
    // "1 a b" is one word short of a layer, so it counts as running out. The brace errors repeat
    // the block word as the list spells it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"A {", "Screens.lst ends before EOF"},
        {"A { layers { 1 a b", "Screens.lst ends before EOF"},
        {"A { loadsets { x", "Screens.lst ends before EOF"},
        {"A { } ", "Screens.lst ends before EOF"},
        {"A", "Screens.lst ends before EOF"},
        {"A x }", "A: expected {"},
        {"A { LoadSets x } EOF", "A: expected { after LoadSets"},
        {"A { LAYERS } EOF", "A: expected { after LAYERS"},
        {"A { } A { } EOF", "screens \"A\" and \"A\" share a hash"},
        {"EOF a b", "2 tokens after EOF"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(error_of(text), want) << text;
}

// The register without inversions is linear, so four bytes appended to a
// name can bring its hash to any value.
std::string with_hash(std::string prefix, std::uint32_t target) {
    // The usual byte table of the reflected CRC-32: entry i is the register after byte i has
    // passed through eight shifts.
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320 ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    // Table entries the four new bytes must select, first byte first.
    std::array<std::uint8_t, 4> index{};
    std::uint32_t s = target;
    // Works back from the target. A forward step is (h >> 8) ^ table[j], and h >> 8 has a zero top
    // byte, so the top byte of s names the entry. The 256 entries have distinct top bytes, so the
    // search always ends. The unknown low byte of the earlier register is left 0, and after four
    // steps nothing of the start matters.
    for (int k = 3; k >= 0; --k) {
        std::size_t j = 0;
        while (table[j] >> 24 != s >> 24) ++j;
        index[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(j);
        s = (s ^ table[j]) << 8;
    }
    std::uint32_t h = name_hash(prefix);
    for (auto j : index) {
        // The step uses entry (h ^ byte) & 0xFF, so the byte h ^ j selects entry j whatever the
        // prefix left in h.
        prefix.push_back(static_cast<char>((h ^ j) & 0xFF));
        h = (h >> 8) ^ table[j];
    }
    return prefix;
}

TEST(ParseScreens, TwoNamesWithOneHash) {
    // Bytes forged until they need no quoting and hold no quote.
    std::string forged;
    // A new number gives a new prefix and so four other bytes. A name passes only if the splitter
    // returns it unchanged as one word, which also rules out bytes from 0x80 up, since they would
    // grow to two in UTF-8.
    for (int n = 0;; ++n) {
        forged = with_hash("Screen" + std::to_string(n), name_hash("A"));
        const auto words = tokens(zvk_core::as_bytes(forged));
        if (words.size() == 1 && words[0] == forged && forged.find('"') == std::string::npos &&
            forged.find_first_of("{}") == std::string::npos)
            break;
    }
    // Confirms the forged hash first, so that a failure below points to the parser and not to the
    // helper.
    ASSERT_EQ(zvk_formats::flow::name_hash_seed(zvk_core::as_bytes(forged), 0), name_hash("A"));
    const std::string text = "A { } " + forged + " { } EOF";
    auto r = parse(text);
    ASSERT_FALSE(r);
    // The second name ends in computed bytes, so only the fixed start and end of the message are
    // compared.
    EXPECT_TRUE(r.error().starts_with("screens \"A\" and \"Screen")) << r.error();
    EXPECT_TRUE(r.error().ends_with("\" share a hash")) << r.error();
}

}  // namespace
