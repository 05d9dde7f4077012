/*
 * Pins down what the dialect readers accept, return and reject. Many cases pass a short literal
 * straight to a reader, which skips the decoding and line-end step that `parse` does; texts with
 * bytes above 0x7F go through `latin1` first, so that the reader gets UTF-8. A failed size or
 * success assertion ends its test before the elements behind it are read. Some literals are split
 * after a hex escape, because the escape would otherwise take in the hex digits that follow it.
 */
#include "zvk_formats/text_defs.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zvk_core/text.hpp"

namespace {

namespace td = zvk_formats::text_defs;
using Groups = std::vector<std::vector<std::string>>;

// Wrapping the expected value in the variant makes a comparison check the chosen alternative too:
// a list holding one item is not equal to a single with the same text.
td::FxValue single(std::string s) { return td::FxSingle{std::move(s)}; }
td::FxValue list(std::vector<std::string> v) { return td::FxList{std::move(v)}; }

TEST(TextDefs, EmptyTextGivesNothingInEveryDialect) {
    EXPECT_TRUE(td::parse_fx("").empty());
    EXPECT_TRUE(td::parse_cli("").empty());
    auto gro = td::parse_gro("");
    ASSERT_TRUE(gro);
    EXPECT_TRUE(gro->empty());
}

TEST(TextDefs, CommentsRunFromHashOrTwoSlashesToTheLineFeed) {
    // The blank before a mark stays, the lone slash in `e/f` is no mark, and the quoted `#x"` goes
    // although it stands in quotes. The last `#` has no line feed after it and is removed up to
    // the end of the text.
    EXPECT_EQ(td::strip_comments("a # b\nc // d\ne/f \"#x\"\n#"), "a \nc \ne/f \"\n");
}

TEST(TextDefs, PySpaceSet) {
    // Takes in both ends of the ranges 0x09..0x0D and 0x2000..0x200A, where an off-by-one would
    // show.
    for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1F, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                       0x2029, 0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(td::py_space(c)) << static_cast<unsigned>(c);
    }
    // Mostly direct neighbours of the set: 0x1B lies just below 0x1C, and 0x200B just above
    // 0x200A.
    for (char32_t c : {0x00, 0x08, 0x0E, 0x1B, 0x21, 0x84, 0x86, 0x9F, 0xA1, 0x200B, 0xFEFF}) {
        EXPECT_FALSE(td::py_space(c)) << static_cast<unsigned>(c);
    }
}

TEST(TextDefs, WordsSplitAtUnicodeWhiteSpaceOnly) {
    // The single byte 0xA0 becomes the two-byte UTF-8 form, so the split has to step over a whole
    // character.
    const std::string nbsp = zvk_core::latin1(zvk_core::as_bytes("\xA0"));
    // The views point into the temporary string, so they are compared within the same expression
    // and not stored.
    EXPECT_EQ(td::split_words("  tcmod\tscroll" + nbsp + "1\x1F" "2  "),
              (std::vector<std::string_view>{"tcmod", "scroll", "1\x1F" "2"}));
    EXPECT_TRUE(td::split_words(" \t ").empty());
}

TEST(TextDefs, KindFromLastExtension) {
    EXPECT_EQ(td::kind_of("root/FX/Spark.POT"), td::Kind::Pot);
    // Only the text after the last dot counts, so the inner `.gro` has no say.
    EXPECT_EQ(td::kind_of("a.gro.cli"), td::Kind::Cli);
    EXPECT_EQ(td::kind_of("a/b.gro"), td::Kind::Gro);
    EXPECT_EQ(td::kind_of("x.got"), td::Kind::Got);
    EXPECT_EQ(td::kind_of("x.txt"), std::nullopt);
    // The dot belongs to the directory, which leaves a file name with no extension at all.
    EXPECT_EQ(td::kind_of("dir.gro/readme"), std::nullopt);
}

// The kind is folded to upper case and keys to lower case, while the name and plain lines keep
// their case. Text before the `<` is passed over.
TEST(TextDefsFx, HeadInAnyCaseWithListAndQuotedValues) {
    const auto blocks = td::parse_fx(
        "junk < Emitter   NAME = \"Spark\" >\n{\n  rate = 5, 10\n  size = \"big one\"\n  Loose line\n}\n");
    ASSERT_EQ(blocks.size(), 1u);
    const td::FxBlock& b = blocks[0];
    EXPECT_EQ(b.kind, "EMITTER");
    EXPECT_EQ(b.name, "Spark");
    ASSERT_EQ(b.values.size(), 2u);
    EXPECT_EQ(b.values[0].first, "rate");
    EXPECT_EQ(b.values[0].second, list({"5", "10"}));
    EXPECT_EQ(b.values[1].first, "size");
    EXPECT_EQ(b.values[1].second, single("big one"));
    EXPECT_EQ(b.lines, std::vector<std::string>{"Loose line"});
}

