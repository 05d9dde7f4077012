/*
 * Tests of pack folders on a real disk, each in its own temporary folder. The first group follows
 * a manifest through `open`, `create` and `save`, with the exact error texts and what is left on
 * the disk after a failure. The second covers finding files: exact-case parts, the model naming
 * rule in both directions, and the listings of ".glb" and ".cli" files. The expected system
 * messages, the symbolic links and the folders differing by case assume a POSIX system with a
 * case-sensitive file system.
 */
#include "zvk_packs/pack.hpp"

#include <gtest/gtest.h>

#include "testing/pack_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"

namespace zvk_packs {
namespace {

namespace fs = std::filesystem;
using zvk_testing::write_file;
using zvk_testing::write_pack;

// Gives a marker text instead of failing, so a comparison with an unreadable file shows up as a
// plain mismatch.
std::string file_text(const fs::path& p) {
    auto bytes = zvk_core::read_file(p);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<unreadable>";
}

// The same folder goes through each way of failing in turn, and each `write_file` replaces the
// manifest of the step before. The errors start with the manifest's path, whether the cause is the
// file system, a check, the reader or the encoding.
TEST(Pack, OpenReportsThePathOfTheManifest) {
    zvk_testing::TempDir tmp;
    const fs::path dir = tmp.path() / "p";
    fs::create_directories(dir);
    const std::string ron = (dir / "pack.ron").string();

    auto missing = Pack::open(dir);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), ron + ": No such file or directory");

    write_file(dir, "pack.ron", R"((id: "a.b", name: "", version: "1.0.0"))");
    auto invalid = Pack::open(dir);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().text(), ron + ": no name");

    // The record is never closed, so this is a reader's error: its line and column follow the
    // path.
    write_file(dir, "pack.ron", R"((id: "a.b", name: "N")");
    auto unreadable = Pack::open(dir);
    ASSERT_FALSE(unreadable);
    EXPECT_TRUE(unreadable.error().text().starts_with(ron + ": 1:")) << unreadable.error().text();

    // The byte FF cannot occur in UTF-8, so the file is refused as text before the manifest is
    // parsed.
    write_file(dir, "pack.ron", "(id: \"a.b\", name: \"\xff\", version: \"1.0.0\")");
    auto not_utf8 = Pack::open(dir);
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error().text(), ron + ": stream did not contain valid UTF-8");

    write_pack(dir, {.id = "a.b"});
    auto ok = Pack::open(dir);
    ASSERT_TRUE(ok) << ok.error().text();
    // The folder is kept as it was given, not made absolute or otherwise rewritten.
    EXPECT_EQ(ok->dir, dir);
    EXPECT_EQ(ok->manifest.id, "a.b");
}

TEST(Pack, CreateAndSave) {
    zvk_testing::TempDir tmp;
    // Two levels that do not exist yet, so `create` has to make the parents as well.
    const fs::path dir = tmp.path() / "new" / "deep";
    auto pack = Pack::create(dir, Manifest::make("me.pack", "Mine"));
    ASSERT_TRUE(pack) << pack.error().text();
    EXPECT_EQ(file_text(dir / "pack.ron"), pack->manifest.to_text());
    // The temporary file has been renamed over the manifest, so nothing of it may remain.
    EXPECT_FALSE(fs::exists(dir / "pack.ron.part"));

    // A second create refuses and leaves the manifest as it was.
    auto again = Pack::create(dir, Manifest::make("other.pack", "Other"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text(), dir.string() + ": a pack is there already");
    EXPECT_EQ(Pack::open(dir)->manifest.id, "me.pack");

    pack->manifest.description = "changed";
    ASSERT_TRUE(pack->save());
    EXPECT_EQ(file_text(dir / "pack.ron"), pack->manifest.to_text());
    EXPECT_EQ(Pack::open(dir)->manifest, pack->manifest);

    // An invalid manifest is refused with its own text and nothing is written.
    Pack broken = *pack;
    broken.manifest.name = " ";
    auto refused = broken.save();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "no name");
    EXPECT_EQ(Pack::open(dir)->manifest, pack->manifest);

    auto invalid = Pack::create(tmp.path() / "never", Manifest::make("Pack", "N"));
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().text(),
              "id \"Pack\" is not author.name (a-z, 0-9, - and _, parts joined by dots)");
    // Shows the order inside `create`: the manifest is checked before any folder is made.
    EXPECT_FALSE(fs::exists(tmp.path() / "never"));
}

