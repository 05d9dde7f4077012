/*
 * Feeds short scripts to the cutscene reader and compares the blocks that come back, from whole
 * scripts down to single key lines, heads and line ends. Malformed text gives no error to check,
 * so those cases expect a missing block or entry instead. The last test uses large inputs, where a
 * slow search would show up as running time.
 */
#include "zvk_formats/cs_script.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/match_texts.hpp"

namespace {

namespace cs = zvk_formats::cs_script;
using Entries = std::vector<std::pair<std::string, std::string>>;
using zvk_testing::text_bytes;

std::vector<cs::Block> parse(const std::string& text) { return cs::parse(text_bytes(text)); }

TEST(CsScript, HeadsKeysAndValues) {
    const std::string text = zvk_testing::write_cs_script({
        {"character", "Hero One", {{"model_name", "\" hero.glb \""}, {"Motion_Type", "  walk  "}, {"FADE", "1"},
                                   {"model_name", "later"}}},
        {"CAMERA", "", {}},
    });
    const auto blocks = parse(text);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].kind, "CHARACTER");
    EXPECT_EQ(blocks[0].name, "Hero One");
    // The second model_name replaces the first value but keeps its place ahead of MOTION_TYPE.
    // Keys are put in upper case before they are compared.
    EXPECT_EQ(blocks[0].entries, (Entries{{"MODEL_NAME", "later"}, {"MOTION_TYPE", "walk"}, {"FADE", "1"}}));
    EXPECT_EQ(blocks[0].get("MOTION_TYPE"), "walk");
    EXPECT_FALSE(blocks[0].get("motion_type"));
    EXPECT_EQ(blocks[1], (cs::Block{"CAMERA", "", {}}));
}

TEST(CsScript, KeyLines) {
    struct Case {
        const char* line;
        Entries entries;
    };
    // "K =   " stores an empty value because a character follows the equals sign, while "K =" has
    // none and is skipped. White space is trimmed before the quotes are removed, so spaces inside
    // quotes survive. Comments are cut first, even within quotes: "a # b" loses its end, and only
    // a remains.
    const Case cases[] = {
        {"K = \"  spaced  \"", {{"K", "  spaced  "}}},
        {"K =   ", {{"K", ""}}},
        {"K =", {}},
        {"K=v", {{"K", "v"}}},
        {"bad-key = 1", {}},
        {"= 1", {}},
        {"K \xA0= \xA0v w\xA0", {{"K", "v w"}}},
        {"K = \"\"\"x\"\"", {{"K", "x"}}},
        {"K = a = b", {{"K", "a = b"}}},
        {"K = \"a # b\"", {{"K", "a"}}},
        {"stra\xDF" "e = 1", {{"STRASSE", "1"}}},
        {"\xB5\xFF = 2", {{"\xCE\x9C\xC5\xB8", "2"}}},
        {"a\xB2 = 1", {}},
        {"\xAA\xBA\xC0 = 3", {{"\xC2\xAA\xC2\xBA\xC3\x80", "3"}}},
        {"just words", {}},
    };
    for (const Case& c : cases) {
        // The closing brace stands on its own line, or the case with a "#" would lose it to the
        // comment.
        const auto blocks = parse(std::string("<B NAME=\"n\">{\n") + c.line + "\n}");
        ASSERT_EQ(blocks.size(), 1u) << c.line;
        EXPECT_EQ(blocks[0].entries, c.entries) << c.line;
    }
    // Upper case turns the single byte \xDF into SS. The literal is split because the hex escape
    // would otherwise take the e as another digit.
    EXPECT_EQ(parse("<B NAME=\"n\">{\nstra\xDF" "e = 1\n}")[0].get("STRASSE"), "1");
}

