/*
 * Runs `import` on a generated game folder and executable, with a temporary directory as the
 * library, and compares the resulting folder tree, file contents and profile. `Checked` supplies
 * the input with its check results, and `tree` turns a folder into a sorted list that two states
 * can be compared by. The cases cover a first import, a replacement, a stop, refused checks and a
 * damaged profile.
 */
#include "zvk_launcher/setup/import.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/exe_writer.hpp"
#include "testing/game_folder.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_packs/profile.hpp"

namespace zvk_launcher::setup {
namespace {
namespace fs = std::filesystem;
using zvk_testing::TempDir;
using zvk_testing::text_of;

// A checked folder and executable, as the set-up page hands them over.
struct Checked {
    // Must stay the first member: members are initialised in declaration order, and `game` is
    // built from its path.
    TempDir dir;
    fs::path game = dir.path() / "game";
    fs::path exe;
    GameCheck game_check;
    ExeCheck exe_check;

    // The executable is written beside the game folder, not in it, so `tree(game)` does not list
    // it.
    Checked() {
        zvk_testing::game_folder::write(game);
        exe = dir.write("ZVK.exe", zvk_testing::exe::game_exe(
                                       {.load_sets = {{.slot = 0, .name = "Set", .entries = {{"a", "b"}}}},
                                        .cards = zvk_testing::exe::card_table()}));
        check();
    }
    // Has to be called again after a test changes the game folder, or `import` would judge it by
    // the old result. A missing entry still gives a value, with the entry noted in it; `value()`
    // throws only on an error.
    void check() {
        Progress progress;
        game_check = check_game(game, progress, {}).value();
        exe_check = check_exe(exe, {});
    }
};

// Paths are relative to `root` and folders end in a slash, so a file and a folder of one name
// differ. The listing order is unspecified, hence the sort. Contents are not compared.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(e.path().lexically_relative(root).string() + (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Import, CopiesTheWalkedFilesAndTheExeAndPointsTheProfileAtThem) {
    const Checked checked;
    const TempDir library;
    Progress progress;
    const auto profile_path = import(checked.game_check, checked.exe_check, library.path(), progress);
    ASSERT_TRUE(profile_path) << profile_path.error().text();
    EXPECT_EQ(*profile_path, library.path() / "profile.ron");
    const fs::path target = library.path() / "game" / "custom";
    EXPECT_EQ(game_dir(library.path(), checked.game_check), target);
    auto expected = tree(checked.game);
    expected.push_back("ZVK.exe");
    // Upper-case Z (0x5A) sorts before lower-case letters (from 0x61), so the name just appended
    // has to be moved into place.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tree(target), expected);
    for (const auto& [name, bytes] : zvk_testing::game_folder::files()) EXPECT_EQ(text_of(target / name), bytes) << name;
    EXPECT_EQ(text_of(target / "ZVK.exe"), text_of(checked.exe));
    // Equal only if the bytes copied match the sizes summed beforehand; the executable is in
    // neither number.
    EXPECT_EQ(progress.done.load(), progress.total.load());
    EXPECT_FALSE(fs::exists(library.path() / "game" / ".custom.importing"));

