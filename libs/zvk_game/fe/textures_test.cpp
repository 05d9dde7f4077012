/*
 * Checks which replacement texture lists are taken and what is told on the log. Scene lays out a
 * temporary folder with one disc texture and two packs that replace it. The first two tests go
 * through remastered_textures, which picks the lists from the arguments and the pack stack; the
 * last hands lists straight to textures_from. The log is one stream compared as a whole, so a test
 * empties it before the next check.
 */
#include "zvk_game/fe/textures.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sstream>

#include "testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_game::fe::remastered_textures;
using zvk_game::fe::textures_from;

// Game data with one texture, and two packs (top first) that both replace it.
struct Scene {
    // Declared first and so destroyed last: the vfs opened on its files goes before the folder
    // does.
    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    zvk_packs::Stack stack;
    zvk_game::Args args;
    std::ostringstream log;

    Scene() {
        dir.write("data/root/tex/wood.fsh", "x");
        auto opened = zvk_assets::vfs::Vfs::open(dir.path() / "data");
        EXPECT_TRUE(opened);
        vfs = std::move(*opened);
        for (const char* name : {"top", "bottom"}) {
            zvk_packs::Pack pack;
            pack.dir = dir.path() / name;
            dir.write(std::string(name) + "/textures/textures.txt", "wood.png = root/tex/wood.fsh\n");
            dir.write(std::string(name) + "/textures/wood.png", "png");
            stack.packs.push_back(pack);
        }
    }
    fs::path list(const char* pack) const { return dir.path() / pack / "textures" / "textures.txt"; }
};

TEST(RemasteredTextures, PacksAreLaidBottomFirstSoTheTopPackWins) {
    Scene s;
    const auto table = remastered_textures(s.args, *s.vfs, s.stack, s.log);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->png("root/tex/wood.fsh"), s.dir.path() / "top" / "textures" / "wood.png");
    // Both lists replace the same texture, so the count is 1 and not 2. They are named in the
    // order they are laid, the reverse of stack.packs.
    EXPECT_EQ(s.log.str(),
              fmt::format("1 textures remastered ({}, {})\n", s.list("bottom").string(), s.list("top").string()));

    s.log.str("");
    EXPECT_FALSE(remastered_textures(s.args, *s.vfs, zvk_packs::Stack{}, s.log));
    EXPECT_EQ(s.log.str(), "");
}

TEST(RemasteredTextures, TheCommandLineComesBeforeThePacks) {
    Scene s;
    // The first line names a PNG that is not there, the second a texture the disc does not have.
    // Both are told, yet both still count, hence "2 textures" below.
    s.dir.write("mine/textures.txt", "gone.png = root/tex/wood.fsh\nleaf.png = root/tex/leaf.fsh\n");
    s.dir.write("mine/leaf.png", "png");
    s.args.textures = s.dir.path() / "mine" / "textures.txt";
    s.args.textures_given = true;
    const auto table = remastered_textures(s.args, *s.vfs, s.stack, s.log);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->png("root/tex/wood.fsh"), s.dir.path() / "mine" / "gone.png");
    EXPECT_EQ(s.log.str(), fmt::format("remastered textures: {}: no such PNG\n"
                                       "remastered textures: root/tex/leaf.fsh: no such texture on the disc\n"
                                       "2 textures remastered ({})\n",
                                       (s.dir.path() / "mine" / "gone.png").string(), s.args.textures.string()));

    // Not a file: the disc's textures, whatever the packs hold.
    for (const fs::path& path : {s.dir.path() / "mine", s.dir.path() / "none.txt"}) {
        s.log.str("");
        s.args.textures = path;
        EXPECT_FALSE(remastered_textures(s.args, *s.vfs, s.stack, s.log));
        EXPECT_EQ(s.log.str(), path.string() + ": no such list; the disc's textures are drawn\n");
    }

    // --disc-textures overrules both, without a word about the list.
    s.log.str("");
    // args.textures still names none.txt from the loop, so a list that was looked at would leave
    // its line on the log.
    s.args.disc_textures = true;
    EXPECT_FALSE(remastered_textures(s.args, *s.vfs, s.stack, s.log));
    EXPECT_EQ(s.log.str(), "");
}

TEST(RemasteredTextures, AListThatDoesNotReadGivesNoneAndWithoutGameDataNoProblems) {
    Scene s;
    const fs::path bad = s.dir.write("bad/textures.txt", "this line has no equals sign\n");
    // The list that reads comes first, so this shows that one bad list drops the whole result and
    // not just its own entries.
    const fs::path lists[] = {s.list("bottom"), bad};
    EXPECT_FALSE(textures_from(lists, &*s.vfs, s.log));
    const std::string told = s.log.str();
    EXPECT_EQ(told.rfind(bad.string(), 0), 0u) << told;
    EXPECT_TRUE(told.ends_with("; the disc's textures are drawn\n")) << told;

    s.log.str("");
    EXPECT_FALSE(textures_from({}, &*s.vfs, s.log));
    EXPECT_EQ(s.log.str(), "");
    s.dir.write("mine/textures.txt", "gone.png = root/tex/nothing.fsh\n");
    const fs::path mine[] = {s.dir.path() / "mine" / "textures.txt"};
    // Without a vfs neither the missing PNG nor the unknown texture is told; the entry counts and
    // the log holds the count line alone.
    EXPECT_TRUE(textures_from(mine, nullptr, s.log));
    EXPECT_EQ(s.log.str(), fmt::format("1 textures remastered ({})\n", mine[0].string()));
}

}  // namespace
