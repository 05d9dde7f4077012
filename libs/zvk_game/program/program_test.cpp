// The game program run as a player runs it: its statuses and its two
// streams, in a controlled environment.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/ccd_writer.hpp"
#include "testing/exec_words.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/pack_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_game/program/game_data.hpp"
#include "zvk_game/program/usage.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using zvk_testing::TempDir;
using Words = std::vector<std::string>;

// What one run of the program left behind. The status stays -1 when the program did not start or
// did not exit by itself, which none of the expected statuses 0, 1 and 2 can match.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

using zvk_testing::text_of;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A home, a pack library and a settings path of the test's own, so that
// nothing of the machine's player leaks in.
class Program : public ::testing::Test {
protected:
    TempDir dir;

    // The child gets this map as its whole environment, not as an addition to the test's own. A
    // ZVK_DATA or ZVK_PROFILE set on the machine therefore does not reach it unless a test passes
    // one in.
    std::map<std::string, std::string> base_environment() const {
        std::map<std::string, std::string> env = {
            {"HOME", (dir.path() / "home").string()},
            {"ZVK_LIBRARY", (dir.path() / "library").string()},
            {"ZVK_SETTINGS", (dir.path() / "settings.ron").string()},
        };
        // The sanitizer runtimes read their options from the environment, so these are carried
        // over for a program built with them. A name that is not set is left out.
        for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(keep)) env[keep] = value;
        }
        return env;
    }

    // Runs the program to its end and collects its status and streams. The streams go to files,
    // which cannot fill up and block the child as an unread pipe could, and are read once it has
    // ended. An entry of `extra` replaces the base entry of the same name.
    Outcome run(const Words& words, const std::map<std::string, std::string>& extra = {}) const {
        std::map<std::string, std::string> env = base_environment();
        for (const auto& [name, value] : extra) env[name] = value;
        zvk_testing::ExecWords envp(zvk_testing::ExecWords::environment(env));
        std::vector<std::string> argv_text = {ZVK_GAME_PROGRAM};
        argv_text.insert(argv_text.end(), words.begin(), words.end());
        zvk_testing::ExecWords argv(std::move(argv_text));

        const fs::path out = dir.path() / "stdout.txt";
        const fs::path err = dir.path() / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // A test may call run several times on the same two files. Without O_TRUNC a short output
        // would keep the tail of a longer one before it.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        // posix_spawn returns the error number itself, 0 for success. It does not search PATH, so
        // ZVK_GAME_PROGRAM has to be a path to the program.
        const int spawned = posix_spawn(&pid, argv.pointers[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        Outcome outcome;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv.pointers[0];
            return outcome;
        }
        int wait_status = 0;
        waitpid(pid, &wait_status, 0);
        // A child ended by a signal has no exit status. It is reported as -1, so a crash cannot
        // pass for a failure the test expects.
        outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        outcome.out = text_of(out);
        outcome.err = text_of(err);
        return outcome;
    }

    // Loose files in two folders and an archive, names in mixed case.
    fs::path write_data() const {
        const fs::path data = dir.path() / "data";
        dir.write("data/Frontend/Common/A.FSH", "a");
        dir.write("data/b.fsh", "b from the disc");
        dir.write("data/readme.txt", "text");
        dir.write("data/Root/tex.FPM", "model");
        // The archive's name becomes a folder and the backslash a slash: "Pics\C.FSH" is listed as
        // "menu/pics/c.fsh". "e.fsh.txt" has the extension in the middle of its name and must stay
        // out of the fsh listing.
        dir.write("data/Menu.ccd", zvk_testing::write_ccd({
                                       {"Pics\\C.FSH", bytes_of("c")},
                                       {"d.fpm", bytes_of("d")},
                                       {"e.fsh.txt", bytes_of("e")},
                                   }));
        return data;
    }
};

const std::string usage_line = std::string(zvk_game::usage_text) + "\n";

