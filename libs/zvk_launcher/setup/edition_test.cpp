/*
 * Checks the edition list parser on handmade text, on lines it must refuse and on the list that
 * ships, then the name helpers it builds on. The handmade texts mix letter case, separators,
 * spacing and line endings, so the expected values show what is normalised and what is kept.
 */
#include "zvk_launcher/setup/edition.hpp"

#include <gtest/gtest.h>

#include <string>

#include "zvk_core/text.hpp"
#include "zvk_launcher/setup/names.hpp"

namespace zvk_launcher::setup {
namespace {

// Both are 64 characters long. This one is already lower case, while the next has capitals and a
// digit, so a digest stored without lowering would show.
const std::string a64(64, 'a');
const std::string b64 = std::string(63, 'B') + "9";

TEST(Edition, ReadsEveryLineKind) {
    // Covers a carriage return, runs of spaces, trailing comments and a repeated `edition` line in
    // one text.
    const std::string text = "# made by hand\r\n"
                             "edition old Old one\n"
                             "edition usa  USA disc (English)  # the later one counts\r\n"
                             "\n"
                             "exe unwrapped  " + b64 + "  \n"
                             "exe retail " + a64 + "\n" +
                             b64 + " \\Audio\\English\\DAT.dat\n" +
                             a64 + "   audio/french/dat.dat\n" +
                             a64 + " /Root/X.TXT\n" +
                             b64 + " root/x.txt\n"
                             "   # only a comment\n";
    const auto edition = Edition::parse(text);
    ASSERT_TRUE(edition) << edition.error().text();
    EXPECT_EQ(edition->id, "usa");
    EXPECT_EQ(edition->name, "USA disc (English)");
    EXPECT_EQ(edition->unwrapped, std::vector<std::string>{zvk_core::ascii_lower(b64)});
    EXPECT_EQ(edition->retail, std::vector<std::string>{a64});
    // Four file lines give three entries: "/Root/X.TXT" and "root/x.txt" normalise to the same
    // name, and the second digest replaces the first.
    const std::map<std::string, std::string> files = {{"audio/english/dat.dat", zvk_core::ascii_lower(b64)},
                                                      {"audio/french/dat.dat", a64},
                                                      {"root/x.txt", zvk_core::ascii_lower(b64)}};
    EXPECT_EQ(edition->files, files);
    EXPECT_EQ(edition->languages(), (std::vector<std::string>{"english", "french"}));
}

TEST(Edition, RefusesBadLinesWithTheirNumber) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"edition t T\n# two\n\n" + a64 + " a\nexe other " + a64 + "  # why\n", "line 5: exe other " + a64},
        {"edition t T\nexe retail\n", "line 2: exe retail"},
        {"edition\n", "line 1: edition"},
        {"edition t\n", "line 1: edition t"},
        {"edition t T\n" + a64.substr(1) + " a\n", "line 2: " + a64.substr(1) + " a"},
        {"edition t T\n" + std::string(63, 'a') + "g a\n", "line 2: " + std::string(63, 'a') + "g a"},
        {"edition t T\nfile name\n", "line 2: file name"},
        {"edition t T\n" + a64 + "\n", "line 2: " + a64},
        {"# nothing\n" + a64 + " a\n", "no `edition` line"},
        {"", "no `edition` line"},
    };
    for (const auto& c : cases) {
        const auto edition = Edition::parse(c.text);
        ASSERT_FALSE(edition) << c.text;
        EXPECT_EQ(edition.error().text(), c.error) << c.text;
    }
}

// Pins the id, the display name and the opening of the compiled-in text, so regenerating the list
// with another heading fails here.
TEST(Edition, TheShippedListReads) {
    const auto editions = shipped();
    ASSERT_EQ(editions.size(), 1u);
    EXPECT_EQ(editions[0].id, "usa");
    EXPECT_EQ(editions[0].name, "USA disc (English, French, Spanish)");
    EXPECT_TRUE(shipped_text().starts_with(
        "# USA disc (English, French, Spanish): SHA-256 of the game files the remaster reads, made by `zvk-launcher "
        "hashes` (hashes\n# and file names only, no game data).\nedition usa USA disc (English, French, Spanish)\n"));
}

TEST(Names, NormaliseAndFindTheSpeechLanguage) {
    // Leading separators go and backslashes turn round, but "./" and doubled slashes inside the
    // name stay.
    EXPECT_EQ(normalize("\\\\Audio\\ENGLISH/./x//Dat.DAT"), "audio/english/./x//dat.dat");
    EXPECT_EQ(normalize("///"), "");
    // Lowering is for ASCII letters only, so accented capitals are kept.
    EXPECT_EQ(normalize("Été/À"), "Été/À");
    // The language is the folder right under "audio/", unless it is one of the shared folders; an
    // empty folder name gives an empty string, not none.
    const struct {
        const char* name;
        std::optional<std::string> language;
    } cases[] = {
        {"audio/english/dat.dat", "english"}, {"audio/spanish/sub/x", "spanish"}, {"audio/banks.dat", std::nullopt},
        {"audio/music/dat.dat", std::nullopt}, {"audio/cats/x", std::nullopt},   {"audio/teams/x", std::nullopt},
        {"audio/spchcmn/x", std::nullopt},    {"audio/stadium/x", std::nullopt}, {"root/english/dat.dat", std::nullopt},
        {"audio//x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(speech_language(c.name), c.language) << c.name;
    // The first two bytes show that leading zeros are written.
    const std::uint8_t bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(hex(bytes), "000fa5ff");
}

}  // namespace
}  // namespace zvk_launcher::setup
