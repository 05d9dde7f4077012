// The pack command run as a player runs it, over the synthetic game data
// and a pack library of each test's own: its reports, its statuses and what
// it leaves in the profile and the packs folder.

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"
#include "testing/pack_writer.hpp"
#include "testing/run_command.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_packs/profile.hpp"

namespace {

namespace fs = std::filesystem;
namespace gd = zvk_testing::game_data;
using zvk_testing::shell_quoted;
using zvk_testing::text_of;
using zvk_testing::write_file;
using zvk_testing::write_pack;

// What one run left behind, copied out of the output files before the next run replaces them.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Each `run` starts a new process, so one command can affect the next only through files in the
// test's folder. The tests therefore judge a command by its output, its status and those files.
class PackCommand : public gd::Suite {
protected:
    // Expected output lines are built from these three paths, so they must match where the program
    // keeps its library, packs and profile.
    fs::path library() const { return path("library"); }
    fs::path packs() const { return library() / "packs"; }
    fs::path profile_file() const { return library() / "profile.ron"; }

    // zvk-game with `data` (the suite's game data by default) and the
    // library of this test, in this test's folder.
    Ran run(const Words& words, std::optional<fs::path> data = std::nullopt) const {
        std::string line = zvk_testing::program_line(ZVK_GAME_PROGRAM, dir.path(), {}) + " --data " +
                           shell_quoted((data ? *data : data_dir->path()).string());
        // Each word is quoted because the line goes through a shell; a name with a space must
        // still arrive as one argument.
        for (const auto& w : words) line += " " + shell_quoted(w);
        // Two files keep reports and failures apart, as many tests require one of them to be
        // empty.
        const auto result = zvk_testing::run_command("{ " + line + " >" + shell_quoted(path("stdout.txt").string()) +
                                                     " 2>" + shell_quoted(path("stderr.txt").string()) + "; }");
        // WEXITSTATUS has a meaning only after a normal exit. Anything else becomes -1, which no
        // exit status can equal.
        return {WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, text_of(path("stdout.txt")),
                text_of(path("stderr.txt"))};
    }
};

// The program prints the text with one newline after it, and the usage test compares the whole of
// standard error.
const std::string usage_line = std::string(zvk_game::usage_text) + "\n";

// The last line gets its newline too, so the result can be compared with a complete output.
std::string lines(const std::vector<std::string>& each) {
    std::string out;
    for (const std::string& line : each) out += line + "\n";
    return out;
}

// The lines after the header; the entries of one folder come in the order
// the listing gives, so the last ones (HUD scenes and stadiums) are compared
// as a set.
std::vector<std::string> split_lines(const std::string& text) {
    // "a\nb\n" gives two lines, with no empty one for the final newline; an empty line in the
    // middle is kept. Without a final newline, `nl` is npos and `substr` clamps the length to what
    // is left.
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        out.push_back(text.substr(at, nl - at));
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return out;
}

// Takes a copy, so the caller's lines keep their order. Comparing two sorted lists ignores order
// but still notices a missing or repeated line.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The untidy pack has something wrong for each kind of check, so this test pins both the wording
// and the sequence. Changing a message or moving a check means changing the list here.
TEST_F(PackCommand, CheckReportsEveryFindingInTheOrderOfTheChecks) {
    const std::string p = zvk_testing::write_untidy_pack(path("untidy")).string();
    const std::string chaser = p + "/players/England/chaser1.glb";
    const Ran r = run({"pack", "check", p});
    EXPECT_EQ(r.status, 1) << r.err;
    // The first two strings join into a single header line, since no comma stands between them;
    // the list has 14 lines.
    const std::vector<std::string> in_order = {
        "test.untidy 1.0.0 \"Test pack\": 1 fonts, 1 hud, 1 look, 1 model, 1 player, 3 shader, 3 stadium, "
        "1 texture, 3 tuning",
        "  warning: notes.bin: not a part the remaster reads (it is left alone)",
        "  error: shaders/shaders.ron names gone.wgsl, which is not there",
        "  warning: " + chaser + ": joints the skeleton has no bone of (their vertices ride the root): arm",
        "  warning: " + chaser + ": material bare has no texture: not drawn",
        "  warning: " + p + "/models/nosuch.glb: the game has no model nosuch.fpm to stand in for",
        "  error: fonts.txt: " + p + "/fonts/missing.ttf: no such font file",
        "  error: " + p + "/textures/pngs/missing.png: no such PNG (for stadium/england/gfx/grass.fsh)",
        "  error: " + p + "/tuning/a.cli: unknown console entry No.Such.Entry",
        "  error: " + p + "/tuning/b.CLI: unknown console entry Another.Missing.Entry",
        "  error: " + p + "/tuning/teams/England/c.cli: unknown console entry Team.Missing.Entry",
        "  error: shaders/latin.wgsl: stream did not contain valid UTF-8",
        "  error: shaders/bad.wgsl: line 1:1: `this` is a reserved word in WGSL and cannot be used as a name",
        "  error: " + p + "/looks/england.ron: 1:10: unexpected end of text, expected `,` or `)`",
    };
    // The two names differ only in case, and the folder listing may give either first.
    const std::vector<std::string> hud = {
        "  error: " + p + "/hud/match.ron: 1:13: unexpected end of text, expected a value",
        "  warning: " + p + "/hud/Match.ron: not a HUD scene the game draws (match, challenge)",
    };
    // `loose` is only a warning, while an entry without any .glb scenery is an error.
    const std::vector<std::string> stadiums = {
        "  warning: " + p + "/stadiums/loose: no stadium.glb (the arena)",
        "  error: " + p + "/stadiums/bare: no .glb scenery",
        "  error: " + p + "/stadiums/notes.txt: no .glb scenery",
    };
    const std::vector<std::string> got = split_lines(r.out);
    // 14 ordered lines, 2 for the HUD, 3 for the stadiums and the verdict make 20. This has to be
    // an ASSERT, because the iterators below would run past the end of a shorter output.
    ASSERT_EQ(got.size(), in_order.size() + hud.size() + stadiums.size() + 1) << r.out;
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + in_order.size()), in_order);
    const auto hud_at = got.begin() + in_order.size();
    EXPECT_EQ(sorted({hud_at, hud_at + 2}), sorted(hud));
    EXPECT_EQ(sorted({hud_at + 2, hud_at + 5}), sorted(stadiums));
    EXPECT_EQ(got.back(), "not ok");
}

