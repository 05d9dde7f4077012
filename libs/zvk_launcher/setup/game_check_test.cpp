/*
 * These tests cover the walk and hashing of a game folder and the scoring of that folder against
 * editions. Each writes a sample game into a temporary folder, alters it with renames, links,
 * pipes, deletions or edits, and compares the result with the unaltered sample. Editions are made
 * by hashing such a folder, so expected digests are computed and not written down. The first group
 * calls game_files and hash_tree directly; the second goes through check_game, which builds on
 * them.
 */
#include "zvk_launcher/setup/game_check.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <fstream>
#include <functional>

#include "testing/game_folder.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_launcher/setup/game_files.hpp"
#include "zvk_launcher/setup/names.hpp"
#include "zvk_launcher/setup/sha256.hpp"

namespace zvk_launcher::setup {
namespace {
namespace fs = std::filesystem;
using zvk_testing::TempDir;

// The edition list of a folder as it is now, from the files' own digests.
Edition edition_of(const fs::path& folder, const std::string& id, const std::string& name) {
    Progress progress;
    const auto digests = hash_tree(folder, progress);
    EXPECT_TRUE(digests) << digests.error().text();
    // Builds the edition's text form, a header line and then one line of digest and name for each
    // file, so the editions used here also pass through the parser.
    std::string text = "edition " + id + " " + name + "\n";
    for (const auto& d : *digests) text += d.digest + " " + d.name + "\n";
    return Edition::parse(text).value();
}

// Keeps the order of the walk, so comparing with a sorted list checks the sorting too.
std::vector<std::string> names_of(const std::vector<GameFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.name);
    return out;
}

// Normalised and then sorted, as game_files returns them. Sorting before normalising could give
// another order, since letter case would count.
std::vector<std::string> all_names() {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : zvk_testing::game_folder::files()) out.push_back(normalize(name));
    std::sort(out.begin(), out.end());
    return out;
}

// Replaces a file that exists and creates the folders above a new one.
void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(GameFiles, WalksTheEntriesInAnyLetterCaseAndHashesInChunks) {
    const TempDir dir;
    zvk_testing::game_folder::write(dir.path());
    // The renamed folders must still be found, and the names must come out as if nothing had been
    // renamed.
    fs::rename(dir.path() / "Audio", dir.path() / "AUDIO");
    fs::rename(dir.path() / "root", dir.path() / "Root");
    put(dir.path() / "ZVK.exe", "not walked");
    put(dir.path() / "other/x", "not walked");
    const auto files = game_files(dir.path());
    EXPECT_EQ(names_of(files), all_names());
    // The name is normalised but the path keeps the spelling on disk, because it is the path that
    // gets opened.
    EXPECT_EQ(files[0].path, dir.path() / "AUDIO" / "banks.dat");

    Progress progress;
    const auto digests = hash_tree(dir.path(), progress);
    ASSERT_TRUE(digests) << digests.error().text();
    std::uint64_t total = 0;
    for (const auto& [name, bytes] : zvk_testing::game_folder::files()) total += bytes.size();
    // The total is set from the file sizes before hashing and done grows with the bytes read, so
    // both must end at the sum of the sample's sizes.
    EXPECT_EQ(progress.total.load(), total);
    EXPECT_EQ(progress.done.load(), total);
    for (const auto& d : *digests) {
        // Digests carry only the name, so the path is looked up in the walk. The file is then
        // hashed in one go, to show that hashing in pieces gives the same digest.
        const auto it = std::find_if(files.begin(), files.end(), [&](const GameFile& f) { return f.name == d.name; });
        std::ifstream in(it->path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(d.digest, hex(Sha256::of({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})))
            << d.name;
    }
}

TEST(GameFiles, EndsLinkLoopsWalksNoFolderTwiceAndSkipsPipes) {
    const TempDir dir;
    zvk_testing::game_folder::write(dir.path());
    // This link and the next both lead back to the game folder itself, which the walk claims
    // before anything else.
    fs::create_directory_symlink("..", dir.path() / "root" / "loop");
    fs::create_directory_symlink("../..", dir.path() / "root" / "balls" / "up");
    // Leads to another top-level folder. Those are all claimed before the first is walked, so its
    // files appear under "stadium/" only.
    fs::create_directory_symlink("../stadium", dir.path() / "root" / "stadium_again");
    // Two routes to one folder below the top level: the first one walked keeps it. The expected
    // names are those under "root/", so root has to be walked before teams.
    fs::create_directory_symlink(dir.path() / "root" / "balls", dir.path() / "teams" / "balls");
    // Only folders are claimed. A link to a file is listed as a file of its own, which is why one
    // name is added to the expected list.
    fs::create_symlink("big.bin", dir.path() / "root" / "big_link.bin");
    // The target does not exist, so stat fails and the entry is skipped without an error.
    fs::create_symlink("nowhere", dir.path() / "root" / "broken");
    ASSERT_EQ(::mkfifo((dir.path() / "root" / "pipe").c_str(), 0644), 0);
    auto expected = all_names();
    expected.push_back("root/big_link.bin");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_of(game_files(dir.path())), expected);
    Progress progress;
    const auto digests = hash_tree(dir.path(), progress);
    ASSERT_TRUE(digests) << digests.error().text();
    EXPECT_EQ(digests->size(), expected.size());
}