TEST_F(Program, HelpPrintsTheUsageOnStandardOutput) {
    // In the last case --help is met before --bogus and ends the run with status 0. The reverse
    // order, among the bad command lines below, stops at --bogus with status 2.
    for (const Words& words : {Words{"--help"}, Words{"-h"}, Words{"list", "--help", "--bogus"}}) {
        const Outcome o = run(words);
        EXPECT_EQ(o.status, 0) << ::testing::PrintToString(words);
        EXPECT_EQ(o.out, usage_line);
        EXPECT_EQ(o.err, "");
    }
}

TEST_F(Program, UsageTextIsTheFixedSixtyFourLines) {
    EXPECT_TRUE(zvk_game::usage_text.starts_with("usage:\n  zvk-game [--data DIR] [--mods DIR] view MODEL..."));
    EXPECT_TRUE(zvk_game::usage_text.ends_with("laid over the game data, under --mods."));
    // The text has no newline after its last line, so 64 lines hold 63 of them. The program adds
    // the final one, as usage_line does.
    EXPECT_EQ(std::count(zvk_game::usage_text.begin(), zvk_game::usage_text.end(), '\n'), 63);
}

TEST_F(Program, BadCommandLinesPrintTheUsageOnStandardErrorWithStatus2) {
    // The option at fault, when there is one, is named before the usage.
    const std::vector<std::pair<Words, std::string>> cases = {
        {{}, ""},
        {{"list", "fsh", "--bogus"}, "zvk-game: --bogus: no such option\n"},
        {{"list", "fsh", "--out"}, "zvk-game: --out: no value\n"},
        {{"list", "fsh", "--size", "800X600"}, "zvk-game: --size: not a size WxH: 800X600\n"},
        {{"shot", "m.fpm", "--zoom", "nan"}, "zvk-game: --zoom: not a number: nan\n"},
        {{"list"}, ""},
        {{"--data", "d"}, ""},
        {{"--bogus", "--help"}, "zvk-game: --bogus: no such option\n"},
    };
    // With an empty reason, standard error must be the usage and nothing before it: no words at
    // all, "list" without an extension, and an option without a command have no single option to
    // blame. "800X600" is refused because a size is split at a lower-case "x".
    for (const auto& [words, reason] : cases) {
        const Outcome o = run(words);
        EXPECT_EQ(o.status, 2) << ::testing::PrintToString(words);
        EXPECT_EQ(o.err, reason + usage_line) << ::testing::PrintToString(words);
        EXPECT_EQ(o.out, "");
    }
}

TEST_F(Program, DataFolderThatDoesNotOpenFails) {
    // The data is opened before the command word is looked up, so even the unknown word "nonsense"
    // ends with the data error and status 1 here.
    for (const Words& words : {Words{"--data", "/nope", "list", "fsh"}, Words{"--data", "/nope", "nonsense", "x"}}) {
        const Outcome o = run(words);
        EXPECT_EQ(o.status, 1) << ::testing::PrintToString(words);
        EXPECT_TRUE(o.err.starts_with("zvk-game: game data at /nope: /nope: ")) << o.err;
        // A single newline means that the error line stands alone, without the usage after it.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_EQ(o.out, "");
    }
    // ZVK_DATA stands in for --data.
    const Outcome o = run({"list", "fsh"}, {{"ZVK_DATA", "/nope/either"}});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.starts_with("zvk-game: game data at /nope/either: ")) << o.err;
}

