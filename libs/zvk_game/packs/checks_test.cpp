/*
 * Tests the pack checks on small packs written to a temporary folder, and the profile clean-up on
 * a plain list of entries. `Folder` makes a valid pack; a test adds files to it, calls `found` and
 * compares the findings, often down to the exact text. No game data is given, so model imports are
 * not covered here.
 */
#include "zvk_game/packs/checks.hpp"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "testing/glb_writer.hpp"
#include "testing/mp4_fixture.hpp"
#include "testing/pack_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/packs/migrate.hpp"

namespace zvk_game::packs {
namespace {

namespace fs = std::filesystem;
using zvk_packs::Finding;
using zvk_packs::Severity;
using zvk_testing::write_file;

// "Hud" and "hud" stay two kinds, and "fonts" counts although it has no slash.
TEST(SlotCounts, CountsEachKindInByteOrder) {
    EXPECT_EQ(slot_counts({}), "nothing the remaster reads");
    EXPECT_EQ(slot_counts({"texture/a", "fonts", "hud/match", "texture/b", "Hud/x"}), "1 Hud, 1 fonts, 1 hud, 2 texture");
}

// `tmp` has to be declared before `dir`, whose initializer reads it. The pack as written gives no
// finding of its own, which the tests that expect exactly one rely on.
struct Folder {
    zvk_testing::TempDir tmp;
    fs::path dir = tmp.path() / "p";
    Folder() { zvk_testing::write_pack(dir, {.id = "test.p"}); }
    // Opens the pack anew on each call, so files added after construction are seen. A pack that
    // does not open fails the test and gives an empty list, so that nothing is dereferenced.
    Findings found() const {
        auto pack = zvk_packs::Pack::open(dir);
        EXPECT_TRUE(pack) << pack.error().text();
        return pack ? findings(*pack, nullptr) : Findings{};
    }
};

TEST(PackFindings, AFontListThatDoesNotReadIsOneErrorWithTheReadersText) {
    Folder f;
    // The line lacks its `=`, so the list is refused whole: there must be no second error about
    // menu.ttf, which does not exist either.
    write_file(f.dir, "fonts.txt", "Menu menu.ttf\n");
    const Findings found = f.found();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].severity, Severity::Error);
    EXPECT_TRUE(found[0].text.starts_with((f.dir / "fonts.txt").string() + ": ")) << found[0].text;
    EXPECT_NE(found[0].text.find("no `=`"), std::string::npos) << found[0].text;
}

// Faces, italics and fallbacks are all looked at, but only inside the
// pack: a file the list names elsewhere counts as missing, even when the
// machine has it.
TEST(PackFindings, FontFilesMustBeFilesInsideThePack) {
    Folder f;
    write_file(f.dir, "fonts/menu.ttf");
    write_file(f.tmp.path(), "outside.ttf");
    fs::create_directories(f.dir / "fonts/folder.ttf");
    // Six files are named and four are errors: the missing italic, outside.ttf by its absolute
    // path, the same file through "..", and a folder with a font's name. The good menu.ttf is
    // named twice and stays silent.
    write_file(f.dir, "fonts.txt",
               "Menu = fonts/menu.ttf fonts/menu-italic.ttf\nTitle = " + (f.tmp.path() / "outside.ttf").string() +
                   "\nfallback = ../outside.ttf fonts/folder.ttf fonts/menu.ttf\n");
    std::vector<std::string> texts;
    for (const Finding& finding : f.found()) {
        EXPECT_EQ(finding.severity, Severity::Error) << finding.text;
        texts.push_back(finding.text);
    }
    const auto missing = [&](const fs::path& file) { return "fonts.txt: " + file.string() + ": no such font file"; };
    // The last two errors belong to the fallbacks, which keep the list's order; what comes before
    // them is about faces.
    std::vector<std::string> faces(texts.begin(), texts.end() - 2);
    std::sort(faces.begin(), faces.end());  // families come in no particular order
    EXPECT_EQ(faces, (std::vector<std::string>{missing(f.tmp.path() / "outside.ttf"),
                                               missing(f.dir / "fonts/menu-italic.ttf")}));
    // The message shows the path as joined to the pack's folder, with its ".." still in it; only
    // the inside test normalizes.
    EXPECT_EQ(std::vector<std::string>(texts.end() - 2, texts.end()),
              (std::vector<std::string>{missing(f.dir / "../outside.ttf"), missing(f.dir / "fonts/folder.ttf")}));
}

