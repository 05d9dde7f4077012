/*
 * Checks how a saved card and the rules file beside it are kept together on disk. The rules list
 * is printed and parsed as text, a card write puts down the save and then adds to the file the
 * rules it lacks, and a removal takes both files. Each test works in its own temporary folder,
 * mostly through the Saves helper, so tests share no files. The last test sets environment
 * variables and checks which folder the card and the key file are looked up in.
 */
#include "zvk_game/record/save_card.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "testing/file_size_limit.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"
#include "zvk_game/record/keys_file.hpp"

namespace {

namespace rec = zvk_game::record;
namespace mc = zvk_vrell::memcard;
namespace fs = std::filesystem;
using zvk_testing::text_of;

// The bytes count up from the seed and wrap past 255, so bytes_of(3, 255) gives 255, 0, 1. Another
// seed gives other contents, which shows which write is on disk.
std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i);
    return out;
}

// Directory iteration has no set order, so the names are sorted before they are compared with a
// fixed list.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Members are initialised in the order they are declared, so dir has to stay above the paths built
// from it. The saves folder is not created here: a first write that succeeds shows that the writer
// makes it.
struct Saves {
    zvk_testing::TempDir dir;
    fs::path folder = dir.path() / "saves";
    fs::path file = folder / "Tobble Bramwick - Skyhoop WC";
    fs::path rules = folder / "Tobble Bramwick - Skyhoop WC.remaster.ron";
    rec::SaveCard card(rec::Rules rules) const { return rec::SaveCard(mc::DirCard(folder, file), std::move(rules)); }
};

const rec::Rules kTest = {{"local.test-rules", "1.2.0"}};

TEST(SaveRules, PathReadAndParse) {
    EXPECT_EQ(rec::rules_path("/s/Card"), fs::path("/s/Card.remaster.ron"));
    // The suffix is appended to the whole path and replaces no extension, so an empty file name
    // still gets one.
    EXPECT_EQ(rec::rules_path("/s/"), fs::path("/s/.remaster.ron"));
    EXPECT_EQ(rec::rules_path("Card"), fs::path("Card.remaster.ron"));

    // Both entries share a pack name and differ only in version. A list keyed by name alone would
    // lose one of them on the way through text and back.
    const rec::Rules two = {{"a", "1"}, {"a", "2"}};
    auto text = rec::rules_text(two);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "SaveRules(\n    rules: [\n        (\"a\", \"1\"),\n        (\"a\", \"2\"),\n    ],\n)\n");
    EXPECT_EQ(rec::parse_rules(*text), two);
    // The struct name may be left out, and an unknown field is skipped; a missing rules field
    // counts as an empty list, not as an error.
    EXPECT_EQ(rec::parse_rules("()"), rec::Rules{});
    EXPECT_EQ(rec::parse_rules("SaveRules(other: 3)"), rec::Rules{});
    // Wrong struct names, short tuples, wrong types and a repeated field must give no value at
    // all, not a partial list.
    for (const char* bad : {"", "Other(rules: [])", "(rules: [(\"a\")])", "(rules: [(1, \"2\")])", "(rules: 5)",
                            "(rules: [], rules: [])"})
        EXPECT_FALSE(rec::parse_rules(bad)) << bad;

    Saves s;
    EXPECT_EQ(rec::read_rules(s.file), rec::Rules{});  // missing
    fs::create_directories(s.folder);
    // The text breaks off inside the list. Where parse_rules gives no value, read_rules turns the
    // failure into an empty list.
    s.dir.write("saves/Tobble Bramwick - Skyhoop WC.remaster.ron", "(rules: [(\"x\", \"1\"), ");
    EXPECT_EQ(rec::read_rules(s.file), rec::Rules{});  // malformed
    s.dir.write("saves/Tobble Bramwick - Skyhoop WC.remaster.ron", *text);
    EXPECT_EQ(rec::read_rules(s.file), two);
}

