// Backups of the save: their folders, the pruning of automatic ones, the
// listing, and restoring one over the save.
#include "zvk_launcher/saves/backup.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/file_size_limit.hpp"
#include "testing/run_command.hpp"
#include "testing/save_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"
#include "zvk_launcher/saves/save.hpp"

namespace zvk_launcher::saves {
namespace {
namespace fs = std::filesystem;
namespace ts = zvk_testing::save;
using zvk_testing::text_of;
using namespace std::chrono;

const Clock::time_point kNoon = Clock::time_point{} + seconds(1714564800);  // 2024-05-01 12:00:00 UTC
const std::string kName = "Tobble Bramwick - Skyhoop WC";

// A save (with a companion when asked) and a backups folder.
struct Place {
    // Declared first, since save and backups are built from its path. Neither folder exists until
    // something is written into it, which the tests of a missing save or backups folder rely on.
    zvk_testing::TempDir dir;
    fs::path save = dir.path() / "saves" / kName;
    fs::path backups = dir.path() / "library" / "backups";

    // The companion's name is spelled out here rather than taken from rules_file, so a change of
    // that name shows up in the tests.
    void put_save(const std::vector<std::uint8_t>& bytes, const char* companion = nullptr) const {
        dir.write("saves/" + kName, bytes);
        if (companion) dir.write("saves/" + kName + ".remaster.ron", companion);
    }
    // A backup folder by hand, with a save copy (and companion when asked).
    fs::path put_backup(const std::string& folder, const std::vector<std::uint8_t>& bytes,
                        const char* companion = nullptr) const {
        const fs::path copy = dir.write("library/backups/" + folder + "/" + kName, bytes);
        if (companion) dir.write("library/backups/" + folder + "/" + kName + ".remaster.ron", companion);
        return copy;
    }
    std::vector<std::string> folders() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(backups)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// cmp ends with 0 for equal contents and with something else for a difference or a file it cannot
// open, so a missing file counts as not the same.
bool same_file(const fs::path& a, const fs::path& b) {
    return zvk_testing::run_command("cmp -s " + zvk_testing::shell_quoted(a.string()) + " " +
                                    zvk_testing::shell_quoted(b.string()))
               .status == 0;
}

TEST(Stamp, UtcWithHyphensInTheTime) {
    EXPECT_EQ(stamp(kNoon), "2024-05-01 12-00-00");
    EXPECT_EQ(stamp(kNoon + milliseconds(999)), "2024-05-01 12-00-00");
    EXPECT_EQ(stamp(Clock::time_point{} - hours(1)), "1970-01-01 00-00-00");
    // 951782400 is the start of 29 February 2000, a leap day in a century year, and 86399 more
    // seconds reach its last second.
    EXPECT_EQ(stamp(Clock::time_point{} + seconds(951782400 + 86399)), "2000-02-29 23-59-59");
}

TEST(BackUp, APlayersAndAnAutomaticBackupOfOneSecond) {
    const Place p;
    p.put_save(ts::write({}), "SaveRules()\n");
    const auto mine = back_up(p.save, p.backups, false, kNoon);
    ASSERT_TRUE(mine) << mine.error().text();
    EXPECT_EQ(*mine, p.backups / "2024-05-01 12-00-00" / kName);
    // The same moment as the backup above: the suffix alone gives it a folder of its own.
    const auto before = back_up(p.save, p.backups, true, kNoon);
    ASSERT_TRUE(before) << before.error().text();
    EXPECT_EQ(*before, p.backups / "2024-05-01 12-00-00 before playing" / kName);
    for (const fs::path& copy : {*mine, *before}) {
        EXPECT_TRUE(same_file(copy, p.save));
        EXPECT_TRUE(same_file(rules_file(copy), rules_file(p.save)));
    }
    // A save without a companion: a copy without one.
    fs::remove(rules_file(p.save));
    // One second on makes a new folder, so no companion from the earlier backups lies in it.
    const auto later = back_up(p.save, p.backups, false, kNoon + seconds(1));
    ASSERT_TRUE(later);
    EXPECT_FALSE(fs::exists(rules_file(*later)));
}

TEST(BackUp, AnEighthAutomaticBackupKeepsTheFiveNewestAndEveryPlayersOne) {
    const Place p;
    p.put_save(ts::write({}));
    // Seven automatic ones, from 12:00 to 18:00, written by hand because back_up would prune them
    // as they came.
    for (int i = 0; i < 7; ++i) p.put_backup(stamp(kNoon + hours(i)) + " before playing", ts::write({}));
    // Three of a player's at 11:00, 10:00 and 09:00, older than the automatic ones, to show that
    // age alone does not remove them.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(back_up(p.save, p.backups, false, kNoon - hours(i + 1)));
    EXPECT_EQ(p.folders().size(), 10u);  // a player's backup prunes nothing
    // The eighth, at 19:00: with five kept, those of 12:00, 13:00 and 14:00 go, leaving 3 + 5 = 8
    // folders.
    ASSERT_TRUE(back_up(p.save, p.backups, true, kNoon + hours(7)));
    EXPECT_EQ(p.folders(), (std::vector<std::string>{
                               "2024-05-01 09-00-00", "2024-05-01 10-00-00", "2024-05-01 11-00-00",
                               "2024-05-01 15-00-00 before playing", "2024-05-01 16-00-00 before playing",
                               "2024-05-01 17-00-00 before playing", "2024-05-01 18-00-00 before playing",
                               "2024-05-01 19-00-00 before playing"}));
}

TEST(BackUp, FailuresNameTheBackupsFolderOrTheSave) {
    const Place p;
    // The backup folder can be made, so the failure comes from copying the save, and the error
    // names the save.
    const auto no_save = back_up(p.save, p.backups, false, kNoon);
    ASSERT_FALSE(no_save);
    EXPECT_EQ(no_save.error().text(), p.save.string() + ": No such file or directory");
    p.put_save(ts::write({}));
    // A plain file where a parent folder is needed, so create_directories fails.
    const fs::path blocked = p.dir.write("blocked", "a file");
    const auto in_file = back_up(p.save, blocked / "backups", false, kNoon);
    ASSERT_FALSE(in_file);
    EXPECT_EQ(in_file.error().text().rfind((blocked / "backups").string() + ": ", 0), 0u) << in_file.error().text();
}

TEST(Backups, NewestFirstAndOnlyFoldersWithASaveCopy) {
    const Place p;
    EXPECT_TRUE(backups(p.backups).empty());  // no folder
    const auto save = ts::write({});
    p.put_backup("2024-05-01 12-00-00", save);
    p.put_backup("2024-05-02 08-00-00 before playing", save);
    p.put_backup("2024-05-01 12-00-00 before playing", save);
    // With the suffix twice the entry is still automatic, and both are taken off its name.
    p.put_backup("2023-01-01 00-00-00 before playing before playing", save);
    // A plain file among the folders: joined with the save's name it gives no regular file, so it
    // is skipped, as is the folder below that has no copy.
    p.dir.write("library/backups/stray file", "x");
    p.dir.write("library/backups/2025-01-01 00-00-00/other", "no save copy");
    fs::create_directories(p.backups / "2026-01-01 00-00-00" / kName);  // a folder, not a copy
    const auto list = backups(p.backups);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], (Backup{p.backups / "2024-05-02 08-00-00 before playing" / kName, "2024-05-02 08-00-00", true}));
    // The two of one second have equal names once the suffix is off, and their order follows the
    // directory, so the test asks that just one of them is automatic, not which.
    EXPECT_EQ(list[1].name, "2024-05-01 12-00-00");
    EXPECT_EQ(list[2].name, "2024-05-01 12-00-00");
    EXPECT_NE(list[1].automatic, list[2].automatic);
    EXPECT_EQ(list[3], (Backup{p.backups / "2023-01-01 00-00-00 before playing before playing" / kName,
                               "2023-01-01 00-00-00", true}));
}

TEST(Restore, TheCompanionFollowsTheCopy) {
    const Place p;
    // Different last_used values make the three saves differ in content, so same_file can tell
    // which one is in place.
    const auto old_save = ts::write({.last_used = 1});
    const auto with = p.put_backup("2024-04-01 10-00-00", ts::write({.last_used = 2}), "SaveRules(rules: [(\"a\", \"1\")])\n");
    const auto without = p.put_backup("2024-04-02 10-00-00", ts::write({.last_used = 3}));
    p.put_save(old_save, "SaveRules(rules: [(\"old\", \"1\")])\n");

    ASSERT_TRUE(restore(with, p.save, p.backups, kNoon));
    EXPECT_TRUE(same_file(p.save, with));
    EXPECT_TRUE(same_file(rules_file(p.save), rules_file(with)));
    // First a player's backup of the save as it was.
    const fs::path kept = p.backups / "2024-05-01 12-00-00" / kName;
    EXPECT_EQ(zvk_core::read_file(kept).value(), old_save);
    EXPECT_EQ(text_of(rules_file(kept)), "SaveRules(rules: [(\"old\", \"1\")])\n");

    // A second later, so the backup of the save being replaced gets its own folder rather than
    // that of the first restore.
    ASSERT_TRUE(restore(without, p.save, p.backups, kNoon + seconds(1)));
    EXPECT_TRUE(same_file(p.save, without));
    EXPECT_FALSE(fs::exists(rules_file(p.save)));
    // Two put there by hand and one from each restore.
    EXPECT_EQ(backups(p.backups).size(), 4u);
    EXPECT_FALSE(fs::exists(p.save.string() + ".part"));

    // Into a save folder that is not there yet: no backup, the folder made.
    const Place empty;
    // With no save to keep, restore skips back_up, so no backups folder is made either.
    ASSERT_TRUE(restore(with, empty.save, empty.backups, kNoon));
    EXPECT_TRUE(same_file(empty.save, with));
    EXPECT_TRUE(backups(empty.backups).empty());
}

TEST(Restore, ABackupOfTheSameSecondStillRestoresItsOwnCompanion) {
    const Place p;
    // The folder name is the stamp of kNoon, so restore's own backup overwrites this copy and its
    // companion with the current save's. What is put back has to come from the bytes read before
    // that.
    const auto copy = p.put_backup("2024-05-01 12-00-00", ts::write({.last_used = 2}), "SaveRules(rules: [(\"b\", \"2\")])\n");
    p.put_save(ts::write({.last_used = 1}), "SaveRules(rules: [(\"old\", \"1\")])\n");
    ASSERT_TRUE(restore(copy, p.save, p.backups, kNoon));
    // Compared with fresh bytes, as the file at copy now holds the old save.
    EXPECT_EQ(zvk_core::read_file(p.save).value(), ts::write({.last_used = 2}));
    EXPECT_EQ(text_of(rules_file(p.save)), "SaveRules(rules: [(\"b\", \"2\")])\n");
}

TEST(Restore, ACopyThatDoesNotParseChangesNoFile) {
    const Place p;
    p.put_save(ts::write({}), "SaveRules()\n");
    const auto bad = p.put_backup("2024-04-01 10-00-00", std::vector<std::uint8_t>(10, 7));
    const auto restored = restore(bad, p.save, p.backups, kNoon);
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().text(), "too short for a save");
    EXPECT_EQ(zvk_core::read_file(p.save).value(), ts::write({}));
    EXPECT_EQ(text_of(rules_file(p.save)), "SaveRules()\n");
    // The one put there by hand: the copy is parsed before back_up is reached, so a refused
    // restore adds no backup.
    EXPECT_EQ(backups(p.backups).size(), 1u);