TEST(CsScript, HeadSyntax) {
    struct Case {
        const char* text;
        std::size_t blocks;
    };
    // A body runs to the first closing brace, so a head nested in it is body text and makes no
    // block. A name runs to the next quote whatever it holds: in the ninth case it is <b NAME= and
    // the text left over forms no head.
    const Case cases[] = {
        {"", 0},
        {"<prop name = \"x\"> { K = v }", 0},  // NAME must be in capitals
        {"<prop NAME = \"x\"> { K = v }", 1},
        {"<\n prop\n NAME\n=\n\"x\"\n>\n{K = v}", 1},
        {"<propNAME=\"x\">{}", 0},
        {"<prop NAME=\"x\"> junk {}", 0},
        {"<prop NAME=\"x\">{", 0},
        {"<a NAME=\"x\">{} <b NAME=\"y\">{} // two", 2},
        {"<a NAME=\"<b NAME=\">{}\">{}", 1},
        {"<a NAME=\"x\">{<b NAME=\"y\">{}}", 1},
        {"<a NAME=\"x\"># no\n{}", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.text).size(), c.blocks) << c.text;

    // A closing brace ends the body; what follows up to the next head is text.
    const auto blocks = parse("<a NAME=\"x\">{ K = 1 } L = 2 }<b NAME=\"y\">{M=3}");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].entries, (Entries{{"K", "1"}}));
    EXPECT_EQ(blocks[1].entries, (Entries{{"M", "3"}}));
}

TEST(CsScript, LineEndsAndComments) {
    const std::vector<zvk_testing::CsBlock> script = {{"actor", "A", {{"X", "1"}, {"Y", "\"two words\""}}},
                                                      {"prop", "B", {{"Z", "3"}}}};
    const auto lf = parse(zvk_testing::write_cs_script(script));
    EXPECT_EQ(parse(zvk_testing::write_cs_script(script, "\r\n")), lf);
    EXPECT_EQ(parse(zvk_testing::write_cs_script(script, "\r")), lf);
    // The vertical tab splits lines too; otherwise Y would end up inside the value of X.
    EXPECT_EQ(parse(zvk_testing::write_cs_script(script, "\x0B")), lf);
    ASSERT_EQ(lf.size(), 2u);
    EXPECT_EQ(lf[0].get("Y"), "two words");

    // Every line end closes a comment, so the line after one is read.
    for (const std::string_view end : {"\n", "\r\n", "\r"}) {
        const std::string text = "<a NAME=\"x\">{" + std::string(end) + "K = 1 # c" + std::string(end) + "L = 2" +
                                 std::string(end) + "}";
        EXPECT_EQ(parse(text)[0].entries, (Entries{{"K", "1"}, {"L", "2"}})) << text;
    }
}

TEST(CsScript, HostileTextsStayLinear) {
    // Many distinct keys, a long blank value line, many unclosed heads: each
    // must finish quickly under the sanitizers; quadratic work would not.
    std::string keys = "<a NAME=\"x\">{\n";
    for (int i = 0; i < 200000; ++i) keys += "K" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    // This repeat comes after 200,000 other keys, so its first entry has to be found through the
    // index. For this body that has 2^19 slots, the first power of two not below twice the line
    // count.
    keys += "K7 = again\n}";
    const auto many = parse(keys);
    ASSERT_EQ(many.size(), 1u);
    ASSERT_EQ(many[0].entries.size(), 200000u);
    EXPECT_EQ(many[0].entries[7], (std::pair<std::string, std::string>{"K7", "again"}));

    const std::string blanks = "<a NAME=\"x\">{\nK = a" + std::string(1 << 20, ' ') + "\n}";
    EXPECT_EQ(parse(blanks)[0].get("K"), "a");

    std::string heads;
    while (heads.size() < (1u << 20)) heads += "<a NAME=\"x\">{ K = v\n";
    // Some 52,000 heads of 20 bytes each, with no closing brace anywhere: searching to the end of
    // the text anew from each head would be quadratic.
    EXPECT_TRUE(parse(heads).empty());
}

}  // namespace