TEST(SaveCard, WritesTheCardThenTheRulesOnlyWhenTheyGrow) {
    Saves s;
    rec::SaveCard card = s.card(kTest);
    EXPECT_EQ(card.write(bytes_of(64, 1)), mc::kWritten);
    EXPECT_EQ(zvk_core::read_file(s.file).value(), bytes_of(64, 1));
    EXPECT_EQ(rec::read_rules(s.file), kTest);
    EXPECT_EQ(text_of(s.rules), "SaveRules(\n    rules: [\n        (\"local.test-rules\", \"1.2.0\"),\n    ],\n)\n");

    // Unchanged packs leave the file alone, even a hand-edited one.
    s.dir.write("saves/Tobble Bramwick - Skyhoop WC.remaster.ron", "SaveRules(rules: [(\"local.test-rules\", \"1.2.0\")])");
    EXPECT_EQ(card.write(bytes_of(64, 2)), mc::kWritten);
    EXPECT_EQ(text_of(s.rules), "SaveRules(rules: [(\"local.test-rules\", \"1.2.0\")])");
    // Gone again: written again.
    fs::remove(s.rules);
    // The same card object has to look at the disk on each write; if it remembered what it wrote
    // before, the removed file would not come back.
    EXPECT_EQ(card.write(bytes_of(64, 3)), mc::kWritten);
    EXPECT_EQ(rec::read_rules(s.file), kTest);

    // Another version of the same pack joins the list after the older one.
    rec::SaveCard newer = s.card({{"local.test-rules", "1.3.0"}, {"local.test-rules", "1.2.0"}});
    // This card lists 1.3.0 first, yet the file ends up with 1.2.0 first: entries already on disk
    // keep their place and only missing ones are appended.
    EXPECT_EQ(newer.write(bytes_of(64, 4)), mc::kWritten);
    EXPECT_EQ(rec::read_rules(s.file), (rec::Rules{{"local.test-rules", "1.2.0"}, {"local.test-rules", "1.3.0"}}));
    EXPECT_EQ(zvk_core::read_file(s.file).value(), bytes_of(64, 4));
    // Four writes leave one .old file and no temporary file.
    EXPECT_EQ(names_in(s.folder), (std::vector<std::string>{"Tobble Bramwick - Skyhoop WC",
                                                            "Tobble Bramwick - Skyhoop WC.old",
                                                            "Tobble Bramwick - Skyhoop WC.remaster.ron"}));
}

TEST(SaveCard, NoGameplayPacksAndNoRulesFileMakeNoRulesFile) {
    Saves s;
    rec::SaveCard card = s.card({});
    EXPECT_EQ(card.write(bytes_of(10, 1)), mc::kWritten);
    EXPECT_FALSE(fs::exists(s.rules));
    // A malformed file reads as empty: the next write with packs rewrites it.
    s.dir.write("saves/Tobble Bramwick - Skyhoop WC.remaster.ron", "garbage(");
    // This card carries no packs, so nothing can be missing from the file and the garbage stays
    // byte for byte.
    EXPECT_EQ(card.write(bytes_of(10, 2)), mc::kWritten);
    EXPECT_EQ(text_of(s.rules), "garbage(");
    EXPECT_EQ(s.card(kTest).write(bytes_of(10, 3)), mc::kWritten);
    EXPECT_EQ(rec::read_rules(s.file), kTest);
}