    const auto missing = restore(p.backups / "gone" / kName, p.save, p.backups, kNoon);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), (p.backups / "gone" / kName).string() + ": No such file or directory");
    // A copy whose checksum does not hold still restores.
    const auto damaged = p.put_backup("2024-04-02 10-00-00", ts::write({.damaged_checksum = true}));
    EXPECT_TRUE(restore(damaged, p.save, p.backups, kNoon));
}

TEST(Restore, AFullDiskLeavesTheSaveAsItWasAndNoTemporary) {
    const Place p;
    const std::vector<std::uint8_t> small = ts::write({.data_size = 1024 / 4 - 8 - 5});
    // The small save has to fit under the limit set below, so that restore's own backup of it
    // succeeds and the failure comes from writing the large copy.
    ASSERT_LE(small.size(), 1024u);
    p.put_save(small);
    const auto big = p.put_backup("2024-04-01 10-00-00", ts::write({.data_size = 100 * 1024 / 4 - 8}));
    zvk_core::Result<void, Error> restored;
    {
        // A limit of 50 KiB for a file, between the two saves, plays the full disk; the inner
        // scope lifts it before the test writes its own file for the comparison.
        zvk_testing::FileSizeLimit limit(50 * 1024);
        ASSERT_TRUE(limit.ok());
        restored = restore(big, p.save, p.backups, kNoon);
    }
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().text().rfind(p.save.string() + ": ", 0), 0u) << restored.error().text();
    const fs::path before = p.dir.write("before", small);
    EXPECT_TRUE(same_file(p.save, before));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(p.save.parent_path())) left.push_back(e.path().filename());
    // One name in the folder means that the ".part" file is gone too.
    EXPECT_EQ(left, std::vector<std::string>{kName});
}

}  // namespace
}  // namespace zvk_launcher::saves
