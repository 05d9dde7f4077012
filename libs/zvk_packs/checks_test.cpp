/*
 * Builds small packs on disk, opens them and compares the complete list of findings, including
 * severity, wording and order. One pack trips the checks together and is also passed to the
 * archive builder, which must refuse it. The others show what passes without a finding and how
 * reader errors are carried through. Because the texts are compared literally, a change of wording
 * in the checks has to be repeated here.
 */
#include "zvk_packs/checks.hpp"

#include <gtest/gtest.h>

#include "testing/pack_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_packs/archive.hpp"

namespace zvk_packs {

// GoogleTest finds this through the namespace of Finding, so it must stay outside the unnamed
// namespace below.
void PrintTo(const Finding& f, std::ostream* os) {
    *os << (f.severity == Severity::Error ? "E " : "W ") << f.text;
}

namespace {

namespace fs = std::filesystem;
using zvk_testing::TempDir;
using zvk_testing::write_file;

constexpr auto W = Severity::Warning;
constexpr auto E = Severity::Error;

// A pack that does not open marks the test as failed and yields an empty Pack, so the caller can
// go on. The streamed text is evaluated only on failure, when there is an error to ask for.
Pack open(const fs::path& dir) {
    auto pack = Pack::open(dir);
    EXPECT_TRUE(pack) << pack.error().text();
    return pack ? *pack : Pack{};
}

TEST(Checks, APackThatTripsEveryCheck) {
    TempDir dir;
    // No kind is given, and the tuning finding below depends on the helper's default being a
    // visual pack. The engine ">=0.2" does not fit 0.1.4.
    const fs::path p = zvk_testing::write_pack(dir.path() / "all", {.id = "all.checks", .engine = ">=0.2"});
    write_file(p, "b.txt");
    write_file(p, "A.txt");
    fs::create_directories(p / "tuning");
    write_file(p, "scripts/run.lua");
    write_file(p, "shaders/glow.wgsl");
    // "Glow.WGSL" has to find glow.wgsl whatever the case, so it gives no finding. The entry for
    // gone.wgsl gives two, one for the absent file and one for naming no texture or material. Nine
    // params bring a warning, eight do not.
    write_file(p, "shaders/shaders.ron",
               "Shaders(materials: [(file: \"Glow.WGSL\", materials: [\"lamp\"]), (file: \"gone.wgsl\")],"
               " post: [(file: \"sub\\\\gone.wgsl\", params: [1, 2, 3, 4, 5, 6, 7, 8, 9]),"
               " (file: \"glow.wgsl\", params: [1, 2, 3, 4, 5, 6, 7, 8])])");
    write_file(p, "textures/grass.png");

    const std::vector<Finding> expected = {
        {W, "A.txt: not a part the remaster reads (it is left alone)"},
        {W, "b.txt: not a part the remaster reads (it is left alone)"},
        {E, "tuning/ changes how the game plays: the manifest's kind must be Gameplay"},
        {E, "scripts/ is reserved for scripted mechanics, which this version cannot run"},
        {E, "shaders/shaders.ron names gone.wgsl, which is not there"},
        {E, "shaders/shaders.ron names sub\\gone.wgsl, which is not there"},
        {W, "shaders/gone.wgsl: names no textures or materials"},
        {W, "shaders/sub\\gone.wgsl: only 8 params are passed"},
        {W, "made for remaster >=0.2, this is 0.1.4"},
        {E, "textures/ without textures.txt (the list of what each PNG replaces)"},
    };
    EXPECT_EQ(check(open(p)), expected);

    // The builder's message holds only the five errors, one to a line; the four warnings are left
    // out.
    auto built = archive::build(p, dir.path());
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().text(),
              "tuning/ changes how the game plays: the manifest's kind must be Gameplay\n"
              "scripts/ is reserved for scripted mechanics, which this version cannot run\n"
              "shaders/shaders.ron names gone.wgsl, which is not there\n"
              "shaders/shaders.ron names sub\\gone.wgsl, which is not there\n"
              "textures/ without textures.txt (the list of what each PNG replaces)");
    // Neither the finished archive nor its partial file may remain after a refusal.
    EXPECT_FALSE(fs::exists(dir.path() / "all.checks-1.0.0.zvkpack"));
    EXPECT_FALSE(fs::exists(dir.path() / "all.checks-1.0.0.zvkpack.part"));
}

TEST(Checks, CleanPacksGiveNothing) {
    TempDir dir;
    const fs::path p = zvk_testing::write_pack(dir.path() / "clean", {.id = "clean.pack", .kind = "Gameplay", .engine = ">=0.1"});
    EXPECT_EQ(check(open(p)), std::vector<Finding>{});

    // "Movies" and "FONTS.TXT" pass because case is ignored, and ".git" because of its leading
    // dot. "PACK.RON.bak" only resembles a known part, so it is the one finding. "tuning" is
    // allowed here since the kind is Gameplay.
    for (const char* doc : {"README.md", "LICENSE", "Licence.txt", "OFL.txt", "CHANGELOG", "Movies/intro.mp4",
                            ".git/config", "PACK.RON.bak/x", "tuning/a.cli", "FONTS.TXT"})
        write_file(p, doc);
    write_file(p, "icon.png");
    // grass.png is listed but never created, and no finding is expected for that.
    write_file(p, "textures/textures.txt", "# nothing yet\n\ngrass.png = stadium/grass.fsh\n");
    write_file(p, "shaders/shaders.ron", "Shaders(post: [(file: \"grade.wgsl\")])");
    write_file(p, "shaders/grade.wgsl");
    EXPECT_EQ(check(open(p)), (std::vector<Finding>{{W, "PACK.RON.bak: not a part the remaster reads (it is left alone)"}}));
}

TEST(Checks, UnreadableListsCarryTheirReadersTexts) {
    TempDir dir;
    const fs::path p = zvk_testing::write_pack(dir.path() / "lists", {.id = "lists.pack"});
    write_file(p, "shaders/shaders.ron", "Shaders(post: nope)");
    write_file(p, "textures/textures.txt", "grass.png = a.fsh\njust words\n");
    const auto findings = check(open(p));
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].severity, E);
    // The position counts from 1: in "Shaders(post: nope)" the word "nope" starts at column 15.
    // The rest of the parser's message is left open.
    EXPECT_EQ(findings[0].text.rfind((p / "shaders/shaders.ron").string() + ": 1:15: ", 0), 0u) << findings[0].text;
    EXPECT_EQ(findings[1], (Finding{E, (p / "textures/textures.txt").string() + ": line 2: no `=`"}));

    // The folders stay behind without their lists. For shaders that counts as an empty list and
    // gives a warning; for textures it is an error.
    fs::remove(p / "shaders/shaders.ron");
    fs::remove(p / "textures/textures.txt");
    EXPECT_EQ(check(open(p)),
              (std::vector<Finding>{{W, "shaders/: shaders.ron lists no shaders, so none are drawn"},
                                    {E, "textures/ without textures.txt (the list of what each PNG replaces)"}}));
}

}  // namespace
}  // namespace zvk_packs