// A folder with other files in it may become a pack and keeps them. A folder that happens to be
// called "pack.ron" blocks it just as a file would.
TEST(Pack, CreateKeepsAnExistingFolderAndRefusesAnyEntryNamedPackRon) {
    zvk_testing::TempDir tmp;
    const fs::path dir = tmp.path() / "p";
    write_file(dir, "textures/a.png", "png");
    ASSERT_TRUE(Pack::create(dir, Manifest::make("a.b", "N")));
    EXPECT_EQ(file_text(dir / "textures/a.png"), "png");

    const fs::path with_folder = tmp.path() / "q";
    fs::create_directories(with_folder / "pack.ron");
    auto refused = Pack::create(with_folder, Manifest::make("a.b", "N"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), with_folder.string() + ": a pack is there already");

    // A regular file stands where a parent folder is needed, so making the folders fails. The
    // error names the pack folder, not the manifest, as nothing has been written yet.
    write_file(tmp.path(), "file", "");
    auto no_folder = Pack::create(tmp.path() / "file" / "p", Manifest::make("a.b", "N"));
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().text(), (tmp.path() / "file" / "p").string() + ": Not a directory");
}

TEST(Pack, FailedSaveKeepsTheOldManifest) {
    zvk_testing::TempDir tmp;
    const fs::path dir = tmp.path() / "p";
    auto pack = Pack::create(dir, Manifest::make("a.b", "N"));
    ASSERT_TRUE(pack);
    const std::string before = file_text(dir / "pack.ron");
    // A folder where the temporary would go makes the write fail.
    fs::create_directories(dir / "pack.ron.part");
    pack->manifest.description = "lost";
    auto failed = pack->save();
    ASSERT_FALSE(failed);
    // Just the path is fixed here; the reason after it depends on how the write failed.
    EXPECT_TRUE(failed.error().text().starts_with((dir / "pack.ron").string() + ": ")) << failed.error().text();
    EXPECT_EQ(file_text(dir / "pack.ron"), before);
}

// The pack is put together by hand, without `open`, because `part` uses nothing but `dir`.
TEST(Pack, PartMatchesCaseExactly) {
    zvk_testing::TempDir tmp;
    Pack pack{write_pack(tmp.path() / "p", {.id = "a.b"}), Manifest::make("a.b", "N")};
    write_file(pack.dir, "shaders/shaders.ron");
    EXPECT_EQ(pack.part("shaders"), pack.dir / "shaders");
    EXPECT_EQ(pack.part("shaders/shaders.ron"), pack.dir / "shaders/shaders.ron");
    EXPECT_FALSE(pack.part("Shaders"));
    EXPECT_FALSE(pack.part("fonts.txt"));
    // The link is followed to see whether the file exists, but the path returned keeps the link's
    // name.
    fs::create_symlink(pack.dir / "shaders", pack.dir / "linked");
    EXPECT_EQ(pack.part("linked/shaders.ron"), pack.dir / "linked/shaders.ron");
}

TEST(Pack, ModelSlotRule) {
    // Backslashes and any letter case of the fixed folders are accepted, and the other pieces keep
    // their case ("CARWOR"). "teams/x.y/keeper" has no extension, so the dot in the folder name is
    // taken for one. "teams//b.fpm" still has three pieces, the middle one empty, while the
    // leading slash in "/teams/a/b.fpm" makes a fourth piece and sends it to "models".
    const std::pair<const char*, const char*> cases[] = {
        {"teams\\CARWOR\\keeper.fpm", "players/CARWOR/keeper.glb"},
        {"ROOT/Balls/lobbet.fpm", "props/lobbet.glb"},
        {"root/balls/extra/lobbet.fpm", "models/root/balls/extra/lobbet.glb"},
        {"teams/x.y/keeper", "models/teams/x.glb"},
        {"teams/a/b", "players/a/b.glb"},
        {"fe/x.fpm", "models/fe/x.glb"},
        {"root/hoops/hoop.fpm", "models/root/hoops/hoop.glb"},
        {"teams//b.fpm", "players//b.glb"},
        {"/teams/a/b.fpm", "models//teams/a/b.glb"},
    };
    for (const auto& [name, slot] : cases)
        EXPECT_EQ(model_slot(name), slot) << name;
}

TEST(Pack, ModelPathsInvertTheSlotRule) {
    // Each row of the layout's model folders, and names that fall through
    // to "models": the pack file at the slot reads back as the same name.
    const std::vector<std::string> names = {
        "teams/carwor/keeper.fpm", "teams/a/b.fpm", "root/balls/lobbet.fpm", "root/balls/q.fpm",
        "root/balls/extra/lobbet.fpm", "fe/x.fpm", "teams/x.fpm", "root/stadium/a.b.fpm",
    };
    zvk_testing::TempDir tmp;
    const Pack pack{tmp.path(), Manifest::make("a.b", "N")};
    // Each file is written where `model_slot` says and then looked up by its game name, which ties
    // `model` to the rule before the listing is tested.
    for (const std::string& name : names) {
        write_file(tmp.path(), model_slot(name), "glb");
        EXPECT_EQ(pack.model(name), tmp.path() / model_slot(name)) << name;
    }
    // Files in the model folders that no game name leads to are not listed.
    for (const char* stray : {"players/keeper.glb", "players/carwor/deep/keeper.glb", "props/extra/ball.glb",
                              "models/teams/a/c.glb", "models/root/balls/r.glb"})
        write_file(tmp.path(), stray, "glb");
    // The folders come in the order players, props, models and are sorted within each, so
    // "fe/x.fpm" follows the balls although it sorts before them.
    EXPECT_EQ(pack.model_paths(), (std::vector<std::string>{
                                      "teams/a/b.fpm",
                                      "teams/carwor/keeper.fpm",
                                      "root/balls/lobbet.fpm",
                                      "root/balls/q.fpm",
                                      "fe/x.fpm",
                                      "root/balls/extra/lobbet.fpm",
                                      "root/stadium/a.b.fpm",
                                      "teams/x.fpm",
                                  }));
}

