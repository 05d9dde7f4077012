/*
 * Tests the match log from the text of a timestamp up to two processes writing at once. Most
 * checks append through the real functions into a temporary folder, read the file back as lines
 * and parse each line into a record again, so writer and reader are held to the same form. The
 * failure tests look at both the error text and what is left in the file.
 */
#include "zvk_game/record/match_log.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "testing/file_size_limit.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace rec = zvk_game::record;
using namespace std::chrono;

// Splits on line feeds and drops them; a file that ends in a line feed yields no extra empty line.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
    std::istringstream in(zvk_testing::text_of(path));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The line read back through the object-notation reader.
rec::MatchRecord read_line(const std::string& line) {
    auto doc = ron::parse(line);
    // EXPECT and not ASSERT, since ASSERT returns no value and this function must return a record.
    // The empty record from the next line then fails the caller's comparison.
    EXPECT_TRUE(doc) << line;
    if (!doc) return {};
    auto r = ron::Record::open(doc->value, "Match");
    EXPECT_TRUE(r);
    rec::MatchRecord out;
    EXPECT_TRUE(ron::first_error({r->get("when", out.when), r->get("stadium", out.stadium), r->get("kind", out.kind)}));
    auto pair = [&](std::string_view name) { return ron::as_tuple(**r->require(name), 2, "a pair"); };
    auto teams = pair("teams");
    out.teams = {*ron::as_string((**teams)[0]), *ron::as_string((**teams)[1])};
    auto score = pair("score");
    out.score = {*ron::as_i64((**score)[0]), *ron::as_i64((**score)[1])};
    for (const ron::Value& item : **ron::as_list(**r->require("rules"))) {
        auto p = ron::as_tuple(item, 2, "a pair");
        out.rules.emplace_back(*ron::as_string((**p)[0]), *ron::as_string((**p)[1]));
    }
    return out;
}

// The first score tells records apart. The quote in a team name and the negative score check
// escaping and signs on the way out and back.
rec::MatchRecord sample(std::int64_t home) {
    return {"2026-12-18 07:05:09", "england", {"england", "fra\"nce"}, {home, -3}, "skyhp", {{"a.b", "1.0.0"}, {"c", "2"}}};
}

// The cases sit on edges: times before the epoch are clamped to it, part seconds are cut off, 2000
// has a 29 February, and 2100 goes from 28 February straight to 1 March.
TEST(MatchLog, WhenIsTheUtcSecondOfTheDaysToCivilDate) {
    const std::vector<std::pair<system_clock::time_point, std::string>> cases = {
        {system_clock::time_point{}, "1970-01-01 00:00:00"},
        {system_clock::time_point{} - seconds(1), "1970-01-01 00:00:00"},
        {system_clock::time_point{} - hours(24 * 400), "1970-01-01 00:00:00"},
        {system_clock::time_point{} + seconds(86399), "1970-01-01 23:59:59"},
        {system_clock::time_point{} + milliseconds(951782400999), "2000-02-29 00:00:00"},
        {system_clock::time_point{} + seconds(951868800), "2000-03-01 00:00:00"},
        {system_clock::time_point{} + seconds(4107542399), "2100-02-28 23:59:59"},
        {system_clock::time_point{} + seconds(4107542400), "2100-03-01 00:00:00"},
        {system_clock::time_point{} + seconds(1797577509), "2026-12-18 07:05:09"},
    };
    for (const auto& [time, text] : cases) EXPECT_EQ(rec::when_text(time), text);
}

TEST(MatchLog, ALineIsTheCompactRecordWithoutNameOrBlanks) {
    auto line = rec::match_line(sample(7));
    ASSERT_TRUE(line) << line.error();
    // Compared byte for byte, with field order, escaped quote and final line feed, so a change in
    // the log's form shows up here.
    EXPECT_EQ(*line,
              "(when:\"2026-12-18 07:05:09\",stadium:\"england\",teams:(\"england\",\"fra\\\"nce\"),score:(7,-3),"
              "kind:\"skyhp\",rules:[(\"a.b\",\"1.0.0\"),(\"c\",\"2\")])\n");
    // Without gameplay packs the field stays, as an empty list.
    rec::MatchRecord bare = sample(0);
    bare.rules.clear();
    EXPECT_NE(rec::match_line(bare)->find(",rules:[])\n"), std::string::npos);
}