TEST(TextDefsFx, CommentRuleEatsColourValues) {
    const auto blocks = td::parse_fx("<glow name=\"\">{\ncolour = #ff00ff\ntint = \"#ff00ff\"\n}");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].name, "");
    ASSERT_EQ(blocks[0].values.size(), 2u);
    // Comments go first, so this line is just `colour =` by the time it is read and has no tokens.
    EXPECT_EQ(blocks[0].values[0].second, list({}));
    // Here `tint = "` is left. The quote finds no partner and is dropped, which gives an empty
    // list and not a single empty text.
    EXPECT_EQ(blocks[0].values[1].second, list({}));
}

TEST(TextDefsFx, KeyLinesAndPlainLines) {
    const auto blocks = td::parse_fx(
        "<a name=\"n\">{\n"
        "= no key\n"
        "nothing here\n"
        "  Key  = x = y\n"
        "k=x=y\n"
        "Dup = 1\n"
        "dup = 2\n"
        "}");
    ASSERT_EQ(blocks.size(), 1u);
    const auto& b = blocks[0];
    EXPECT_EQ(b.lines, (std::vector<std::string>{"= no key", "nothing here"}));
    ASSERT_EQ(b.values.size(), 4u);
    EXPECT_EQ(b.values[0].first, "key");
    // Only the first `=` splits key from value. With blanks around it the second one is a token of
    // its own; without them `x=y` stays one token.
    EXPECT_EQ(b.values[0].second, list({"x", "=", "y"}));
    EXPECT_EQ(b.values[1].first, "k");
    EXPECT_EQ(b.values[1].second, single("x=y"));
    EXPECT_EQ(b.values[2].first, "dup");
    // The second `Dup` neither replaces nor merges with the first; file order is kept.
    EXPECT_EQ(b.values[3].first, "dup");
    EXPECT_EQ(b.values[3].second, single("2"));
}

TEST(TextDefsFx, ClosingBraceEndsTheBlockAndTheRestIsIgnored) {
    const auto blocks = td::parse_fx(
        "<a name=\"one\">{ x = 1 } y = 2 } stray\n"
        "<bad name=one>{ z = 3 }\n"
        "<b name=\"two\"\n>\n{\n}");
    // The first block ends at its first brace, so `y = 2` belongs to nothing. `<bad` fails for
    // want of a quote, and the search goes on to `<b`, whose parts may be spread over several
    // lines.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].name, "one");
    ASSERT_EQ(blocks[0].values.size(), 1u);
    EXPECT_EQ(blocks[0].values[0].second, single("1"));
    EXPECT_EQ(blocks[1].kind, "B");
    EXPECT_EQ(blocks[1].name, "two");
    EXPECT_TRUE(blocks[1].values.empty());
    EXPECT_TRUE(blocks[1].lines.empty());
}

TEST(TextDefsFx, LatinOneCaseMappingsAndUnclosedHeads) {
    // Kind words are Unicode word characters; the upper case of a sharp s is SS.
    const std::string text = zvk_core::latin1(zvk_core::as_bytes("<stra\xDF" "e name=\"x\">{ \xC4R = 1 }"));
    const auto blocks = td::parse_fx(text);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind, "STRASSE");
    // The key `ÄR` comes out as `är`, with the first letter in its two UTF-8 bytes.
    EXPECT_EQ(blocks[0].values[0].first, "\xC3\xA4r");
    // A missing brace and a missing second quote each give no block rather than an error.
    EXPECT_TRUE(td::parse_fx("<a name=\"x\">{ never closed").empty());
    EXPECT_TRUE(td::parse_fx("<a name=\"x>{ }").empty());
}

TEST(TextDefsCli, LinesKeepInnerSpacing) {
    const auto lines = td::parse_cli("   set  speed   1   2 \n\n single\n\t# only a comment\nbind a b // note\n");
    // The comment line shrinks to a tab, trims to nothing and is skipped like the blank line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (td::CliLine{"set", "speed   1   2"}));
    EXPECT_EQ(lines[1], (td::CliLine{"single", std::nullopt}));
    EXPECT_EQ(lines[2], (td::CliLine{"bind", "a b"}));
}

TEST(TextDefsCli, SplitsAtEveryWhiteSpaceAndLineBoundary) {
    // U+001F trims and splits like a blank; vertical tab and form feed end lines.
    const auto lines = td::parse_cli("a\x1F" "b\x0B" "c\tc2\x0C" "\x1F" "d");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (td::CliLine{"a", "b"}));
    EXPECT_EQ(lines[1], (td::CliLine{"c", "c2"}));
    EXPECT_EQ(lines[2], (td::CliLine{"d", std::nullopt}));
}

