/*
 * Exercises the pack-folder edits on files in temporary folders, and the path and parsing
 * functions on fixed inputs. The texture list is compared as whole text, so a lost comment or
 * stray blank line fails a case just as a wrong entry does. Several cases carry the folder's state
 * from one step to the next, so their steps cannot be reordered. Refused calls are also checked
 * for side effects: the list must stay as it was and no file may appear beside the pack.
 */
#include "zvk_packs/authoring.hpp"

#include <gtest/gtest.h>

#include "testing/file_size_limit.hpp"
#include "testing/pack_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"

namespace zvk_packs::authoring {
namespace {

namespace fs = std::filesystem;
using zvk_testing::TempDir;
using zvk_testing::write_file;

// The opening line expected in a list that add_texture creates itself. It must match byte for
// byte, so a change of that wording has to be made here too.
const std::string header =
    "# The pack's textures: each PNG (relative to this file) is drawn in place of the game's textures after it.\n";

// An unreadable file comes back as a marker text, so a comparison fails with a readable difference
// instead of dereferencing an empty result.
std::string text_of(const fs::path& p) {
    auto b = zvk_core::read_file(p);
    return b ? std::string(b->begin(), b->end()) : std::string("<missing>");
}

TEST(Authoring, TexturePngPlaces) {
    const fs::path pack = "/p";
    // The name's case is kept and only its last extension gives way to ".png", so "a.b" becomes
    // "a.png" and "sky" simply gains one. In "../../etc/x.fsh" both ".." parts vanish, which
    // leaves "etc/x.png" under "textures".
    const std::pair<const char*, const char*> cases[] = {
        {"stadium\\Grass.fsh", "/p/textures/stadium/Grass.png"},
        {"stadium/Grass.FSH", "/p/textures/stadium/Grass.png"},
        {"stadium/Grass.Fsh", "/p/textures/stadium/Grass.png"},  // only the extension is replaced
        {"a.b", "/p/textures/a.png"},
        {"sky", "/p/textures/sky.png"},
        {"../../etc/x.fsh", "/p/textures/etc/x.png"},
    };
    for (const auto& [name, place] : cases)
        EXPECT_EQ(texture_png(pack, name), fs::path(place)) << name;
    EXPECT_EQ(texture_list(pack), fs::path("/p/textures/textures.txt"));
}

TEST(Authoring, AddCreatesTheListAndReplacesAnEarlierLine) {
    TempDir dir;
    const fs::path pack = dir.path() / "pack";
    ASSERT_TRUE(add_texture(pack, "stadium\\Grass.fsh", pack / "textures/stadium/Grass.png"));
    EXPECT_EQ(text_of(texture_list(pack)), header + "stadium/Grass.png = stadium\\Grass.fsh\n");
    EXPECT_FALSE(fs::exists(pack / "textures/textures.txt.part"));

    // Grass is listed again under another spelling. "STADIUM/grass.fsh" and "stadium\Grass.fsh"
    // are the same name once case and slashes are ignored, so the first line goes and the new one
    // is appended after the sky line, spelled as the caller gave it.
    ASSERT_TRUE(add_texture(pack, "root/sky.fsh", pack / "textures/sky.png"));
    ASSERT_TRUE(add_texture(pack, "STADIUM/grass.fsh", pack / "textures/new.png"));
    EXPECT_EQ(text_of(texture_list(pack)), header + "sky.png = root/sky.fsh\nnew.png = STADIUM/grass.fsh\n");

    auto outside = add_texture(pack, "x.fsh", dir.path() / "elsewhere.png");
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().text(),
              (dir.path() / "elsewhere.png").string() + " is not under " + (pack / "textures").string());
    // This path starts with the "textures" folder as text but resolves to "x.png" beside it, so
    // comparing prefixes without resolving ".." would let it through.
    auto climbing = add_texture(pack, "x.fsh", pack / "textures/../x.png");
    ASSERT_FALSE(climbing);
    EXPECT_EQ(text_of(texture_list(pack)), header + "sky.png = root/sky.fsh\nnew.png = STADIUM/grass.fsh\n");
}

TEST(Authoring, RemoveKeepsOtherNamesAndReportsUnnamedPngs) {
    TempDir dir;
    const fs::path pack = dir.path() / "pack";
    // The input mixes CRLF and LF, a trailing comment, a blank line and a last line without a line
    // end, to show what a rewrite keeps. Comment lines, blank lines and the "last" line that is no
    // entry survive; line ends become LF.
    write_file(pack, "textures/textures.txt",
               "# list\r\n"
               "trio.png = a.fsh Stadium\\Grass B.fsh # three\r\n"
               "\r\n"
               "shared.png = c.fsh\n"
               "shared.png = d.fsh\n"
               "last");
    struct Step {
        const char* texture;
        std::optional<fs::path> png;
        std::string list;
    };
    // Each step works on the list the previous one left. Removing one of trio.png's three names
    // rewrites that line without its "# three" comment. shared.png is on two lines, so removing
    // c.fsh reports nothing and only removing d.fsh, its last name, hands the PNG back.
    const Step steps[] = {
        {"stadium/grass", std::nullopt,
         "# list\ntrio.png = a.fsh B.fsh\n\nshared.png = c.fsh\nshared.png = d.fsh\nlast\n"},
        {"nothing.fsh", std::nullopt, "# list\ntrio.png = a.fsh B.fsh\n\nshared.png = c.fsh\nshared.png = d.fsh\nlast\n"},
        {"C.FSH", std::nullopt, "# list\ntrio.png = a.fsh B.fsh\n\nshared.png = d.fsh\nlast\n"},
        {"d.fsh", pack / "textures/shared.png", "# list\ntrio.png = a.fsh B.fsh\n\nlast\n"},
        {"a.fsh", std::nullopt, "# list\ntrio.png = B.fsh\n\nlast\n"},
        {"b.fsh", pack / "textures/trio.png", "# list\n\nlast\n"},
    };
    for (const Step& s : steps) {
        auto removed = remove_texture(pack, s.texture);
        ASSERT_TRUE(removed) << s.texture << ": " << removed.error().text();
        EXPECT_EQ(*removed, s.png) << s.texture;
        EXPECT_EQ(text_of(texture_list(pack)), s.list) << s.texture;
    }
    // No list: nothing to do and nothing written.
    auto none = remove_texture(dir.path() / "empty", "a.fsh");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_FALSE(fs::exists(dir.path() / "empty"));
}

// The caller deletes what remove_texture returns, so a line pointing outside "textures" must lose
// its entry without its path being reported.
TEST(Authoring, ListLinesPointingOutsideAreNotFollowed) {
    TempDir dir;
    const fs::path pack = dir.path() / "pack";
    write_file(dir.path(), "victim.png", "keep");
    write_file(pack, "textures/textures.txt", "../../victim.png = a.fsh\n/etc/passwd = b.fsh\n");
    for (const char* texture : {"a.fsh", "b.fsh"}) {
        auto removed = remove_texture(pack, texture);
        ASSERT_TRUE(removed);
        EXPECT_FALSE(*removed) << texture;
    }
    // With both lines gone the list file still exists and holds a single line end.
    EXPECT_EQ(text_of(texture_list(pack)), "\n");
}

TEST(Authoring, EntriesNormaliseNames) {
    // Line numbers start at 0 and count comment lines, so the entries sit at 1 and 3. A PNG name
    // may contain spaces, while names after "=" are split at them.
    const std::vector<ListEntry> expected = {
        {1, "wood.png", {"root/tex/wood.fsh", "root/tex/bark.fsh"}},
        {3, "a b.png", {"x"}},
    };
    EXPECT_EQ(entries("# header\n wood.png = root/Tex/Wood.fsh root\\tex\\bark.fsh # two\n# c = d\n a b.png =x\n"),
              expected);
}

TEST(Authoring, AddFileCopiesIntoThePack) {
    TempDir dir;
    const fs::path pack = dir.path() / "pack";
    const fs::path source = write_file(dir.path(), "in/intro.mp4", "movie");
    auto copy = add_file(pack, "movies/intro.mp4", source);
    ASSERT_TRUE(copy) << copy.error().text();
    EXPECT_EQ(*copy, pack / "movies/intro.mp4");
    EXPECT_EQ(text_of(*copy), "movie");
    // The source is changed and copied again to show that an existing target is replaced.
    write_file(dir.path(), "in/intro.mp4", "newer");
    ASSERT_TRUE(add_file(pack, "movies/intro.mp4", source));
    EXPECT_EQ(text_of(*copy), "newer");

    // "movies/../../escape.mp4" begins inside the pack and climbs out later, so looking at the
    // first part alone is not enough. The empty text would name the pack folder itself.
    for (const char* bad : {"../escape.mp4", "movies/../../escape.mp4", "/tmp/escape.mp4", ""}) {
        auto refused = add_file(pack, bad, source);
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error().text(), pack.string() + ": " + bad + " points outside the pack");
    }
    EXPECT_FALSE(fs::exists(dir.path() / "escape.mp4"));