TEST(MatchLog, AppendsOneReadableLinePerMatchMakingTheFolders) {
    zvk_testing::TempDir t;
    const auto log = t.path() / "lib" / "deeper" / "matches.ron";
    ASSERT_TRUE(rec::append_match(log, sample(1)));
    // log_match takes the time from the clock, so the checks below test only the length of its
    // timestamp: a ten-character date, a blank and an eight-character time make 19.
    ASSERT_TRUE(rec::log_match(log, "germany", "usa", "germany", 4, 5, "chall"));
    const auto lines = lines_of(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(read_line(lines[0]), sample(1));
    const rec::MatchRecord now = read_line(lines[1]);
    EXPECT_EQ(now.when.size(), 19u);
    EXPECT_EQ(now.stadium, "germany");
    EXPECT_EQ(now.teams, (std::pair<std::string, std::string>{"usa", "germany"}));
    EXPECT_EQ(now.score, (std::pair<std::int64_t, std::int64_t>{4, 5}));
    EXPECT_EQ(now.kind, "chall");
    for (const auto& line : lines) EXPECT_EQ(line.rfind("(when:\"", 0), 0u) << line;
}

// Forces a short write, then checks that the log is as it was and that the next append still
// starts on a line of its own.
TEST(MatchLog, AWriteCutShortLeavesTheEarlierLinesAndNoPartLine) {
    zvk_testing::TempDir t;
    const auto log = t.path() / "matches.ron";
    ASSERT_TRUE(rec::append_match(log, sample(1)));
    const std::string before = zvk_testing::text_of(log);
    rec::MatchRecord big = sample(2);
    // The earlier line is far below 4096 bytes and this one goes past it, so the write begins and
    // is cut off at the limit.
    big.kind = std::string(8000, 'k');
    zvk_core::Result<void, std::string> appended;
    {
        // Kept to its own block so that the limit covers this one append and not the later one.
        zvk_testing::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        appended = rec::append_match(log, big);
    }
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error().rfind(log.string() + ": ", 0), 0u) << appended.error();
    // Equal bytes show that the part line was removed, not just ended with a line feed.
    EXPECT_EQ(zvk_testing::text_of(log), before);
    ASSERT_TRUE(rec::append_match(log, sample(3)));
    const auto lines = lines_of(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(read_line(lines[1]), sample(3));
}

// With neither variable there is no library folder, so there is no log path either.
TEST(MatchLog, TheLogLivesInThePackLibrary) {
    zvk_testing::ScopedEnv env;
    env.set("XDG_DATA_HOME", "/data");
    EXPECT_EQ(rec::match_log_path(), std::filesystem::path("/data/zvk-remastered/matches.ron"));
    env.set("XDG_DATA_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    EXPECT_FALSE(rec::match_log_path());
}

// Two different steps fail here: making the folder, because a plain file stands in its place, and
// opening the log, because a folder has its name. The first error names the folder and the second
// the log.
TEST(MatchLog, FolderAndFileErrorsNameThePath) {
    zvk_testing::TempDir t;
    const auto blocker = t.write("file", "x");
    auto in_file = rec::append_match(blocker / "matches.ron", sample(1));
    ASSERT_FALSE(in_file);
    EXPECT_EQ(in_file.error().rfind(blocker.string() + ": ", 0), 0u) << in_file.error();
    std::filesystem::create_directories(t.path() / "dir.ron");
    auto on_folder = rec::append_match(t.path() / "dir.ron", sample(1));
    ASSERT_FALSE(on_folder);
    EXPECT_EQ(on_folder.error(), (t.path() / "dir.ron").string() + ": Is a directory");
}

// Two children append 200 lines each with no lock between them. Whole lines, the right total and
// the right share for each child show that no write was lost or mixed with another.
TEST(MatchLog, TwoProcessesAppendingAtOnceLeaveWholeLines) {
    zvk_testing::TempDir t;
    const auto log = t.path() / "matches.ron";
    constexpr int kEach = 200;
    std::vector<pid_t> children;
    for (std::int64_t child = 0; child < 2; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must leave through _exit. A normal return would go on running the test program
        // in a second process, and exit would flush buffers copied from the parent.
        if (pid == 0) {
            rec::MatchRecord r = sample(child);
            r.kind = std::string(1000, child ? 'b' : 'a');  // long lines, so a torn write would show
            bool ok = true;
            // After a first failure no more lines are appended, and the child reports it through
            // its status.
            for (int i = 0; i < kEach; ++i) ok = ok && rec::append_match(log, r).has_value();
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // Both children have to be finished before the file is read, or the count could come up short.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto lines = lines_of(log);
    ASSERT_EQ(lines.size(), 2u * kEach);
    int first = 0;
    for (const auto& line : lines) {
        const rec::MatchRecord r = read_line(line);
        // The score says which child wrote the line, so the thousand letters must all be that
        // child's.
        ASSERT_EQ(r.kind, std::string(1000, r.score.first ? 'b' : 'a'));
        first += r.score.first == 0;
    }
    // With 400 lines in total, 200 from the first child leaves 200 for the second.
    EXPECT_EQ(first, kEach);
}

}  // namespace