TEST(SaveCard, AFailedCardWriteKeepsTheOldCardAndTouchesNoRules) {
    Saves s;
    // Saved with no packs, so a rules file found later could only come from the failed write.
    ASSERT_EQ(s.card({}).write(bytes_of(100, 1)), mc::kWritten);
    rec::SaveCard card = s.card(kTest);
    std::uint8_t status = 0;
    {
        // The 10000 bytes go past this limit. The inner block ends the limit object's life before
        // the code below creates and reads files.
        zvk_testing::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        status = card.write(bytes_of(10000, 2));
    }
    EXPECT_EQ(status, mc::kWriteFailed);
    EXPECT_EQ(zvk_core::read_file(s.file).value(), bytes_of(100, 1));
    // No ".old" yet: the save the failed write would have replaced is still
    // the card itself.
    EXPECT_EQ(names_in(s.folder), (std::vector<std::string>{"Tobble Bramwick - Skyhoop WC"}));

    // A folder in the way of the card's folder: not opened.
    zvk_testing::TempDir t;
    // The blocker is a plain file, so the card's folder can be neither opened nor created, and the
    // status differs from that of a write that began and failed.
    const fs::path blocker = t.write("blocker", "x");
    rec::SaveCard blocked(mc::DirCard(blocker, blocker / "card"), kTest);
    EXPECT_EQ(blocked.write(bytes_of(10, 1)), mc::kWriteNotOpened);
}

TEST(SaveCard, ARulesFileThatCannotBeWrittenIsReportedAndTheCardStillSaves) {
    Saves s;
    // A folder with something in it stands at the rules path, so no file can be renamed over it
    // and a plain remove cannot clear it.
    fs::create_directories(s.rules / "in the way");
    testing::internal::CaptureStderr();
    const std::uint8_t status = s.card(kTest).write(bytes_of(10, 1));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, mc::kWritten);
    EXPECT_EQ(zvk_core::read_file(s.file).value(), bytes_of(10, 1));
    // Searching from position 0 makes this a prefix test; the reason after the last colon depends
    // on the system and is left open.
    EXPECT_EQ(err.rfind("save rules: " + s.rules.string() + ": ", 0), 0u) << err;
    EXPECT_FALSE(fs::exists(s.folder / "Tobble Bramwick - Skyhoop WC.remaster.ron.part"));
}

TEST(SaveCard, DeletingTakesTheRulesFileAlong) {
    Saves s;
    rec::SaveCard card = s.card(kTest);
    ASSERT_EQ(card.write(bytes_of(10, 1)), mc::kWritten);
    ASSERT_TRUE(fs::exists(s.rules));
    EXPECT_TRUE(card.remove());
    EXPECT_FALSE(card.exists());
    EXPECT_FALSE(fs::exists(s.file));
    EXPECT_FALSE(fs::exists(s.rules));
    // A card already gone leaves a rules file in place.
    s.dir.write("saves/Tobble Bramwick - Skyhoop WC.remaster.ron", "()");
    EXPECT_FALSE(card.remove());
    EXPECT_TRUE(fs::exists(s.rules));
}

TEST(SaveCard, TheSaveFolderIsZvkSaveDirElseTheDocuments) {
    zvk_testing::TempDir t;
    zvk_testing::ScopedEnv env;
    const fs::path title = "Tobble Bramwick - Skyhoop WC";
    // HOME is set as well, to show that ZVK_SAVE_DIR wins. Its folder holds the card directly,
    // with no title folder in between.
    env.set("ZVK_SAVE_DIR", (t.path() / "d").string());
    env.set("HOME", "/home/h");
    auto card = rec::save_card();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->card().folder(), t.path() / "d");
    EXPECT_EQ(card->card().file(), t.path() / "d" / title);
    EXPECT_EQ(rec::rules_path(card->card().file()), t.path() / "d" / "Tobble Bramwick - Skyhoop WC.remaster.ron");
    EXPECT_EQ(rec::keys_file(), t.path() / "d" / "KeyConfig data");

    // USERPROFILE is cleared so that a value from the machine running the test cannot stand in for
    // HOME. Below Documents the title comes twice, as the folder and as the file.
    env.set("ZVK_SAVE_DIR", std::nullopt);
    env.set("USERPROFILE", std::nullopt);
    card = rec::save_card();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->card().file(), "/home/h/Documents/Ovra Games Saves" / title / title);
    // With none of the three variables set there is no place to save, and both lookups give
    // nothing.
    env.set("HOME", std::nullopt);
    EXPECT_FALSE(rec::save_card());
    EXPECT_FALSE(rec::keys_file());
}

}  // namespace