    auto missing = add_file(pack, "movies/x.mp4", dir.path() / "none.mp4");
    ASSERT_FALSE(missing);
    // rfind with position 0 tests for a prefix; the reason after it is left open.
    EXPECT_EQ(missing.error().text().rfind((dir.path() / "none.mp4").string() + ": ", 0), 0u);
}

TEST(Authoring, AddFileCutShortLeavesTheOldFileWhole) {
    TempDir dir;
    const fs::path pack = dir.path() / "pack";
    const fs::path first = write_file(dir.path(), "in/first.mp4", "the first movie");
    ASSERT_TRUE(add_file(pack, "movies/intro.mp4", first));
    // 64 KiB against a limit of 4096 bytes makes the copy fail after it has begun, not at opening.
    const fs::path second = write_file(dir.path(), "in/second.mp4", std::string(64 * 1024, 'x'));
    {
        zvk_testing::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        auto cut = add_file(pack, "movies/intro.mp4", second);
        ASSERT_FALSE(cut);
        EXPECT_EQ(cut.error().text().rfind(second.string() + ": ", 0), 0u) << cut.error().text();
    }
    EXPECT_EQ(text_of(pack / "movies/intro.mp4"), "the first movie");
    // The folder must hold exactly the old movie, so a leftover ".part" file fails the case too.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(pack / "movies")) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"intro.mp4"});
}

}  // namespace
}  // namespace zvk_packs::authoring
