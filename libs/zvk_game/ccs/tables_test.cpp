/*
 * Parses short command texts and queries the resulting tables: argument splitting, which records
 * are kept and found, the random item pick, and the mapping from codes to models, casts and
 * folders. No game data is read. The random state belongs to the caller, so the tests can follow
 * it draw by draw.
 */
#include "zvk_game/ccs/tables.hpp"

#include <gtest/gtest.h>

namespace {

namespace ccs = zvk_game::ccs;

TEST(CrowdTables, CommandsAreCaseFreeAndQuotedWordsAreOneArgument) {
    const auto t = ccs::Tables::parse(
        "CCS.AddCCSItem GOAL1 \"crowd goal  one \"third // comment\n"
        "ccs.addccscharacteritem ZR1 zr_model x\n"
        "ccs.addccsrefereeitem REF ZR1\n"
        "ccs.unknown a b c\n");
    ASSERT_EQ(t.items.size(), 1u);
    EXPECT_EQ(t.items[0], (ccs::Item{"GOAL1", "crowd goal  one", "third"}));
    ASSERT_EQ(t.characters.size(), 1u);
    EXPECT_EQ(t.referees[0], (ccs::Referee{"REF", "ZR1"}));
    // U+00A0 separates words as a space does, and a quote that is not closed takes the rest of the
    // text.
    EXPECT_EQ(ccs::split_arguments("a\u00A0b \"c"), (std::vector<std::string>{"a", "b", "c"}));
    // A quote inside a word is part of it; only a leading one opens a quoted argument.
    EXPECT_EQ(ccs::split_arguments("Goal\"A\" CSGoal01 x"), (std::vector<std::string>{"Goal\"A\"", "CSGoal01", "x"}));
    EXPECT_EQ(ccs::split_arguments("\"a b\"c d"), (std::vector<std::string>{"a b", "c", "d"}));
    const auto inner = ccs::Tables::parse("CCS.AddCCSItem Goal\"A\" CSGoal01 x\n");
    ASSERT_EQ(inner.items.size(), 1u);
    EXPECT_EQ(inner.items[0], (ccs::Item{"Goal\"A\"", "CSGoal01", "x"}));
}

TEST(CrowdTables, MatchItemsNeedTheirItemsAndTheFirstOfFourFieldsStands) {
    const auto t = ccs::Tables::parse(
        "ccs.addccscmatchitem E CWR VSK BKZ R a b c d LATE\n"
        "ccs.addccsitem LATE late\n"
        "ccs.addccscmatchitem E CWR VSK BKZ R a b c d late\n"
        "ccs.addccscmatchitem e cwr vsk bkz R2\n"
        "ccs.addccscmatchitem * * * *\n");
    // Of four match items two stay: the first names LATE before that item exists, and the third
    // repeats E CWR VSK BKZ in another case, so the record already held wins. The second is kept
    // because item keys match regardless of case.
    ASSERT_EQ(t.records.size(), 2u);
    EXPECT_EQ(t.records[0].fields[9], "late");
    EXPECT_EQ(t.records[0].fields[4], "R");
    EXPECT_EQ(t.find("E", "CWR", "VSK", "BKZ"), 0u);
    EXPECT_EQ(t.find("Q", "GER", "FRA", "XXX"), 1u);
    EXPECT_EQ(ccs::Tables::parse("ccs.addccsitem a b\nccs.clearalltables\n").items.size(), 0u);
}

TEST(CrowdTables, PickDrawsOnlyAmongTwoOrMoreAndIndexesFromTheFirstField) {
    ccs::Record r;
    std::uint32_t s = 7;
    EXPECT_EQ(r.pick(2, s), std::nullopt);
    EXPECT_EQ(s, 7u);
    r.fields[10] = "one";
    EXPECT_EQ(r.pick(1, s), "one");
    EXPECT_EQ(s, 7u);
    r.fields[13] = "a";
    r.fields[15] = "c";
    // Two filled of four: j = floor(2 * r / 32767), at most 1, so "b" (empty) or "a".
    const std::uint32_t next = 7u * 214013u + 2531011u;
    // From state 7 the next state is 4029102, whose upper bits give 61; 2 * 61 / 32767 is below 1,
    // so j is 0 and field 13 is picked.
    const auto j = static_cast<std::size_t>(2.0 * ((next >> 16) & 32767u) / 32767.0);
    const auto got = r.pick(3, s);
    EXPECT_EQ(s, next);
    EXPECT_EQ(got, j == 0 ? std::optional<std::string>("a") : std::nullopt);
    EXPECT_EQ(r.pick(5, s), std::nullopt);
}

TEST(CrowdTables, OutroModelCastAndCodes) {
    ccs::Record r;
    r.fields[17] = "first";
    EXPECT_EQ(r.outro("ENG"), std::nullopt);
    EXPECT_EQ(r.outro("GER"), "first");
    r.fields[18] = "second";
    EXPECT_EQ(r.outro("ENG"), "second");
    // Case counts here: eng is not ENG and gets the first key.
    EXPECT_EQ(r.outro("eng"), "first");

    const auto t = ccs::Tables::parse(
        "ccs.addccscharacteritem ZR1 referee_model\n"
        "ccs.addccscharacteritem C1 comm_one\n"
        "ccs.addccscharacteritem C2 NA\n"
        "ccs.addccsrefereeitem REF kv1\n");
    // kv1 has no character entry of its own and resolves to the one for ZR1.
    EXPECT_EQ(t.model("kv1"), "referee_model");
    EXPECT_EQ(t.model("C2"), std::nullopt);
    EXPECT_EQ(t.model("none"), std::nullopt);
    ccs::Record c;
    c.fields[4] = "ref";
    c.fields[5] = "C1";
    c.fields[6] = "C2";
    c.fields[7] = "C1";
    zvk_game::cutscene::Cast want;
    want.referee = "referee_model";
    // Fields 5 and 6 give the commentators, 7 and 8 the supporters; model NA and an empty field
    // both end as an absent member.
    want.commentators = {"comm_one", std::nullopt};
    want.supporters = {"comm_one", std::nullopt};
    EXPECT_EQ(t.cast(c), want);

    EXPECT_EQ(ccs::location_of_folder("Brk_Sum"), "BKZ");
    EXPECT_EQ(ccs::location_of_folder("skyhop"), "XXX");
    EXPECT_EQ(ccs::team_code("Carrow"), "CWR");
    EXPECT_EQ(ccs::team_code("nowhere"), "");
}

}  // namespace
