// The match log's line read back as the launcher reads it.
#include "zvk_packs/match_record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zvk_packs::MatchRecord;
using zvk_packs::parse_match;
using namespace std::chrono;

// Chosen to strain the text form: a quote inside a team name, a negative score and two rules whose
// order has to survive.
const MatchRecord kSample = {
    "2026-12-18 07:05:09", "england", {"england", "fra\"nce"}, {7, -3}, "skyhp", {{"a.b", "1.0.0"}, {"c", "2"}}};

TEST(MatchRecord, ALineReadsBackAsTheRecordItWasWrittenFrom) {
    const auto line = zvk_packs::match_line(kSample);
    ASSERT_TRUE(line) << line.error();
    // Compares the result with a plain record, which is false when the result holds an error, so
    // no separate check is needed.
    EXPECT_EQ(parse_match(*line), kSample);
    // Named, spread over blanks, with a field the reader does not know.
    const auto named = parse_match(
        "Match(when: \"w\", stadium: \"s\", teams: (\"a\", \"b\"), score: (1, 2), kind: \"k\", rules: [], extra: 4)");
    ASSERT_TRUE(named) << named.error();
    EXPECT_EQ(*named, (MatchRecord{"w", "s", {"a", "b"}, {1, 2}, "k", {}}));
}

// `whole` lacks the rules on purpose. With "rules: []" added and no name it would be a valid line,
// so each row built from it fails for its own change: a foreign record name, no rules, or a rule
// that is not a pair. The written-out rows each break one type or length, such as 1.5 where a
// whole number is needed or three teams instead of two.
TEST(MatchRecord, LinesOfAnotherShapeAreErrors) {
    const std::string whole = "when: \"w\", stadium: \"s\", teams: (\"a\", \"b\"), score: (1, 2), kind: \"k\"";
    for (const std::string& bad : std::vector<std::string>{"", "other text", "Other(" + whole + ", rules: [])",
                                  "(" + whole + ")", "(" + whole + ", rules: [(\"a\")])",
                                  "(when: 5, stadium: \"s\", teams: (\"a\", \"b\"), score: (1, 2), kind: \"k\", rules: [])",
                                  "(when: \"w\", stadium: \"s\", teams: (\"a\", 2), score: (1, 2), kind: \"k\", rules: [])",
                                  "(when: \"w\", stadium: \"s\", teams: (\"a\", \"b\"), score: (1.5, 2), kind: \"k\", rules: [])",
                                  "(when: \"w\", stadium: \"s\", teams: (\"a\", \"b\", \"c\"), score: (1, 2), kind: \"k\", rules: [])"})
        EXPECT_FALSE(parse_match(bad)) << bad;
}

TEST(MatchRecord, TheTimeTextTakesItsSeparator) {
    // 1714564800 seconds are 19844 full days and 43200 seconds, exactly noon. The last case below
    // lies five seconds before 1970 and is raised to the epoch.
    const system_clock::time_point noon = system_clock::time_point{} + seconds(1714564800);
    EXPECT_EQ(zvk_packs::utc_text(noon, '-'), "2024-05-01 12-00-00");
    EXPECT_EQ(zvk_packs::when_text(noon), "2024-05-01 12:00:00");
    EXPECT_EQ(zvk_packs::utc_text(system_clock::time_point{} - seconds(5), '-'), "1970-01-01 00-00-00");
}

}  // namespace