TEST_F(Program, UnknownCommandWordWithGoodDataIsAUsageExit) {
    const fs::path data = write_data();
    // The counterpart of the "/nope" case above: once the data opens, the command word is what
    // fails, and the status is 2 instead of 1.
    const Outcome o = run({"--data", data.string(), "nonsense", "x"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, usage_line);
    // Words are matched with their letter case.
    EXPECT_EQ(run({"--data", data.string(), "LIST", "fsh"}).status, 2);
}

// The pads tool on a machine with no pad: it opens the layer, lists none
// and waits out the time.
TEST_F(Program, PadsWaitsItsTimeAndListsNoPad) {
    const fs::path data = write_data();
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = run({"--data", data.string(), "pads", "--time", "0.3"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "0 pad(s) at start\npress buttons and move the sticks for 0.3 s:\n");
    // The clock starts before the spawn, so `took` includes the program's start and end. That
    // makes a lower bound the one check that holds on a slow machine.
    EXPECT_GE(took, std::chrono::milliseconds(300));
}

TEST_F(Program, PackCommandOpensNoGameData) {
    // Opening "/nope" would end with status 1, so status 0 shows that it was left alone. The
    // library folder was not created either, which is why the answer speaks of no profile and
    // names the default paths.
    const Outcome o = run({"--data", "/nope", "pack", "list"});
    EXPECT_EQ(o.status, 0) << o.err;
    const fs::path library = dir.path() / "library";
    EXPECT_EQ(o.out, fmt::format("no profile, so no packs (the default is {})\npacks: {}\n",
                                 (library / "profile.ron").string(), (library / "packs").string()));
    EXPECT_EQ(o.err, "");
}

TEST_F(Program, ListPrintsNormalisedNamesInIndexOrder) {
    const fs::path data = write_data();
    const std::string fsh = "b.fsh\nfrontend/common/a.fsh\nmenu/pics/c.fsh\n";
    // Letter case and leading dots of the extension do not count, so the four spellings must give
    // the same listing.
    for (const char* ext : {"fsh", "FSH", ".fsh", "..Fsh"}) {
        const Outcome o = run({"--data", data.string(), "list", ext});
        EXPECT_EQ(o.status, 0) << ext;
        EXPECT_EQ(o.out, fsh) << ext;
        EXPECT_EQ(o.err, "") << ext;
    }
    // Each extension in turn, not merged.
    const Outcome two = run({"list", "fpm", "fsh", "fpm"}, {{"ZVK_DATA", data.string()}});
    EXPECT_EQ(two.status, 0);
    // An extension asked for twice is listed twice: the fpm names stand both before and after the
    // fsh names.
    EXPECT_EQ(two.out, "menu/d.fpm\nroot/tex.fpm\n" + fsh + "menu/d.fpm\nroot/tex.fpm\n");
    EXPECT_EQ(run({"--data", data.string(), "list", "png"}).out, "");
}

TEST_F(Program, ModsFoldersLayOverInOrder) {
    const fs::path data = write_data();
    dir.write("mods1/B.FSH", "b from mods1");
    dir.write("mods1/new.fsh", "new");
    dir.write("mods2/b.fsh", "b from mods2");
    const fs::path m1 = dir.path() / "mods1";
    const fs::path m2 = dir.path() / "mods2";
    // The second --mods stands after the command word. Options are accepted there too, and the
    // folders are laid in the order of the line.
    const Outcome o = run({"--data", data.string(), "--mods", m1.string(), "list", "fsh", "--mods", m2.string()});
    EXPECT_EQ(o.status, 0);
    // The counts are of files in each folder, not of new names: mods1 counts 2 although its B.FSH
    // covers a file of the game data and just new.fsh adds a name.
    EXPECT_EQ(o.err, fmt::format("{}: 2 files over the game data\n{}: 1 files over the game data\n", m1.string(),
                                 m2.string()));
    // "b.fsh" exists in three layers and in two spellings, yet it is one name once normalised and
    // is listed once.
    EXPECT_EQ(o.out, "b.fsh\nfrontend/common/a.fsh\nmenu/pics/c.fsh\nnew.fsh\n");

    const Outcome bad = run({"--data", data.string(), "--mods", "/nope/mods", "list", "fsh"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.starts_with("zvk-game: mods at /nope/mods: /nope/mods: ")) << bad.err;
}

TEST_F(Program, TheTopLayerIsTheFileRead) {
    const fs::path data = write_data();
    dir.write("disc/b.fsh", "b from a pack");
    dir.write("mods1/B.FSH", "b from mods1");
    dir.write("mods2/b.fsh", "b from mods2");
    // A listing shows names but not whose bytes stand behind them, so this test calls
    // open_game_data in its own process and reads a file through the result.
    zvk_game::Args args;
    args.data = data;
    args.mods = {dir.path() / "mods1", dir.path() / "mods2"};
    const std::vector<fs::path> discs = {dir.path() / "disc"};

    ::testing::internal::CaptureStderr();
    auto opened = zvk_game::open_game_data(args, discs);
    // Taken before the assertion below, which returns from the test on failure and would otherwise
    // leave the capture running.
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << opened.error();
    const zvk_assets::vfs::Vfs& vfs = *opened;

    EXPECT_EQ(err, fmt::format("{0}/disc: 1 files over the game data\n{0}/mods1: 1 files over the game data\n"
                               "{0}/mods2: 1 files over the game data\n",
                               dir.path().string()));
    // Four layers hold this name: the game data, the pack's disc folder, mods1 and mods2. The last
    // one laid supplies the bytes, whatever the letter case of the request.
    auto bytes = vfs.read("B.fsh");
    ASSERT_TRUE(bytes) << bytes.error().text();
    EXPECT_EQ(std::string(bytes->view().begin(), bytes->view().end()), "b from mods2");
}

// A library whose profile turns on two packs with "disc" folders, "top"
// over "low", and names `data` as the game data.
struct Library {
    fs::path profile;
    fs::path top_disc;
    fs::path low_disc;
};

// The folder is the one ZVK_LIBRARY names in the base environment, so the program finds this
// profile without an option. The profile refers to the packs by id, "test.top", and not by folder,
// "top". With `data` empty the caller has to name the game data in another way.
Library write_library(const TempDir& dir, const std::optional<std::string>& data) {
    const fs::path library = dir.path() / "library";
    zvk_testing::write_pack(library / "packs" / "top", {.id = "test.top"});
    zvk_testing::write_pack(library / "packs" / "low", {.id = "test.low"});
    // The top pack holds 2 files and the low one 3, so the counts printed for them tell the layers
    // apart.
    zvk_testing::write_file(library / "packs" / "top", "disc/B.fsh", "b from the top pack");
    zvk_testing::write_file(library / "packs" / "top", "disc/top.fsh");
    zvk_testing::write_file(library / "packs" / "low", "disc/b.fsh", "b from the low pack");
    zvk_testing::write_file(library / "packs" / "low", "disc/low.fsh");
    zvk_testing::write_file(library / "packs" / "low", "disc/more.fsh");
    const fs::path profile = zvk_testing::write_file(
        library, "profile.ron", zvk_testing::profile_ron({.data = data, .packs = {{"test.top", true}, {"test.low", true}}}));
    return {profile, library / "packs" / "top" / "disc", library / "packs" / "low" / "disc"};
}

TEST_F(Program, PacksThenModsLayOverTheGameData) {
    const fs::path data = write_data();
    const Library lib = write_library(dir, std::nullopt);
    dir.write("mods1/B.FSH", "b from mods1");
    dir.write("mods2/b.fsh", "b from mods2");
    const fs::path m1 = dir.path() / "mods1";
    const fs::path m2 = dir.path() / "mods2";
    const Outcome o = run({"--data", data.string(), "--mods", m1.string(), "--mods", m2.string(), "list", "fsh"});
    EXPECT_EQ(o.status, 0);
    // The lines follow the laying order from the bottom up: low pack, top pack, then the mods as
    // given. The profile lists the packs the other way round, with its first entry as the top of
    // the stack.
    EXPECT_EQ(o.err, fmt::format("{}: 3 files over the game data\n{}: 2 files over the game data\n"
                                 "{}: 1 files over the game data\n{}: 1 files over the game data\n",
                                 lib.low_disc.string(), lib.top_disc.string(), m1.string(), m2.string()));
    EXPECT_EQ(o.out, "b.fsh\nfrontend/common/a.fsh\nlow.fsh\nmenu/pics/c.fsh\nmore.fsh\ntop.fsh\n");

    // Without packs only the mods are laid.
    const Outcome none = run({"--no-packs", "--data", data.string(), "--mods", m1.string(), "list", "fsh"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.err, fmt::format("{}: 1 files over the game data\n", m1.string()));
}

TEST_F(Program, ProfileNamesTheGameDataUnlessTheCommandLineOrEnvironmentDoes) {
    const fs::path data = write_data();
    const Library lib = write_library(dir, data.string());
    const std::string with_packs = "b.fsh\nfrontend/common/a.fsh\nlow.fsh\nmenu/pics/c.fsh\nmore.fsh\ntop.fsh\n";

    const Outcome o = run({"list", "fsh"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, with_packs);

    // ZVK_DATA wins over the profile even without --data.
    const Outcome env = run({"list", "fsh"}, {{"ZVK_DATA", "/nope"}});
    EXPECT_EQ(env.status, 1);
    EXPECT_TRUE(env.err.starts_with("zvk-game: game data at /nope: ")) << env.err;

    // --profile names another profile; ZVK_PROFILE one that does not read.
    const fs::path other = zvk_testing::write_file(dir.path(), "other.ron", zvk_testing::profile_ron({}));
    // This profile turns on no packs. The empty standard error shows that it replaced the
    // library's own profile, whose two packs would have printed a line each.
    const Outcome given = run({"--profile", other.string(), "--data", data.string(), "list", "fsh"});
    EXPECT_EQ(given.status, 0);
    EXPECT_EQ(given.err, "");
    EXPECT_EQ(given.out, "b.fsh\nfrontend/common/a.fsh\nmenu/pics/c.fsh\n");
    // A profile that cannot be read costs the packs but not the run: the message ends in "no
    // packs" and the status is still 0. --data is needed because no profile is left to name the
    // game data.
    const Outcome broken = run({"--data", data.string(), "list", "fsh"}, {{"ZVK_PROFILE", (dir.path() / "none.ron").string()}});
    EXPECT_EQ(broken.status, 0);
    EXPECT_TRUE(broken.err.ends_with("; no packs\n")) << broken.err;
}

TEST_F(Program, PackDiscFolderThatDoesNotOpenFails) {
    const fs::path data = write_data();
    const Library lib = write_library(dir, std::nullopt);
    zvk_testing::write_file(lib.low_disc, "broken.ccd", "not an archive");
    const Outcome o = run({"--data", data.string(), "list", "fsh"});
    EXPECT_EQ(o.status, 1);
    // The first path is the layer being opened, the second the file that stopped it. One bad
    // archive fails the whole command instead of being skipped, so nothing is listed.
    EXPECT_TRUE(o.err.starts_with(fmt::format("zvk-game: pack files at {}: {}/broken.ccd: ", lib.low_disc.string(),
                                              lib.low_disc.string())))
        << o.err;
    EXPECT_EQ(o.out, "");
}

}  // namespace

// ---- The sim command over the synthetic game data ----

class Sim : public Program {
protected:
    // `dir` belongs to the base class and is therefore already constructed when this initialiser
    // uses it.
    fs::path data = dir.path() / "gd";
    void SetUp() override { ASSERT_TRUE(zvk_testing::game_data::write_all(data)); }

    // Every line built here carries --no-packs, so a test about packs has to call run with a line
    // of its own.
    Outcome sim(Words words, const std::map<std::string, std::string>& extra = {}) const {
        Words line = {"--data", data.string(), "--no-packs", "sim"};
        line.insert(line.end(), words.begin(), words.end());
        return run(line, extra);
    }

    // jq's answer to a filter over a file, or its failure.
    static std::string jq(const std::string& filter, const fs::path& file) {
        // With -e jq exits non-zero when its last answer is false or null, so a filter that does
        // not hold comes back as "jq failed: false". With -r strings come without their JSON
        // quotes. Both arguments stand in single quotes for the shell, so neither may contain one.
        const auto r = zvk_testing::run_command(fmt::format("jq -e -r '{}' '{}' 2>&1", filter, file.string()));
        return r.status == 0 ? r.output : "jq failed: " + r.output;
    }
};

const Words england_france = {"teams/England/team_1.cli", "teams/France/team_1.cli"};

// Splits at newlines without an empty last entry: "a\nb\n" and "a\nb" both give two lines, and
// empty text gives none. For a last line without a newline, substr cuts the oversized length to
// what is left.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

TEST_F(Sim, AMinuteOfMatchIsReproducibleAndItsReplayReads) {
    Words words = england_france;
    const fs::path first = dir.path() / "r1.json", second = dir.path() / "r2.json";
    words.insert(words.end(), {"--time", "60", "--out", first.string()});
    const Outcome a = sim(words);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.err, fmt::format("wrote {}\n", first.string()));
    // The replay path was inserted last, so this changes the output file and nothing else between
    // the two runs.
    words.back() = second.string();
    const Outcome b = sim(words);
    // The same teams and time must give the same play-by-play and the same replay, byte for byte.
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(text_of(first), text_of(second));

    const std::vector<std::string> lines = lines_of(a.out);
    ASSERT_FALSE(lines.empty());
    // Each line but the last, the final score, is one event. The replay's event count is compared
    // with this number below.
    const std::size_t events = lines.size() - 1;
    EXPECT_EQ(jq(".hz == 12 and .teams == [\"England (team_1)\", \"France (team_1)\"]", first), "true\n");
    EXPECT_EQ(jq("(.players | length) == 14 and all(.players[]; .role | IN(\"Keeper\",\"Chaser\",\"Beater\",\"Seeker\"))",
                 first), "true\n");
    EXPECT_EQ(jq("(.hoops | length) == 6 and all(.hoops[]; length == 4)", first), "true\n");
    // 12 frames a second for 60 seconds make 720. Fewer are allowed because a catch can end the
    // match early.
    EXPECT_EQ(jq("all(.frames[]; length == 36) and (.frames | length) <= 720", first), "true\n");
    // The first element of each event must not decrease; equal values in a row are fine.
    EXPECT_EQ(jq("[.events[][0]] as $f | $f == ($f | sort)", first), "true\n");
    EXPECT_EQ(jq("all(.events[]; .[1] | IN(\"windup\",\"pass\",\"catch\",\"shotwindup\",\"shot\",\"intercept\","
                 "\"save\",\"goal\",\"special\",\"kickoff\",\"toss\",\"seeker\",\"lunge\",\"lunge-miss\",\"tackle\","
                 "\"whiff\",\"dodge\",\"grab\",\"missed\",\"caught\",\"attack\",\"hit\",\"bump\",\"stance\","
                 "\"summon\",\"swing\",\"launch\",\"rammethit\",\"fumble\",\"block\"))",
                 first),
              "true\n");
    EXPECT_EQ(jq(".events | length", first), fmt::format("{}\n", events));

    // The running score of the last scoring line and the goals and catches
    // counted make the final score.
    std::array<int, 2> counted{};
    std::string last_running = "0 - 0";
    // Adds up the score again from the text, 10 for a goal and 150 for a catch: three goals and a
    // catch by one team make 180.
    for (std::size_t i = 0; i < events; ++i) {
        const std::string& l = lines[i];
        for (int t = 0; t < 2; ++t) {
            if (l.find(fmt::format("GOAL for team {} ", t)) != std::string::npos) counted[t] += 10;
            if (l.find(fmt::format("team {} Seeker CATCHES THE WHISKET", t)) != std::string::npos) counted[t] += 150;
        }
        // The running score is what follows the last ": " of a scoring line, so an earlier colon
        // does no harm. Without a scoring line it stays "0 - 0".
        if (l.find("GOAL for team") != std::string::npos || l.find("CATCHES THE WHISKET") != std::string::npos)
            last_running = l.substr(l.rfind(": ") + 2);
    }
    EXPECT_EQ(lines.back(), fmt::format("final score {} - {}", counted[0], counted[1]));
    EXPECT_EQ(lines.back(), "final score " + last_running);
    // Only a caught Whisket ends a match early.
    if (a.out.find("CATCHES THE WHISKET") == std::string::npos) {
        EXPECT_EQ(jq(".frames | length", first), "720\n");
    }
}

// The seconds at the start of a play-by-play line.
double seconds_of(const std::string& line) { return std::strtod(line.c_str(), nullptr); }

TEST_F(Sim, TheComputerMatchEndsWithACatchWithinMinutesOfTheSeekerGame) {
    Words words = england_france;
    // Half an hour is a limit for the run and not its expected length: the catch has to come
    // first.
    words.insert(words.end(), {"--time", "1800"});
    const Outcome o = sim(words);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<std::string> lines = lines_of(o.out);
    const auto find = [&](std::string_view text) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    const auto full = find("the power bars are full: the Seeker game starts");
    const auto caught = find("Seeker CATCHES THE WHISKET");
    // The messages below use lines.back(), and both iterators are dereferenced further down. These
    // assertions therefore have to be fatal and come before that.
    ASSERT_FALSE(lines.empty());
    ASSERT_NE(full, lines.end()) << lines.back();
    ASSERT_NE(caught, lines.end()) << *full << "\n" << lines.back();
    // The times are read with strtod, which skips leading blanks and stops at the unit: "  1.0 s
    // seekers (" gives 1.0.
    EXPECT_GT(seconds_of(*caught), seconds_of(*full));
    EXPECT_LE(seconds_of(*caught) - seconds_of(*full), 240.0) << *full << "\n" << *caught;
    // The catch ends the match: only the final score follows it.
    EXPECT_EQ(std::next(caught, 2), lines.end()) << lines.back();
}

TEST_F(Sim, NoTicksTraceAndUsage) {
    const fs::path replay = dir.path() / "r.json";
    Words words = england_france;
    // At 12 ticks a second one tick lasts about 0.083 s, so 0.01 s holds none. The score and the
    // replay are still written, the latter with an empty frame list.
    words.insert(words.end(), {"--time", "0.01", "--out", replay.string()});
    const Outcome none = sim(words);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "final score 0 - 0\n");
    EXPECT_NE(text_of(replay).find("\"frames\":[]}"), std::string::npos);

    Words traced = england_france;
    traced.insert(traced.end(), {"--time", "2"});
    const Outcome trace = sim(traced, {{"ZVK_SIM_SEEKERS", ""}});
    EXPECT_TRUE(trace.out.starts_with("  0.0 s  seekers (")) << trace.out;
    // The newline in front ties the text to the start of a line, so the blanks that pad the time
    // are checked too.
    EXPECT_NE(trace.out.find("\n  1.0 s  seekers ("), std::string::npos);

    const Outcome one = sim({"teams/England/team_1.cli"});
    EXPECT_EQ(one.status, 2);
    EXPECT_EQ(one.err, usage_line);

    // Hours of match and memory at an infinite time: refused before the
    // match is set up.
    Words endless = england_france;
    endless.insert(endless.end(), {"--time", "inf"});
    const Outcome inf = sim(endless);
    // The reader of times accepts "inf", so the refusal is this command's own rule, with its own
    // wording: "not a finite number", where a NaN zoom gets "not a number".
    EXPECT_EQ(inf.status, 2);
    EXPECT_EQ(inf.err, "zvk-game: --time: not a finite number: inf\n" + usage_line);
}

// The steps damage the same data folder one after another and nothing is repaired except where a
// file is removed. Messages of earlier steps can therefore come first, which is why the later
// checks search standard error instead of comparing its start. Keep the order when adding a step.
TEST_F(Sim, SetUpMessages) {
    // Shorter than one tick, so the runs below are the set-up and the final score.
    const Words quick = {england_france[0], england_france[1], "--time", "0.01"};
    // A broken description is reported and the match still runs.
    zvk_testing::write_file(data, "match/skyhp/matchdesc.txt", "<MATCH_DESCRIPTION>\n{\nbroken\n");
    const Outcome desc = sim(quick);
    EXPECT_EQ(desc.status, 0);
    EXPECT_TRUE(desc.err.starts_with("match/skyhp/matchdesc.txt: ")) << desc.err;

    fs::remove(data / "match/skyhp/formotionDB.txt");
    EXPECT_NE(sim(quick).err.find("match/skyhp/formotionDB.txt not found: off-ball chasers use the placeholder "
                                  "movement\n"),
              std::string::npos);

    const fs::path gfx = data / "stadium/england/gfx";
    auto spline = zvk_core::read_file(gfx / "flight_a.qsp");
    ASSERT_TRUE(spline);
    // A flight file cut in half ends the command with status 1, whereas having no such file is
    // answered further down with a message about the missing race.
    spline->resize(spline->size() / 2);
    zvk_testing::write_file(gfx, "flight_a.qsp", std::string(spline->begin(), spline->end()));
    const Outcome cut = sim(quick);
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("zvk-game: "), std::string::npos) << cut.err;

    fs::remove(gfx / "flight_a.qsp");
    // Both files have to go, the damaged one and the whole one, before the folder counts as having
    // no .qsp.
    fs::remove(gfx / "flight_b.qsp");
    EXPECT_NE(sim(quick).err.find("no .qsp under stadium/england/gfx/: the Seeker game has no race\n"),
              std::string::npos);
}

TEST_F(Sim, GameplayPacksAreNamed) {
    const fs::path library = dir.path() / "library";
    zvk_testing::write_pack(library / "packs" / "tuning", {.id = "test.tuning", .version = "1.2.0", .kind = "Gameplay"});
    zvk_testing::write_file(library, "profile.ron", zvk_testing::profile_ron({.packs = {{"test.tuning", true}}}));
    // Written out in full because sim would add --no-packs and the pack would not be loaded.
    Words line = {"--data", data.string(), "sim", england_france[0], england_france[1], "--time", "0.01"};
    const Outcome o = run(line);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("gameplay packs: test.tuning 1.2.0\n"), std::string::npos) << o.err;
}