TEST(GameFiles, StopEndsTheHashingAfterAChunk) {
    const TempDir dir;
    zvk_testing::game_folder::write(dir.path());
    Progress progress;
    // Set before the start, so the job ends at the first check, which comes after a chunk has been
    // counted. That is why done may be as much as 1 MiB and need not be 0.
    progress.stop = true;
    const auto digests = hash_tree(dir.path(), progress);
    ASSERT_FALSE(digests);
    EXPECT_EQ(digests.error().text(), "stopped");
    EXPECT_LE(progress.done.load(), std::uint64_t{1} << 20);
}

// /proc/self/mem is a regular file that fails its first read (address 0
// is not mapped), for root too.
TEST(GameFiles, AFileThatDoesNotReadFailsWithItsPath) {
    const TempDir dir;
    zvk_testing::game_folder::write(dir.path());
    // The walk follows the link and sees a regular file, so the failure comes from the read. The
    // message names the link's path and not its target.
    fs::create_symlink("/proc/self/mem", dir.path() / "root" / "mem");
    Progress progress;
    const auto digests = hash_tree(dir.path(), progress);
    ASSERT_FALSE(digests);
    EXPECT_EQ(digests.error().text(), (dir.path() / "root" / "mem").string() + ": Input/output error");

    if (::geteuid() == 0) return;  // root opens every file
    fs::remove(dir.path() / "root" / "mem");
    const fs::path locked = dir.path() / "match" / "rules.txt";
    // The walk still lists the file, because stat needs no permission on the file itself; it is
    // the open that is refused.
    fs::permissions(locked, fs::perms::none);
    const auto refused = hash_tree(dir.path(), progress);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), locked.string() + ": Permission denied");
}

// One alteration of a fresh sample folder and the whole result expected from it.
struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    std::string summary;
    std::vector<std::string> changed, missing, extra;
    bool verified = false;
};