TEST(PackFindings, APngOutsideThePackIsMissing) {
    Folder f;
    write_file(f.tmp.path(), "elsewhere.png");
    write_file(f.dir, "textures/here.png");
    // Both PNGs exist, so only the place of elsewhere.png can make it count as missing.
    write_file(f.dir, "textures/textures.txt", "here.png = a.fsh\n" + (f.tmp.path() / "elsewhere.png").string() + " = b.fsh\n");
    const Findings found = f.found();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, (f.tmp.path() / "elsewhere.png").string() + ": no such PNG (for b.fsh)");
}

TEST(PackFindings, StadiumsScriptsAndScenesThatPass) {
    Folder f;
    const auto glb = zvk_testing::glb::sample_model().finish();
    write_file(f.dir, "stadiums/england/stadium.glb", std::string(glb.begin(), glb.end()));
    write_file(f.dir, "hud/match.ron", "(elements: [])");
    write_file(f.dir, "hud/challenge.ron", "(elements: [])");
    // The unknown entry would be an error if this text were run, so silence shows that neither
    // this file nor readme.txt was taken for a script.
    write_file(f.dir, "tuning/teams/notes.cli", "No.Such.Entry 1\n");  // not a team folder
    write_file(f.dir, "tuning/readme.txt", "No.Such.Entry 1\n");  // not a script
    fs::create_directories(f.dir / "tuning/folder.cli");
    const Findings found = f.found();
    ASSERT_EQ(found.size(), 1u);
    // The single finding comes from the pack library's own check, set off by the tuning folder.
    EXPECT_EQ(found[0].text, "tuning/ changes how the game plays: the manifest's kind must be Gameplay");
}

// The game's decoder shows baseline pictures only: a movie of any other
// profile is an error that names it; a file that is no movie is the game's
// to fall back from.
TEST(PackFindings, MoviesOfAProfileTheDecoderCannotShow) {
    if (!zvk_testing::mp4::available()) GTEST_SKIP() << "no ffmpeg";
    Folder f;
    fs::create_directories(f.dir / "movies");
    zvk_testing::mp4::Options o{.width = 64, .height = 64, .seconds = 0.5, .sound = false};
    for (const char* profile : {"baseline", "high"}) {
        o.profile = profile;
        // The baseline profile has no B-frames, so they are asked for only with the other one.
        o.b_frames = o.profile == "baseline" ? 0 : 2;
        // The extension in capitals also shows that movies are found whatever its case.
        const auto made = zvk_testing::mp4::make(f.dir / "movies" / (o.profile + ".MP4"), o);
        // `make` gives back a message when it failed, so a value here is the failure.
        ASSERT_FALSE(made) << *made;
    }
    write_file(f.dir, "movies/broken.mp4", "not a movie");
    const Findings found = f.found();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].severity, Severity::Error);
    EXPECT_EQ(found[0].text, (f.dir / "movies/high.MP4").string() +
                                 ": H.264 high profile, which the game's decoder does not show (make it with "
                                 "-profile:v baseline)");
}

TEST(MigrateCleanUp, DropsTheStadiumTestPackByItsExactId) {
    std::vector<zvk_packs::Entry> entries = {
        {"local.brksum-test", true}, {"a.b", false}, {"LOCAL.BRKSUM-TEST", true}, {"local.brksum-test", false}};
    // Entries go whether they are on or off, but only when the id matches in case too; the rest
    // keep their order.
    migrate_clean_up(entries);
    EXPECT_EQ(entries, (std::vector<zvk_packs::Entry>{{"a.b", false}, {"LOCAL.BRKSUM-TEST", true}}));
}

}  // namespace
}  // namespace zvk_game::packs