TEST_F(PackCommand, WithoutGameDataOneWarningStandsForTheModelsAndTheOtherChecksRun) {
    const std::string p = zvk_testing::write_untidy_pack(path("untidy")).string();
    // A data folder that does not exist must not stop the command: it still ends with its own
    // verdict.
    const Ran r = run({"pack", "check", p}, fs::path("/nope"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> got = split_lines(r.out);
    // Guards the fixed indexes 3 and 4 below.
    ASSERT_GE(got.size(), 5u) << r.out;
    // Index 3 is where the first model finding stands in the test above, after the header, the
    // unknown file and the missing shader. The font error then follows at once.
    EXPECT_EQ(got[3], "  warning: the models are not checked: no game data (--data)");
    EXPECT_EQ(got[4], "  error: fonts.txt: " + p + "/fonts/missing.ttf: no such font file");
    // Model findings have a colon right after ".glb". The stadium lines mention .glb too, but with
    // a space after it, so they are not counted.
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& l) { return l.find(".glb:") != std::string::npos; }),
              0);
    EXPECT_EQ(got.back(), "not ok");
}

TEST_F(PackCommand, APackOfWarningsPassesAndBuildsAnArchiveAnErrorStopsTheBuild) {
    // A manifest alone is a valid pack: nothing to read is neither a warning nor an error.
    const fs::path bare = write_pack(path("bare"), {.id = "test.bare"});
    Ran r = run({"pack", "check", bare.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "test.bare 1.0.0 \"Test pack\": nothing the remaster reads\nok\n");

    const fs::path warned = write_pack(path("warned"), {.id = "test.warned"});
    // Parses well but is no scene the game draws, which gives exactly one warning and no error.
    write_file(warned, "hud/Other.ron", "(elements: [])");
    r = run({"pack", "build", warned.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Without `--out` the archive lands in the folder the program runs in. The program prints that
    // path resolved, so the expected one is made canonical too, in case the temporary folder is
    // reached through a link.
    const fs::path archive = fs::canonical(path(".")) / "test.warned-1.0.0.zvkpack";
    EXPECT_EQ(r.out, lines({"test.warned 1.0.0 \"Test pack\": 1 hud",
                            "  warning: " + (warned / "hud/Other.ron").string() +
                                ": not a HUD scene the game draws (match, challenge)",
                            "ok", "built " + archive.string() + " (0.0 MB)"}));
    // Asks a separate tool whether the archive is well formed, and is passed over on machines
    // without it.
    if (zvk_testing::have_program("unzip")) {
        EXPECT_EQ(zvk_testing::run_command("unzip -tq " + shell_quoted(archive.string())).status, 0);
    }
    const fs::path out = path("out");
    fs::create_directories(out);
    r = run({"pack", "build", warned.string(), "--out", out.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(out / "test.warned-1.0.0.zvkpack"));

    write_file(warned, "looks/england.ron", "(sun: ");
    // The archive from the first build has to go, or the last check would find it and fail
    // although this build wrote nothing.
    fs::remove(archive);
    r = run({"pack", "build", warned.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with("not ok\n")) << r.out;
    // Findings belong to the report on standard output, even when they stop the build.
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(archive));
}

TEST_F(PackCommand, WordsThatFitNoSubCommandGiveTheUsage) {
    // Covers words too many, words too few and an unknown sub-command. `new` with a folder and an
    // id still lacks the name.
    const std::vector<Words> cases = {
        {"pack"}, {"pack", "list", "x"}, {"pack", "check"}, {"pack", "new", "d", "my.pack"}, {"pack", "frob", "x"},
        {"pack", "migrate", "a", "b"}, {"pack", "install"}, {"pack", "top", "a", "b"},
    };
    for (const Words& words : cases) {
        const Ran r = run(words);
        // Status 2 is for words that do not fit, 1 for a command that was understood and failed.
        // The words are printed because all cases share these assertions.
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(words);
        EXPECT_EQ(r.err, usage_line) << ::testing::PrintToString(words);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(PackCommand, CheckOfAFolderThatIsNotAPackFailsWithTheLibrarysText) {
    fs::create_directories(path("empty"));
    const Ran r = run({"pack", "check", path("empty").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Only the start is compared: the file at fault is fixed, while the reason after it is the
    // library's own text.
    EXPECT_TRUE(r.err.starts_with("zvk-game: " + (path("empty") / "pack.ron").string() + ": ")) << r.err;
}

TEST_F(PackCommand, NewInstallEnableDisableTopAndList) {
    // The name is given as two words, which the program joins with a space into "My Pack".
    Ran r = run({"pack", "new", path("mine").string(), "my.pack", "My", "Pack"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "made my.pack in " + path("mine").string() + "\n");
    EXPECT_TRUE(text_of(path("mine/pack.ron")).find("\"My Pack\"") != std::string::npos);
    // A second `new` must refuse the folder rather than replace the manifest in it.
    r = run({"pack", "new", path("mine").string(), "my.pack", "Again"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zvk-game: " + path("mine").string() + ": a pack is there already\n");

    fs::create_directories(path("archives"));
    // Each install puts its pack on top, so after the loop the profile reads test.b, test.a, both
    // on.
    for (const char* id : {"test.a", "test.b"}) {
        const fs::path folder = write_pack(path(id), {.id = id});
        write_file(folder, "hud/match.ron", "(elements: [])");
        // An ASSERT, since the install below needs the archive this makes.
        ASSERT_EQ(run({"pack", "build", folder.string(), "--out", path("archives").string()}).status, 0);
        r = run({"pack", "install", (path("archives") / (std::string(id) + "-1.0.0.zvkpack")).string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, fmt::format("installed {} 1.0.0 into {}, on at the top\nprofile: {}\n", id,
                                     (packs() / id).string(), profile_file().string()));
    }
    // Written straight into the packs folder, so it is installed but the profile does not know it
    // yet.
    write_pack(packs() / "test.c", {.id = "test.c", .kind = "Gameplay"});
    // From b, a: disabling a leaves b, a (off); `top` moves a up and turns it on again, giving a,
    // b; enabling c, which had no entry, puts it first. The end is c, a, b, all on.
    for (const Words& step : {Words{"disable", "test.a"}, Words{"top", "test.a"}, Words{"enable", "test.c"}}) {
        Words words = {"pack"};
        words.insert(words.end(), step.begin(), step.end());
        r = run(words);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "profile: " + profile_file().string() + "\n");
    }
    const std::string profile = text_of(profile_file());
    // The position of each quoted id in the file's text stands for its place in the profile.
    const auto c = profile.find("\"test.c\""), a = profile.find("\"test.a\""), b = profile.find("\"test.b\"");
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(c, a);
    EXPECT_LT(a, b);
    // No "false" anywhere means that no pack is left switched off.
    EXPECT_EQ(profile.find("false"), std::string::npos) << profile;

    // Without packs for the run, the stored profile is still the one changed.
    r = run({"--no-packs", "pack", "disable", "test.b"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string changed = text_of(profile_file());
    EXPECT_LT(changed.find("\"test.c\""), changed.find("\"test.a\""));
    EXPECT_NE(changed.find("false"), std::string::npos) << changed;
    // Enabling a pack that has an entry flips its switch where it stands, unlike test.c above. The
    // file therefore returns to the same text, byte for byte.
    ASSERT_EQ(run({"pack", "enable", "test.b"}).status, 0);
    EXPECT_EQ(text_of(profile_file()), profile);

    r = run({"pack", "enable", "test.nope"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zvk-game: test.nope: not installed in " + packs().string() + "\n");
    // A refused id must not touch the profile.
    EXPECT_EQ(text_of(profile_file()), profile);

    // The list: a profile entry that is not installed, an installed pack the
    // profile leaves out, and the scene all three HUD packs supply.
    write_file(library(), "profile.ron",
               zvk_testing::profile_ron({.packs = {{"test.a", true}, {"test.gone", false}, {"test.b", false},
                                                   {"test.c", true}}}));
    write_pack(packs() / "test.d", {.id = "test.d", .version = "2.0.0"});
    // Now a, b and c all supply `hud/match`, but b is off in the profile, so the overlap line
    // names only a over c.
    write_file(packs() / "test.c", "hud/match.ron", "(elements: [])");
    r = run({"pack", "list"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Packs come in the order of the profile, and those it leaves out follow as off.
    EXPECT_EQ(r.out, lines({"profile: " + profile_file().string(), "packs: " + packs().string(),
                            "  on  test.a 1.0.0 \"Test pack\": 1 hud", "  off test.gone (not installed)",
                            "  off test.b 1.0.0 \"Test pack\": 1 hud",
                            "  on  test.c 1.0.0 \"Test pack\" [Gameplay]: 1 hud",
                            "  off test.d 2.0.0 \"Test pack\" (not in the profile)",
                            "overlaps (the first pack wins):", "  hud/match: test.a over test.c"}));
}

}  // namespace

namespace {

// Adds a source folder to the fixture and reads the profile back through the library, so that
// tests can compare entries instead of text.
class Migrate : public PackCommand {
protected:
    fs::path from() const { return path("remastered"); }
    void write_development_folder() const {
        // One texture, one scene and one stadium are enough to give each of the two packs
        // something to copy.
        write_file(from(), "textures.txt", "pngs/grass.png = stadium/england/gfx/grass.fsh\n");
        // Recognisable text, to be compared after the copy. The check accepts it, so it does not
        // decode the picture.
        write_file(from(), "pngs/grass.png", "not really a PNG");
        write_file(from(), "hud/match.ron", "(elements: [])");
        write_file(from(), "stadiums/brk_sum/stadium.glb", "scenery");
    }
    using Entries = std::vector<zvk_packs::Entry>;
    Entries entries() const {
        auto read = zvk_packs::Profile::read(profile_file());
        // The streamed text is evaluated only when the expectation fails, which is the one case
        // where `error()` may be called.
        EXPECT_TRUE(read) << read.error().text();
        return read ? read->packs : Entries{};
    }
    // Both ids are spelled out because migrate.cpp keeps its constants to itself; a change there
    // has to be repeated here.
    std::string remastered() const { return (packs() / "local.remastered").string(); }
    std::string stadium() const { return (packs() / "local.brksum-test").string(); }
};

TEST_F(Migrate, MakesBothPacksOnceAndLeavesTheProfileAloneTheSecondTime) {
    write_development_folder();
    // The stadium pack starts first and on, the opposite of where it must end, so a leftover or
    // merely kept entry would show.
    write_file(library(), "profile.ron", zvk_testing::profile_ron({.packs = {{"local.brksum-test", true}, {"x.y", true}}}));
    Ran r = run({"pack", "migrate", from().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("local.remastered: " + remastered() + " (0 MB)\n"
                                  "local.remastered 1.0.0 \"Local remaster\": 1 hud, 1 texture\nok\n"
                                  "local.brksum-test: " + stadium() + " (0 MB)\n"
                                  "local.brksum-test 1.0.0 \"Brackmoor summer stadium (test)\": 1 stadium\n"))
        << r.out;
    // Start and end are compared separately, which leaves open what the stadium pack's check
    // prints in between.
    EXPECT_TRUE(r.out.ends_with("profile: " + profile_file().string() + "\n" + from().string() +
                                " is left as it was; the game reads the packs now\n"))
        << r.out;
    EXPECT_EQ(text_of(packs() / "local.remastered/textures/pngs/grass.png"), "not really a PNG");
    // The list has moved down one folder to lie beside `pngs`.
    EXPECT_TRUE(fs::is_regular_file(packs() / "local.remastered/textures/textures.txt"));
    EXPECT_TRUE(fs::is_regular_file(packs() / "local.brksum-test/stadiums/brk_sum/stadium.glb"));
    EXPECT_NE(text_of(packs() / "local.remastered/pack.ron").find("keep it to yourself."), std::string::npos);
    // Remaster on top and on, x.y untouched, and a single stadium entry, off and last.
    EXPECT_EQ(entries(), (Entries{{"local.remastered", true}, {"x.y", true}, {"local.brksum-test", false}}));
    const std::string profile = text_of(profile_file());

    r = run({"pack", "migrate", from().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so the second run prints neither a profile line nor the
    // closing line.
    EXPECT_EQ(r.out, lines({"local.remastered: " + remastered() + " is there already (delete it to migrate again)",
                            "local.brksum-test: " + stadium() + " is there already (delete it to migrate again)"}));
    EXPECT_EQ(text_of(profile_file()), profile);
}

TEST_F(Migrate, AFolderOfStadiumsAloneMakesTheStadiumPackOffAtTheBottom) {
    write_file(from(), "stadiums/brk_sum/stadium.glb", "scenery");
    const Ran r = run({"pack", "migrate", from().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Having nothing for one pack is a line in the report, not a failure; the other pack is still
    // made.
    EXPECT_TRUE(r.out.starts_with("local.remastered: nothing in " + from().string() + " for it\n")) << r.out;
    EXPECT_FALSE(fs::exists(packs() / "local.remastered"));
    // There was no profile file before this run, so the single entry also shows that one was
    // written.
    EXPECT_EQ(entries(), (Entries{{"local.brksum-test", false}}));
}

TEST_F(Migrate, LinkLoopsAndAPacksFolderInsideTheSourceEnd) {
    write_development_folder();
    // The link points back at the folder that holds it, so following it blindly would go down
    // through hud/loop/loop without end.
    fs::create_directory_symlink(from() / "hud", from() / "hud/loop");
    // The packs folder lies inside `hud`, which is itself copied, so the new pack is among its own
    // sources.
    const fs::path inner = from() / "hud/packs";
    write_file(library(), "profile.ron", zvk_testing::profile_ron({.packs_dir = inner.string()}));
    const Ran r = run({"pack", "migrate", from().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const fs::path made = inner / "local.remastered";
    EXPECT_TRUE(fs::is_regular_file(made / "hud/match.ron"));
    EXPECT_FALSE(fs::exists(made / "hud/loop"));  // the folder being copied already
    // `hud/packs` is entered and copied, but the pack being filled inside it is `keep_out` and is
    // passed over.
    EXPECT_FALSE(fs::exists(made / "hud/packs/local.remastered"));
    EXPECT_TRUE(fs::is_regular_file(inner / "local.brksum-test/stadiums/brk_sum/stadium.glb"));
}

TEST_F(Migrate, FromAFolderThatIsNotThereFails) {
    const Ran r = run({"pack", "migrate", path("nowhere").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zvk-game: " + path("nowhere").string() + ": no such folder\n");
    // The source is checked before the profile is touched, so a mistyped path creates nothing.
    EXPECT_FALSE(fs::exists(profile_file()));
}

}  // namespace