    const auto profile = zvk_packs::Profile::read(*profile_path).value();
    EXPECT_EQ(profile.data, target);
    EXPECT_EQ(profile.exe, target / "ZVK.exe");
    // The library held no profile, so fields that the import does not set keep their defaults.
    EXPECT_TRUE(profile.packs.empty());
    EXPECT_FALSE(profile.packs_dir);
}

TEST(Import, ASecondImportReplacesTheWholeFolderAndKeepsTheProfilesPacks) {
    Checked checked;
    const TempDir library;
    // Each field set here has to survive both imports, except `data`, which must be replaced.
    zvk_packs::Profile before;
    before.packs_dir = library.path() / "my packs";
    before.packs = {{"a.pack", true}, {"b.pack", false}};
    before.loadouts = {{"cup", {{"b.pack", true}}}};
    before.data = "/old/data";
    ASSERT_TRUE(before.write(library.path() / "profile.ron"));
    Progress progress;
    ASSERT_TRUE(import(checked.game_check, checked.exe_check, library.path(), progress));
    // Tells replacing from merging: if the second import copied over the first, this file would
    // still be in the target.
    fs::remove(checked.game / "root" / "big.bin");
    checked.check();
    const auto again = import(checked.game_check, checked.exe_check, library.path(), progress);
    ASSERT_TRUE(again) << again.error().text();
    const fs::path target = library.path() / "game" / "custom";
    EXPECT_FALSE(fs::exists(target / "root" / "big.bin"));
    EXPECT_TRUE(fs::exists(target / "root" / "empty.txt"));
    // Nothing but the copy is left in the game folder.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(library.path() / "game")) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"custom"});
    auto after = zvk_packs::Profile::read(library.path() / "profile.ron").value();
    EXPECT_EQ(after.data, target);
    EXPECT_EQ(after.exe, target / "ZVK.exe");
    // With the two changed fields put back, one comparison covers everything else in the profile.
    after.data = before.data;
    after.exe = before.exe;
    EXPECT_EQ(after, before);
}

TEST(Import, StoppingLeavesTheEarlierCopyAsItWas) {
    const Checked checked;
    const TempDir library;
    Progress first;
    ASSERT_TRUE(import(checked.game_check, checked.exe_check, library.path(), first));
    const fs::path target = library.path() / "game" / "custom";
    const auto before = tree(target);
    const auto profile = text_of(library.path() / "profile.ron");
    Progress progress;
    // Set before the import begins. The flag is read after each file, so the first one is still
    // copied, which is why `done` ends above 0 but below `total`.
    progress.stop = true;
    const auto stopped = import(checked.game_check, checked.exe_check, library.path(), progress);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().text(), "stopped");
    EXPECT_GT(progress.done.load(), 0u);
    EXPECT_LT(progress.done.load(), progress.total.load());
    EXPECT_FALSE(fs::exists(library.path() / "game" / ".custom.importing"));
    EXPECT_EQ(tree(target), before);
    EXPECT_EQ(text_of(library.path() / "profile.ron"), profile);
}

TEST(Import, RefusesWhatTheChecksRefusedAndTouchesNothing) {
    Checked checked;
    const TempDir library;
    Progress progress;
    ExeCheck protected_exe = checked.exe_check;
    // Only the verdict is swapped; the game check stays good, so the refusal must come from the
    // executable.
    protected_exe.verdict = {Protected{}};
    auto refused = import(checked.game_check, protected_exe, library.path(), progress);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), protected_exe.verdict.message());
    ExeCheck not_game = checked.exe_check;
    not_game.verdict = {NotGame{"why"}};
    EXPECT_EQ(import(checked.game_check, not_game, library.path(), progress).error().text(),
              "This is not Skyhoop World Cup's ZVK.exe (why).");
    // Here the executable's check is good again and the folder is at fault, so the error is the
    // game check's summary.
    fs::remove_all(checked.game / "teams");
    checked.check();
    EXPECT_EQ(import(checked.game_check, checked.exe_check, library.path(), progress).error().text(),
              "Not the game's files: teams missing.");
    // Both checks come before the first folder is made, so not even "game" may exist.
    EXPECT_TRUE(fs::is_empty(library.path()));
}

TEST(Import, AnUnreadableProfileEndsTheImportWithItsError) {
    const Checked checked;
    const TempDir library;
    // The list and the outer parenthesis are left open, so the text cannot be parsed. The error
    // has to begin with the profile's own path.
    library.write("profile.ron", "(packs: [");
    Progress progress;
    const auto imported = import(checked.game_check, checked.exe_check, library.path(), progress);
    ASSERT_FALSE(imported);
    EXPECT_TRUE(imported.error().text().starts_with((library.path() / "profile.ron").string() + ": "))
        << imported.error().text();
}

}  // namespace
}  // namespace zvk_launcher::setup
