// The studio's file system: the data folder with its overlays, in order.
#include "zvk_studio/startup/game_data.hpp"

#include <gtest/gtest.h>

#include "testing/game_data/game_data.hpp"
#include "testing/pack_writer.hpp"
#include "testing/temp_dir.hpp"

namespace {
namespace fs = std::filesystem;
using zvk_studio::startup::open_game_data;

// A failed read gives the error in brackets, which equals none of the expected texts, so the
// comparison fails and shows the reason.
std::string text_at(const zvk_assets::vfs::Vfs& vfs, const std::string& name) {
    auto bytes = vfs.read(name);
    if (!bytes) return "(" + bytes.error().text() + ")";
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

TEST(StudioGameData, LaterOverlaysWin) {
    const auto& data = zvk_testing::game_data::shared_folder();
    ASSERT_TRUE(data) << data.error();
    const zvk_testing::TempDir dir;
    const fs::path disc = dir.path() / "pack-disc", a = dir.path() / "a", b = dir.path() / "b";
    // A file of the game data itself, and one that only the overlays have.
    auto plain = zvk_assets::vfs::Vfs::open(*data);
    ASSERT_TRUE(plain) << plain.error().text();
    // Any file that the game data really has will do, so its name is taken from the data and not
    // fixed here.
    const std::vector<std::string> names = plain->with_extension("cli");
    ASSERT_FALSE(names.empty());
    const std::string own = names.front();
    for (const auto& [folder, text] : {std::pair{disc, "disc"}, std::pair{a, "A"}, std::pair{b, "B"}}) {
        zvk_testing::write_file(folder, own, text);
        // Written as Only.txt and read below as only.txt, so the test also covers names that
        // differ in case.
        zvk_testing::write_file(folder, "studio/Only.txt", std::string(text) + " only");
    }
    // Only the middle folder has this file, so it must still be found beneath the last overlay,
    // which lacks it.
    zvk_testing::write_file(a, "studio/a.txt", "A's");

    const std::vector<fs::path> all = {disc, a, b};
    auto vfs = open_game_data(*data, all);
    ASSERT_TRUE(vfs) << vfs.error();
    EXPECT_EQ(text_at(*vfs, own), "B");
    EXPECT_EQ(text_at(*vfs, "studio/only.txt"), "B only");
    EXPECT_EQ(text_at(*vfs, "studio/a.txt"), "A's");

    // Leaving off the last folder each time uncovers the one below: the game's own file reads "B",
    // then "A", then "disc".
    const std::vector<fs::path> two = {disc, a};
    vfs = open_game_data(*data, two);
    ASSERT_TRUE(vfs) << vfs.error();
    EXPECT_EQ(text_at(*vfs, own), "A");

    const std::vector<fs::path> one = {disc};
    vfs = open_game_data(*data, one);
    ASSERT_TRUE(vfs) << vfs.error();
    EXPECT_EQ(text_at(*vfs, own), "disc");
    // With `a` no longer laid its file must be gone, which shows that each opening starts afresh.
    EXPECT_FALSE(vfs->exists("studio/a.txt"));
}

TEST(StudioGameData, PacksDiscFoldersGoUnderTheCommandLines) {
    const zvk_testing::TempDir dir;
    zvk_packs::Stack stack;
    // The stack holds its packs top first, while overlays are laid bottom first, so the expected
    // list has these two the other way round.
    for (const char* id : {"top.pack", "bottom.pack"}) {
        const fs::path folder = zvk_testing::write_pack(dir.path() / id, {id});
        // Made before the pack is opened, so that it is there whenever the pack looks for it.
        fs::create_directories(folder / "disc");
        auto pack = zvk_packs::Pack::open(folder);
        ASSERT_TRUE(pack) << pack.error().text();
        stack.packs.push_back(std::move(*pack));
    }
    // A pack without a disc folder lays nothing.
    auto bare = zvk_packs::Pack::open(zvk_testing::write_pack(dir.path() / "bare.pack", {"bare.pack"}));
    ASSERT_TRUE(bare) << bare.error().text();
    stack.packs.push_back(std::move(*bare));
    // These need not exist, as overlay_folders only appends the paths and opens nothing.
    const std::vector<fs::path> mods = {"A", "B"};
    const std::vector<fs::path> expected = {dir.path() / "bottom.pack" / "disc", dir.path() / "top.pack" / "disc", "A", "B"};
    EXPECT_EQ(zvk_studio::startup::overlay_folders(stack, mods), expected);
}

TEST(StudioGameData, FailuresNameTheFolder) {
    const auto& data = zvk_testing::game_data::shared_folder();
    ASSERT_TRUE(data) << data.error();
    const zvk_testing::TempDir dir;
    const fs::path missing = dir.path() / "nope";

    // No overlays are given, so the error can only come from the data folder.
    auto no_data = open_game_data(missing, {});
    ASSERT_FALSE(no_data);
    EXPECT_EQ(no_data.error().rfind("game data at " + missing.string() + ": ", 0), 0u) << no_data.error();
    // Longer than the prefix, so the message gives a reason as well as the folder.
    EXPECT_GT(no_data.error().size(), ("game data at " + missing.string() + ": ").size());

    // The first overlay that fails ends it; none after it is tried.
    const std::vector<fs::path> overlays = {missing, dir.path() / "also-missing"};
    auto no_mods = open_game_data(*data, overlays);
    ASSERT_FALSE(no_mods);
    EXPECT_EQ(no_mods.error().rfind("mods at " + missing.string() + ": ", 0), 0u) << no_mods.error();
    EXPECT_EQ(no_mods.error().find("also-missing"), std::string::npos);
}

}  // namespace