TEST(TextDefsGro, LinesAndGroupsOfAStage) {
    auto stages = td::parse_gro(
        "Wood {\n  map  wood01 # the bark\n  {\n    map a\n    tcmod scroll 1 0\n  }\n  {}\n}\n"
        "Sky{clampmap sky}");
    ASSERT_TRUE(stages) << stages.error();
    ASSERT_EQ(stages->size(), 2u);
    EXPECT_EQ((*stages)[0].name, "Wood");
    // The double blank inside the run survives, the one before the comment does not, and `{}`
    // counts as an empty group.
    EXPECT_EQ((*stages)[0].groups, (Groups{{"map  wood01"}, {"map a", "tcmod scroll 1 0"}, {}}));
    EXPECT_EQ((*stages)[1], (td::GroStage{"Sky", {{"clampmap sky"}}}));
}

TEST(TextDefsGro, ErrorTextsAreExact) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Token positions count braces: in `a { } c d\te } x y` the run `c d\te` is token 3. The
    // unterminated cases run out in the stage body, after a closed group, and inside an open
    // group.
    const Case cases[] = {
        {"{ map a }", "expected 'name {' at token 0: [\"{\", \"map a\", \"}\"]"},
        {"lonely", "expected 'name {' at token 0: [\"lonely\"]"},
        {"a { } c d\te } x y", "expected 'name {' at token 3: [\"c d\\te\", \"}\", \"x y\"]"},
        {"a { } } x", "expected 'name {' at token 3: [\"}\", \"x\"]"},
        {"Glass { { map a { b } } }", "nested block in stage of Glass"},
        {"Glass { map a", "unterminated .gro block"},
        {"Glass { { map a }", "unterminated .gro block"},
        {"Glass { { map a", "unterminated .gro block"},
        {"Glass", "expected 'name {' at token 0: [\"Glass\"]"},
    };
    for (const Case& c : cases) {
        auto r = td::parse_gro(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
}

TEST(TextDefsGro, WordRunsJoinOnlyBlanksAndTabs) {
    // A non-breaking space is white space to the tokens but does not join words.
    const std::string text = zvk_core::latin1(zvk_core::as_bytes("s { a\t b\xA0" "c }"));
    auto stages = td::parse_gro(text);
    ASSERT_TRUE(stages);
    // The tab and blank keep `a` and `b` in one run, whereas U+00A0 ends it, so `c` forms a second
    // group.
    EXPECT_EQ((*stages)[0].groups, (Groups{{"a\t b"}, {"c"}}));
}

TEST(TextDefsParse, DecodesLatinOneAndCarriageReturns) {
    const std::string crlf = "s {\r\n map a\r\r map b\r\n}\r";
    auto r = td::parse(td::Kind::Gro, zvk_core::as_bytes(crlf));
    ASSERT_TRUE(r);
    const auto& stages = std::get<std::vector<td::GroStage>>(*r);
    ASSERT_EQ(stages.size(), 1u);
    EXPECT_EQ(stages[0].groups, (Groups{{"map a"}, {"map b"}}));

    const std::string cli = "echo caf\xE9\r\nsay x\ry";
    auto c = td::parse(td::Kind::Cli, zvk_core::as_bytes(cli));
    ASSERT_TRUE(c);
    const auto& lines = std::get<std::vector<td::CliLine>>(*c);
    // The lone CR in `say x\ry` ends a line just as CR LF does, which makes three.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].args, "caf\xC3\xA9");
    EXPECT_EQ(lines[1], (td::CliLine{"say", "x"}));
    EXPECT_EQ(lines[2], (td::CliLine{"y", std::nullopt}));

    // The four effect kinds share one reader, so each has to hold the block alternative.
    for (td::Kind k : {td::Kind::Pot, td::Kind::Lot, td::Kind::Trl, td::Kind::Got}) {
        auto fx = td::parse(k, zvk_core::as_bytes("<e name=\"n\">{a=1}"));
        ASSERT_TRUE(fx);
        EXPECT_EQ(std::get<std::vector<td::FxBlock>>(*fx).size(), 1u);
    }

    auto bad = td::parse(td::Kind::Gro, zvk_core::as_bytes("x {"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(), "unterminated .gro block");
}

TEST(TextDefsGro, ErrorTokensUseDebugEscapes) {
    const std::string text = zvk_core::latin1(zvk_core::as_bytes("a\"b\\c\x01\x7F\xE9' {"));
    auto r = td::parse_gro(std::string("{ ") + text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "expected 'name {' at token 0: [\"{\", \"a\\\"b\\\\c\\u{1}\\u{7f}\xC3\xA9'\", \"{\"]");
}

}  // namespace
