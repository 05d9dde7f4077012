/*
 * Checks the listing of a pack's slots against a folder with something of each kind, and the
 * grouping and counting against a hand-made list. The folder tests write real files, open the pack
 * and compare the complete sorted list, so an extra slot fails as surely as a missing one. Broken
 * and absent parts must leave the list empty without an error.
 */
#include "zvk_packs/slots.hpp"

#include <gtest/gtest.h>

#include <map>

#include "testing/pack_writer.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_packs {
namespace {

namespace fs = std::filesystem;
using zvk_testing::TempDir;
using zvk_testing::write_file;

TEST(Slots, GroupedAndCountedByKindInByteOrder) {
    // The input is unsorted on purpose: kinds come out in byte order, with "Hud" before "hud" as
    // another kind, while entries keep the input's order, "b" before "a".
    const std::vector<std::string> slots = {"textures/b", "hud", "Hud/x", "textures/a", "hud/match", "movie/a/b"};
    const std::map<std::string, std::vector<std::string>> groups = {
        {"Hud", {"x"}}, {"hud", {"", "match"}}, {"movie", {"a/b"}}, {"textures", {"b", "a"}}};
    EXPECT_EQ(by_kind(slots), groups);
    EXPECT_EQ(counts(kind_counts(slots)), (std::vector<std::string>{"1 Hud", "2 hud", "1 movie", "2 textures"}));
    EXPECT_TRUE(counts(kind_counts({})).empty());
}

TEST(Slots, EveryKindSortedWithoutDuplicates) {
    TempDir dir;
    const fs::path p = zvk_testing::write_pack(dir.path() / "demo", {.id = "demo.pack"});
    // One picture for two textures must give two slots, with the backslash and the capitals of the
    // first name evened out.
    write_file(p, "textures/textures.txt", "grass.png = Stadium\\Grass.fsh root/sky.fsh\n");
    // Each folder mixes wanted files with ones to pass over, such as "notes.txt" and
    // "arena.stadium.ron", which is a file and not a stadium folder. The two intro movies differ
    // only in case and must give one slot.
    for (const char* f : {"movies/Intro.mp4", "movies/intro.MP4", "movies/notes.txt", "screens/crops.ron",
                          "screens/Crops.RON", "screens/Main.ron", "hud/Score.ron", "looks/brackmoor.ron",
                          "stadiums/arena.stadium.ron", "stadiums/Arena/scenery.glb", "fonts.txt",
                          "players/CARWOR/Keeper.GLB", "props/lobbet.glb", "models/fe/x.b.glb", "tuning/Fast.CLI",
                          "tuning/readme.txt", "tuning/teams/CarWor/Keeper.cli", "tuning/teams/CarWor/x.txt",
                          "disc/Root\\Tex/Wood.FSH", "disc/a/b/c.dat", "disc/top"})
        write_file(p, f);
    // Both material shaders have the stem "glow", so they share one slot although their folders
    // differ.
    write_file(p, "shaders/shaders.ron",
               "Shaders(materials: [(file: \"a/Glow.wgsl\"), (file: \"Glow.wgsl\")],"
               " post: [(file: \"bloom.wgsl.wgsl\")])");
    // A link back up is not walked again; a folder reached through links
    // from elsewhere is listed under every path, whichever is seen first.
    fs::create_directory_symlink(p / "disc", p / "disc/a/loop");
    fs::create_directory_symlink(p / "disc/a/b", p / "disc/0b");
    fs::create_directory_symlink(p / "disc/a/b", p / "disc/zb");

    const std::vector<std::string> expected = {
        "disc/0b/c.dat",
        "disc/a/b/c.dat",
        "disc/root/tex/wood.fsh",  // a "\" in a name counts as a "/"
        "disc/top",
        "disc/zb/c.dat",
        "fonts",
        "hud/score",
        "look/brackmoor",
        "model/fe/x.b",
        "movie/intro",
        "player/carwor/keeper",
        "prop/lobbet",
        "screen/main",
        "shader/material/glow",
        "shader/post/demo.pack/bloom",
        "stadium/arena",
        "texture/root/sky.fsh",
        "texture/stadium/grass.fsh",
        "tuning/fast",
        "tuning/teams/carwor/keeper",
    };
    auto pack = Pack::open(p);
    ASSERT_TRUE(pack) << pack.error().text();
    EXPECT_EQ(slots(*pack), expected);
}

TEST(Slots, BrokenListsAndBarePacksGiveNothing) {
    TempDir dir;
    const fs::path p = zvk_testing::write_pack(dir.path() / "bare", {.id = "bare.pack"});
    auto pack = Pack::open(p);
    ASSERT_TRUE(pack);
    EXPECT_EQ(slots(*pack), std::vector<std::string>{});

    // The pack stays open from before these files were written, and slots looks at the folder
    // again on each call, so the broken lists are really met here.
    write_file(p, "textures/textures.txt", "no equals sign\n");
    write_file(p, "shaders/shaders.ron", "Shaders(materials: 5)");
    write_file(p, "Movies/intro.mp4");  // only "movies" is looked at
    EXPECT_EQ(slots(*pack), std::vector<std::string>{});
}

}  // namespace
}  // namespace zvk_packs
