// The match records read back from the log the game writes.
#include "zvk_launcher/saves/played.hpp"

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"

namespace zvk_launcher::saves {
namespace {

// The digit given as `home` ends the timestamp and is also the home score, so it has to stay below
// 10: match(3) is stamped 12:00:03 and scores 3 to 2.
Played match(std::int64_t home, std::string kind = "skyhp") {
    return {"2024-05-01 12:00:0" + std::to_string(home), "england", {"england", "usa"}, {home, 2}, std::move(kind),
            {{"local.test-rules", "1.2.0"}}};
}

// The text already ends in its own line feed, which the tests rely on when they join records or
// insert before the last character.
std::string line(const Played& p) { return zvk_packs::match_line(p).value(); }

TEST(RecentMatches, TheGoodLinesNewestFirstUpToTheLimit) {
    const zvk_testing::TempDir dir;
    // The extra line feed after the first record leaves an empty line, and the last record follows
    // text that is no record.
    const auto file = dir.write("matches.ron", line(match(1)) + "\n" + line(match(2)) + "Other(when: \"x\")\n" +
                                                   "not a record at all\r\n" + line(match(3, "SKYHP")));
    EXPECT_EQ(recent_matches(file, 10), (std::vector<Played>{match(3, "SKYHP"), match(2), match(1)}));
    EXPECT_EQ(recent_matches(file, 1), std::vector<Played>{match(3, "SKYHP")});
    // A limit of 0 stops the loop before it looks at a line.
    EXPECT_TRUE(recent_matches(file, 0).empty());

    // Carriage returns before the line feeds; a named record, as another
    // writer may spell it, with a field more.
    const auto crlf = dir.write("crlf.ron", line(match(4)).insert(line(match(4)).size() - 1, "\r") +
                                                "Match(when: \"w\", stadium: \"s\", teams: (\"a\", \"b\"), "
                                                "score: (-1, 9), kind: \"k\", rules: [], more: true)\r\n");
    // The named record comes last in the file, so it comes first here, without its extra field.
    EXPECT_EQ(recent_matches(crlf, 5), (std::vector<Played>{{"w", "s", {"a", "b"}, {-1, 9}, "k", {}}, match(4)}));
}

TEST(RecentMatches, AMissingOrUnreadableLogIsEmpty) {
    const zvk_testing::TempDir dir;
    EXPECT_TRUE(recent_matches(dir.path() / "matches.ron", 5).empty());
    // A directory is no regular file, so the read fails and the list stays empty.
    EXPECT_TRUE(recent_matches(dir.path(), 5).empty());
    EXPECT_TRUE(recent_matches(dir.write("empty.ron", ""), 5).empty());
}

}  // namespace
}  // namespace zvk_launcher::saves