TEST(GameCheck, ScoresTheFolderAgainstTheEditions) {
    const TempDir reference;
    zvk_testing::game_folder::write(reference.path());
    const Edition full = edition_of(reference.path(), "t", "Test disc");
    // The expected counts are given relative to this, so they hold when the sample game gains or
    // loses files, as long as French keeps two.
    const std::size_t n = full.files.size();
    // Removing the French folder takes the language away, so its two files are not counted and n -
    // 2 is still verified. Removing only English's fat.ccd leaves dat.dat, so English is present
    // and the file is missing. A locale file may be absent but not altered. Extra names are
    // normalised, while speech keeps the spelling on disk.
    const Case cases[] = {
        {"complete", [](const fs::path&) {}, fmt::format("Verified: Test disc. {} files, speech in English, French.", n),
         {}, {}, {}, true},
        {"one language gone",
         [](const fs::path& d) { fs::remove_all(d / "Audio" / "French"); },
         fmt::format("Verified: Test disc. {} files, speech in English.", n - 2), {}, {}, {}, true},
        {"a file of a present language gone",
         [](const fs::path& d) { fs::remove(d / "Audio" / "English" / "fat.ccd"); },
         fmt::format("Test disc, with differences: {} files match, 0 differ, 1 missing, 0 not in it; speech in "
                     "English, French.", n - 1),
         {}, {"audio/english/fat.ccd"}, {}, false},
        {"a locale file gone", [](const fs::path& d) { fs::remove(d / "Locale" / "en.txt"); },
         fmt::format("Verified: Test disc. {} files, speech in English, French.", n - 1), {}, {}, {}, true},
        {"a locale file altered", [](const fs::path& d) { put(d / "Locale" / "en.txt", "other"); },
         fmt::format("Test disc, with differences: {} files match, 1 differ, 0 missing, 0 not in it; speech in "
                     "English, French.", n - 1),
         {"locale/en.txt"}, {}, {}, false},
        {"a stray file", [](const fs::path& d) { put(d / "teams" / "usa" / "Stray.TXT", "x"); },
         fmt::format("Test disc, with differences: {} files match, 0 differ, 0 missing, 1 not in it; speech in "
                     "English, French.", n),
         {}, {}, {"teams/usa/stray.txt"}, false},
        {"speech folders spelled otherwise",
         [](const fs::path& d) { fs::rename(d / "Audio" / "French", d / "Audio" / "FRENCH"); },
         fmt::format("Verified: Test disc. {} files, speech in English, FRENCH.", n), {}, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that one alteration does not carry over to the next.
        const TempDir dir;
        zvk_testing::game_folder::write(dir.path());
        c.change(dir.path());
        Progress progress;
        const auto check = check_game(dir.path(), progress, {full});
        ASSERT_TRUE(check) << check.error().text();
        EXPECT_EQ(check->summary(), c.summary);
        EXPECT_EQ(check->changed, c.changed);
        EXPECT_EQ(check->missing, c.missing);
        EXPECT_EQ(check->extra, c.extra);
        EXPECT_EQ(check->verified, c.verified);
        EXPECT_EQ(check->edition, "t");
        EXPECT_EQ(check->folder_name(), "t");
        EXPECT_EQ(check->bytes, progress.total.load());
        // The sample is larger than two of hash_tree's 1 MiB chunks, so the byte count is not that
        // of a trivial folder.
        EXPECT_GT(check->bytes, std::uint64_t{2} << 20);
    }
}

TEST(GameCheck, NoMatchingDigestIsNoEditionAndEveryFileExtra) {
    const TempDir reference, dir;
    zvk_testing::game_folder::write(reference.path());
    const Edition full = edition_of(reference.path(), "t", "Test disc");
    // One added byte changes each digest while the names stay the same, so names alone must not
    // select an edition.
    for (const auto& [name, bytes] : zvk_testing::game_folder::files()) put(dir.path() / name, bytes + "!");
    Progress progress;
    const auto check = check_game(dir.path(), progress, {full});
    ASSERT_TRUE(check);
    EXPECT_EQ(check->summary(), "An edition the remaster has not been tested with; speech in English, French.");
    // The extra files come from a sorted map, so they can be compared with the sorted names
    // directly.
    EXPECT_EQ(check->extra, all_names());
    EXPECT_TRUE(check->changed.empty());
    EXPECT_TRUE(check->missing.empty());
    EXPECT_FALSE(check->edition);
    EXPECT_EQ(check->folder_name(), "custom");
}

TEST(GameCheck, TheBestEditionWinsAndTheLaterOnATie) {
    const TempDir dir;
    zvk_testing::game_folder::write(dir.path());
    const Edition full = edition_of(dir.path(), "full", "Full");
    Edition partial = full;
    partial.id = "partial";
    // This edition can match at most n - 1 files where the full one matches n.
    partial.files.erase(partial.files.begin());
    Edition twin = full;
    twin.id = "twin";
    Progress progress;
    // Both orders are tried, so it is the score that decides here and not the place in the list.
    // The twin has the same files, ties at n, and wins only by coming later.
    EXPECT_EQ(check_game(dir.path(), progress, {full, partial})->edition, "full");
    EXPECT_EQ(check_game(dir.path(), progress, {partial, full})->edition, "full");
    EXPECT_EQ(check_game(dir.path(), progress, {full, twin})->edition, "twin");
}

TEST(GameCheck, AFolderWithoutTheRequiredEntriesIsNotHashed) {
    const TempDir dir;
    zvk_testing::game_folder::write(dir.path());
    fs::remove_all(dir.path() / "teams");
    fs::remove_all(dir.path() / "root");
    Progress progress;
    // An empty edition list is enough, since the result is returned before editions are looked at.
    const auto check = check_game(dir.path(), progress, {});
    ASSERT_TRUE(check);
    // Listed in the order of kRequiredEntries, not in the order of removal above.
    EXPECT_EQ(check->absent, (std::vector<std::string>{"root", "teams"}));
    EXPECT_EQ(check->summary(), "Not the game's files: root, teams missing.");
    // Still 0 because hash_tree, which sets the total, was never called.
    EXPECT_EQ(progress.total.load(), 0u);
    EXPECT_TRUE(check->extra.empty());
    EXPECT_EQ(check->bytes, 0u);
}

}  // namespace
}  // namespace zvk_launcher::setup