TEST(Pack, ModelPathsAndLookupsIgnoreCase) {
    zvk_testing::TempDir tmp;
    const Pack pack{tmp.path(), Manifest::make("a.b", "N")};
    write_file(tmp.path(), "players/a/b.glb");
    write_file(tmp.path(), "props/Q.glb");
    write_file(tmp.path(), "models/fe/x.glb");
    write_file(tmp.path(), "models/fe/readme.txt");
    // "Q.glb" is listed in lower case, and the text file is left out.
    EXPECT_EQ(pack.model_paths(),
              (std::vector<std::string>{"teams/a/b.fpm", "root/balls/q.fpm", "fe/x.fpm"}));
    // The path returned has the letter case found on the disk, not that of the name asked for.
    EXPECT_EQ(pack.model("ROOT/BALLS/q.fpm"), tmp.path() / "props/Q.glb");
    // The exact-case folder "players" is taken; no "carwor" in it.
    write_file(tmp.path(), "Players/Carwor/Keeper.glb");
    EXPECT_FALSE(pack.model("teams/carwor/keeper.fpm"));

    // The same file in a pack without a lower-case "players": now the lookup may take "Players"
    // and finds it.
    zvk_testing::TempDir other;
    const Pack mixed{other.path(), Manifest::make("a.b", "N")};
    write_file(other.path(), "Players/Carwor/Keeper.glb");
    EXPECT_EQ(mixed.model("teams/carwor/keeper.fpm"), other.path() / "Players/Carwor/Keeper.glb");
    EXPECT_FALSE(mixed.model("teams/carwor/seeker.fpm"));
    // model_paths reads the lower-case folder names only.
    EXPECT_TRUE(mixed.model_paths().empty());
}

TEST(Pack, GlbsUnder) {
    zvk_testing::TempDir tmp;
    const fs::path root = tmp.path() / "players";
    // The folder does not exist yet; that gives an empty list and not an error.
    EXPECT_TRUE(glbs_under(root).empty());
    write_file(root, "CARWOR/Keeper.GLB");
    write_file(root, "a.b.glb");
    write_file(root, "z/deeper/m.glb");
    write_file(root, "notes.txt");
    // A file called just "glb" has no extension, and "folder.glb" below is a folder; neither is
    // listed.
    write_file(root, "glb");
    fs::create_directories(root / "folder.glb");
    EXPECT_EQ(glbs_under(root), (std::vector<std::string>{"a.b", "carwor/keeper", "z/deeper/m"}));
}

// Without the check for folders already on the way down, "up" and "self" would lead round for
// ever. Reached through "alias", both point at folders already being walked, so "alias/m" is the
// one file found there.
TEST(Pack, GlbsUnderSurvivesLinkCycles) {
    zvk_testing::TempDir tmp;
    const fs::path root = tmp.path() / "models";
    write_file(root, "shared/m.glb");
    fs::create_directory_symlink(root, root / "shared" / "up");  // a cycle through the root
    fs::create_directory_symlink(root / "shared", root / "shared" / "self");
    fs::create_directory_symlink(root / "shared", root / "alias");  // not a cycle: listed under both names
    EXPECT_EQ(glbs_under(root), (std::vector<std::string>{"alias/m", "shared/m"}));
}

// The extension matches in any case. A file named just ".cli" has no extension by the rules of
// `std::filesystem`, the script under "teams" lies too deep, and "d.cli" is a folder.
TEST(Pack, CliFiles) {
    zvk_testing::TempDir tmp;
    const fs::path dir = tmp.path() / "tuning";
    EXPECT_TRUE(cli_files(dir).empty());
    write_file(dir, "b.cli");
    write_file(dir, "a.CLI");
    write_file(dir, "c.txt");
    write_file(dir, ".cli");
    write_file(dir, "teams/carwor/x.cli");
    fs::create_directories(dir / "d.cli");
    EXPECT_EQ(cli_files(dir), (std::vector<fs::path>{dir / "a.CLI", dir / "b.cli"}));
}

}  // namespace
}  // namespace zvk_packs
