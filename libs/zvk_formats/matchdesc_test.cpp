/*
 * Checks the record syntax and the drawing of a match description from it, using short texts
 * written inline or by the `write_matchdesc` helper. `desc_of` goes through the whole path to a
 * `MatchDesc`, while `error_of` stops at the records, where the errors arise. The cases cover
 * defaults, number limits, line numbers in errors, and the handling of Latin-1 bytes.
 */
#include "zvk_formats/matchdesc.hpp"

#include <string>

#include <gtest/gtest.h>

#include "testing/match_texts.hpp"
#include "zvk_core/text.hpp"

namespace {

namespace md = zvk_formats::matchdesc;
using zvk_testing::text_bytes;

// A failed parse is reported but does not stop the test; the default description is returned so
// that the caller never reads a missing value.
md::MatchDesc desc_of(const std::string& text) {
    auto d = md::MatchDesc::parse(text_bytes(text));
    EXPECT_TRUE(d) << d.error().text();
    return d ? *d : md::MatchDesc{};
}

std::string error_of(const std::string& text) {
    auto r = md::parse(text_bytes(text));
    return r ? std::string("ok") : r.error().text();
}

TEST(MatchDesc, ChallengeWithPlayersAndBalls) {
    // The keys and names vary in case on purpose, and the repeated "matchtype" must lose to the
    // first one.
    const std::string text = zvk_testing::write_matchdesc({
        {"MATCH_DESCRIPTION", {{"MatchType", "CHALLENGE"}, {"matchsubtype", "3"}, {"matchtype", "later"}}},
        {"player", {{"type", "eKeeper"}, {"team", "1"}, {"subtypeindex", "+2"}}},
        {"Player", {{"TEAM", "0"}}},
        {"ball", {{"type", "eLobbet"}}},
        {"BALL", {}},
    });
    const md::MatchDesc d = desc_of(text);
    EXPECT_TRUE(d.is_challenge());
    EXPECT_EQ(d.match_type, "CHALLENGE");
    EXPECT_EQ(d.match_subtype, 3u);
    ASSERT_EQ(d.players.size(), 2u);
    EXPECT_EQ(d.players[0], (md::Player{"eKeeper", 1, 2u}));
    // The second player has neither a type nor a subtype index, yet still makes an entry, so the
    // list keeps one player per record.
    EXPECT_EQ(d.players[1], (md::Player{"", 0, std::nullopt}));
    EXPECT_EQ(d.balls, (std::vector<std::string>{"eLobbet", ""}));
}

TEST(MatchDesc, DefaultsAndEmptyType) {
    const md::MatchDesc none = desc_of("");
    EXPECT_EQ(none.match_type, "Skyhoop");
    EXPECT_FALSE(none.match_subtype);
    EXPECT_FALSE(none.is_challenge());
    // A header without a block is a complete record with no fields, so the default type stays; the
    // next check has the key with an empty value, which replaces it.
    EXPECT_EQ(desc_of("<MATCH_DESCRIPTION>\n").match_type, "Skyhoop");
    EXPECT_EQ(desc_of("<match_description>\n{\nmatchtype =\n}\n").match_type, "");
    // The type is compared as a whole word, so a longer word that begins with "challenge" does not
    // count.
    EXPECT_FALSE(desc_of("<MATCH_DESCRIPTION>\n{\nmatchtype = challenges\n}\n").is_challenge());
}

TEST(MatchDesc, UnsignedDecimals) {
    struct Case {
        const char* value;
        std::optional<std::uint32_t> subtype;
        std::uint8_t team;
    };
    // Each value is read twice, as a 32-bit subtype and as an 8-bit team, where a refused team
    // becomes 0. So "256" gives subtype 256 but team 0, and 4294967296, one past the 32-bit limit,
    // gives no subtype.
    const Case cases[] = {
        {"+7", 7, 7},         {"007", 7, 7},      {"-7", {}, 0},  {"7a", {}, 0},      {"+", {}, 0},
        {"", {}, 0},          {"1 2", {}, 0},     {"255", 255, 255}, {"256", 256, 0}, {"-1", {}, 0},
        {"4294967295", 4294967295u, 0},           {"4294967296", {}, 0},              {"++1", {}, 0},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("<MATCH_DESCRIPTION>\n{\nmatchsubtype = ") + c.value +
                                 "\n}\n<player>\n{\nteam = " + c.value + "\n}\n";
        const md::MatchDesc d = desc_of(text);
        EXPECT_EQ(d.match_subtype, c.subtype) << c.value;
        ASSERT_EQ(d.players.size(), 1u);
        EXPECT_EQ(d.players[0].team, c.team) << c.value;
    }
}

TEST(MatchDesc, RecordSyntax) {
    // Headers before a block (the block is the last one's), blank lines and
    // surrounding blanks, a trimmed name, a split at the first equals sign.
    const std::string text = "\n  <first>\n< second one >  \n\t{\n a = b = c \n\n <x> = y\n}\n<third>\n";
    auto r = md::parse(text_bytes(text));
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(r->size(), 3u);
    EXPECT_EQ((*r)[0], (md::Record{"first", {}}));
    // Inside a block a line that starts with "<" is still split as a field.
    EXPECT_EQ((*r)[1], (md::Record{"second one", {{"a", "b = c"}, {"<x>", "y"}}}));
    EXPECT_EQ((*r)[2], (md::Record{"third", {}}));

    // The same record written with both line endings must parse equal, as the carriage return is
    // trimmed away.
    const std::string crlf = zvk_testing::write_matchdesc({{"ball", {{"type", "eRammet"}}}}, "\r\n");
    EXPECT_EQ(md::parse(text_bytes(crlf)), md::parse(text_bytes(zvk_testing::write_matchdesc({{"ball", {{"type", "eRammet"}}}}))));
}

TEST(MatchDesc, Errors) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Line numbers count from 1 and include blank lines, and the quoted line is the trimmed one. A
    // brace out of place is reported like any other bad line, while an unclosed block has no line
    // to name.
    const Case cases[] = {
        {"<a>\n{\n}\nkey = v\n", "matchdesc line 4: \"key = v\""},
        {"\n\n key = v \n", "matchdesc line 3: \"key = v\""},
        {"{\n}\n", "matchdesc line 1: \"{\""},
        {"<a>\n{\n{\n}\n", "matchdesc line 3: \"{\""},
        {"}\n", "matchdesc line 1: \"}\""},
        {"<a>\n{\nno equals\n}\n", "matchdesc line 3: \"no equals\""},
        {"say \"hi\"\\\n", "matchdesc line 1: \"say \\\"hi\\\"\\\\\""},
        {"<a>\n}\n", "matchdesc line 2: \"}\""},
        {"<a>\n{\nk = v\n", "matchdesc: unterminated block"},
        {"<a>\r\n{\r\n", "matchdesc: unterminated block"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
    // The error of the record parser must come through `MatchDesc::parse` unchanged.
    auto d = md::MatchDesc::parse(text_bytes("x\n"));
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().text(), "matchdesc line 1: \"x\"");
}

TEST(MatchDesc, LatinOneValuesAndNoBreakSpaceTrim) {
    // The A0 bytes are no-break spaces at the edges of the key and value, which the trim removes;
    // the E9 byte becomes the two UTF-8 bytes C3 A9.
    const std::string text = "<player>\n{\n\xA0type = \xE9quipe\xA0\n}\n";
    auto r = md::parse(text_bytes(text));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)[0].fields[0], (std::pair<std::string, std::string>{"type", "\xC3\xA9quipe"}));
}

}  // namespace