TEST_F(Sim, ReplayLabelsFromOddPathsReadBack) {
    const fs::path replay = dir.path() / "odd.json";
    // The team label is made from the folder and the file name, so the path puts a quote, a
    // backslash, a tab and a byte that is not valid UTF-8 into the JSON.
    const std::string odd = "teams/Odd\"\\\tTeam\xff/team_1.cli";
    const Outcome o = sim({odd, england_france[1], "--time", "1", "--out", replay.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    // The first three are escaped in the file and come back unchanged from jq -r. The byte 0xff
    // has no place in UTF-8 text and comes back as U+FFFD, the three bytes ef bf bd.
    EXPECT_EQ(jq(".teams[0]", replay), "Odd\"\\\tTeam\xef\xbf\xbd (team_1)\n");
}

TEST_F(Sim, AReplayThatCannotBeWrittenFailsTheCommand) {
    // The parent folder is not created, so opening the file fails with ENOENT. The command must
    // report that as status 1 and must not make the folder itself.
    const fs::path replay = dir.path() / "no-such-folder" / "r.json";
    const Outcome o = sim({england_france[0], england_france[1], "--time", "1", "--out", replay.string()});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("zvk-game: " + replay.string() + ": No such file or directory\n"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("wrote"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(replay));
    // Before the match runs, not after.
    EXPECT_EQ(o.out, "");
}
