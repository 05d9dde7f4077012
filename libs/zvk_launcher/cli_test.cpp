// The zvk-launcher program's command-line tools, run as a player would, on
// the run's synthetic game data and on small folders of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "testing/ccd_writer.hpp"
#include "testing/exe_writer.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/game_folder.hpp"
#include "testing/run_command.hpp"
#include "testing/store_standin.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/loadset.hpp"
#include "zvk_packs/profile.hpp"

namespace {
namespace fs = std::filesystem;
using zvk_testing::shell_quoted;
using zvk_testing::TempDir;
using zvk_testing::text_of;

const char* const kUsage =
    "zvk-launcher [check-exe FILE | check-game DIR | import EXE DIR | hashes DIR ID NAME | check-updates | "
    "check-link LINK]\n";

// What one run of the program left behind. The status is -1 when the command did not exit
// normally, a value that no exit code can have.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// The launcher with `args`, `env` ("NAME=value" words) before it.
Outcome launcher(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    const TempDir dir;
    // `env` stands in front of the program, so a test can set variables and also pass its options,
    // such as "-u NAME" to remove one. Each word is quoted for the shell, which keeps spaces and
    // empty arguments as they are.
    std::string line = "{ env";
    for (const auto& e : env) line += " " + shell_quoted(e);
    line += " " + shell_quoted(ZVK_LAUNCHER_PROGRAM);
    for (const auto& a : args) line += " " + shell_quoted(a);
    // Standard error goes to a file of its own, which lets the tests compare the two streams
    // separately. The braces put the redirection around the whole command.
    line += " 2>" + shell_quoted((dir.path() / "err").string()) + "; }";
    const auto result = zvk_testing::run_command(line);
    // The file is read into the result while `dir` is still in scope.
    return {WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, result.output, text_of(dir.path() / "err")};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    // Each line is copied into a string of its own, so the result can outlive `text`.
    for (const auto line : zvk_core::lines(text)) out.emplace_back(line);
    return out;
}

// The run's synthetic game data with the two archives it lacks.
fs::path game_data(const TempDir& dir) {
    const fs::path root = dir.path() / "data";
    const auto written = zvk_testing::game_data::write_all(root);
    // An EXPECT, because GoogleTest's ASSERT returns without a value and cannot be used in a
    // function that gives a path back.
    EXPECT_TRUE(written) << written.error();
    for (const char* archive : {"datastr.ccd", "language.ccd"}) {
        const auto bytes = zvk_testing::write_ccd({});
        std::ofstream(root / archive, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
    }
    return root;
}

// In lower case, since the names found on the disk are lowered before they are looked up here.
// ZVK.exe is not among them, so tests that care about it have to check it on their own.
const std::vector<std::string> kWalked = {"audio", "frontend", "language", "match", "movies", "root",
                                          "stadium", "teams", "locale", "datastr.ccd", "language.ccd"};

// The top-level entries of `root` that the launcher walks, as spelled there.
std::vector<std::string> walked_entries(const fs::path& root) {
    // The comparison ignores case but the result keeps the spelling on the disk, because the
    // callers build paths from it and "Audio" is not "audio" on a case-sensitive file system.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root)) {
        const std::string name = e.path().filename();
        if (std::find(kWalked.begin(), kWalked.end(), zvk_core::ascii_lower(name)) != kWalked.end())
            out.push_back(name);
    }
    return out;
}

// Every regular file below the walked entries, normalised, sorted.
std::vector<std::string> walked_names(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& top : walked_entries(root)) {
        // An entry of the list can be a file itself, as the two archives are; it is then its own
        // only name.
        if (fs::is_regular_file(root / top)) out.push_back(zvk_core::ascii_lower(top));
        if (!fs::is_directory(root / top)) continue;
        // The iterator does not follow links to directories by default, so a link that points back
        // up the tree ends here instead of looping. The path is taken relative to `root` and
        // lowered, giving names such as "audio/...".
        for (const auto& e : fs::recursive_directory_iterator(root / top))
            if (e.is_regular_file()) out.push_back(zvk_core::ascii_lower(e.path().lexically_relative(root).string()));
    }
    // Directory iteration has no fixed order, so the names are sorted after lowering, in the form
    // in which they are compared with the tool's output.
    std::sort(out.begin(), out.end());
    return out;
}

// An executable whose tables read, with the copy-protected build's section.
fs::path wrapped_exe(const TempDir& dir) {
    auto image = zvk_testing::exe::game_image({.load_sets = {{.slot = 0, .name = "Set", .entries = {{"a", "b"}}}},
                                               .cards = zvk_testing::exe::card_table()});
    // The section is added to an otherwise complete image, so the verdict on this file comes from
    // the section and not from tables that fail to read.
    image.sections.push_back({.name = "stxt", .virtual_address = 0x700000, .data = {1, 2, 3}});
    return dir.write("wrapped.exe", zvk_testing::exe::write(image));
}

std::string sha256sum(const fs::path& file) {
    const auto r = zvk_testing::run_command("sha256sum " + shell_quoted(file.string()));
    // The tool prints the digest first and the file's name after it; a SHA-256 digest is 32 bytes,
    // or 64 hexadecimal digits.
    return r.output.substr(0, 64);
}

TEST(Cli, ABadCommandLinePrintsTheUsage) {
    // Covers too few and too many arguments, a tool's name in capitals and a word that is no tool.
    // "hashes DIR usa" lacks the name that has to follow the ID.
    const std::vector<std::vector<std::string>> lines = {
        {"check-exe"}, {"CHECK-EXE", "x"}, {"hashes", "DIR", "usa"}, {"import", "A", "B", "C"},
        {"check-game"}, {"check-game", "a", "b"}, {"check-updates", "x"}, {"check-link"}, {"play"}, {"hashes"},
    };
    for (const auto& args : lines) {
        const Outcome run = launcher(args);
        EXPECT_EQ(run.status, 2) << args[0];
        // The whole stream is compared, so nothing may be printed besides the usage.
        EXPECT_EQ(run.err, kUsage) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
    }
}

TEST(Cli, WithoutAWindowSystemTheWindowFailsThroughFail) {
    // No arguments means opening the window. SDL is held to X11 and the display variables are
    // emptied, so the test fails to open a window even when it is run from a desktop.
    const Outcome run = launcher({}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"});
    EXPECT_EQ(run.status, 1);
    // `rfind` from position 0 finds only a match at the very start, so this tests the beginning of
    // the message and leaves its end to the system.
    EXPECT_EQ(run.err.rfind("zvk-launcher: no window system: ", 0), 0u) << run.err;
}

TEST(Cli, CheckExeGivesTheVerdictDigestAndLoadSets) {
    const TempDir dir;
    const fs::path data = game_data(dir);
    const Outcome missing = launcher({"check-exe", "/nonexistent"});
    // A file that cannot be read has no digest: one space after "sha256", nothing for the digest
    // and the usual two spaces after it make the three seen here.
    EXPECT_EQ(missing.out, "This is not Skyhoop World Cup's ZVK.exe (No such file or directory).  sha256   0 load sets\n");
    EXPECT_EQ(missing.status, 3);

    const auto bytes = zvk_core::read_file(data / "ZVK.exe").value();
    // The expected count is read from the same bytes with the formats library, so the test does
    // not depend on how many sets the synthetic executable has. The check that it is above 0 keeps
    // an empty table from passing.
    const auto sets = zvk_formats::flow::loadset_table(bytes);
    ASSERT_TRUE(sets);
    ASSERT_GT(sets->size(), 0u);
    const Outcome readable = launcher({"check-exe", (data / "ZVK.exe").string()});
    EXPECT_EQ(readable.out, "Readable, but not an edition the remaster has been tested with.  sha256 " +
                                sha256sum(data / "ZVK.exe") + "  " + std::to_string(sets->size()) + " load sets\n");
    EXPECT_EQ(readable.status, 0);

    // Opening a pipe without a writer for reading would block, and /dev/zero has no end. The tool
    // has to refuse both by their file type before it reads them; otherwise this loop would hang.
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const fs::path text = dir.write("notes.txt", "plain text\n");
    for (const fs::path& path : {fs::path("/dev/zero"), fifo}) {
        const Outcome run = launcher({"check-exe", path.string()});
        EXPECT_EQ(run.out, "This is not Skyhoop World Cup's ZVK.exe (not a regular file).  sha256   0 load sets\n");
        EXPECT_EQ(run.status, 3);
    }
    const fs::path wrapped = wrapped_exe(dir);
    const Outcome of_wrapped = launcher({"check-exe", wrapped.string()});
    // The image has a load set, yet the count is 0, as for the other refused files, while the
    // digest is still given.
    EXPECT_EQ(of_wrapped.out, "This copy's ZVK.exe is copy-protected; ZVK Remastered needs an unprotected ZVK.exe from "
                              "your own copy of the game.  sha256 " + sha256sum(wrapped) + "  0 load sets\n");
    EXPECT_EQ(of_wrapped.status, 3);
    const Outcome of_text = launcher({"check-exe", text.string()});
    // Only the beginning is fixed, because the reason in the brackets comes from reading the
    // table.
    EXPECT_TRUE(of_text.out.starts_with("This is not Skyhoop World Cup's ZVK.exe (its load-set table does not read: "))
        << of_text.out;
    EXPECT_EQ(of_text.status, 3);
}

TEST(Cli, HashesWritesAListThatSha256sumConfirms) {
    const TempDir dir;
    zvk_testing::game_folder::write(dir.path(), true);
    // The pipe lies in a folder that is walked and must be passed over, which the search for
    // "root/pipe" below confirms.
    ASSERT_EQ(::mkfifo((dir.path() / "root" / "pipe").c_str(), 0644), 0);
    const Outcome run = launcher({"hashes", dir.path().string(), "t", "Test disc"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = lines_of(run.out);
    // Two comment lines and the edition line come first, then one line for each file.
    ASSERT_EQ(lines.size(), 3 + zvk_testing::game_folder::files().size());
    EXPECT_EQ(lines[0], "# Test disc: SHA-256 of the game files the remaster reads, made by `zvk-launcher hashes` (hashes");
    EXPECT_EQ(lines[1], "# and file names only, no game data).");
    EXPECT_EQ(lines[2], "edition t Test disc");
    std::string sums;
    std::vector<std::string> names;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        // A line is a digest of 64 digits, one space and the name from position 65. The check also
        // guards the slicing below. `sha256sum -c` wants two spaces between them, so the lines are
        // put together anew.
        ASSERT_EQ(lines[i][64], ' ');
        sums += lines[i].substr(0, 64) + "  " + lines[i].substr(65) + "\n";
        names.push_back(lines[i].substr(65));
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::count(names.begin(), names.end(), "root/pipe"), 0);
    // Written only after the tool has run, so the list cannot contain itself.
    dir.write("sums", sums);
    // The names are relative to the folder, so the check has to run from inside it.
    const auto checked = zvk_testing::run_command("cd " + shell_quoted(dir.path().string()) + " && sha256sum -c sums");
    EXPECT_EQ(checked.status, 0) << checked.output;

    // The words after the ID are joined with a space, so the name need not be quoted on the
    // command line.
    const Outcome named = launcher({"hashes", dir.path().string(), "usa", "USA", "disc"});
    EXPECT_EQ(lines_of(named.out).at(2), "edition usa USA disc");
}

TEST(Cli, CheckGameReportsTheFolder) {
    const TempDir dir, partial;
    const fs::path data = game_data(dir);
    zvk_testing::game_folder::write(partial.path());
    // The folders are removed as "teams" and then "root", but the message names them as "root,
    // teams", so its order does not follow that of the removal.
    fs::remove_all(partial.path() / "teams");
    fs::remove_all(partial.path() / "root");
    const Outcome refused = launcher({"check-game", partial.path().string()});
    EXPECT_EQ(refused.out, "Not the game's files: root, teams missing.\n");
    EXPECT_EQ(refused.status, 3);

    const Outcome run = launcher({"check-game", data.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = lines_of(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("An edition the remaster has not been tested with; ")) << lines[0];
    // The synthetic files belong to no edition, so the report must name each walked file once, in
    // sorted order and in lower case.
    std::vector<std::string> expected;
    for (const auto& name : walked_names(data)) expected.push_back("  not in the edition: " + name);
    // Ends the test if the walk found too little, since two nearly empty lists would compare equal
    // and prove nothing.
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), expected);
}

// `diff -r` of every walked top-level entry and its copy.
void expect_copied(const fs::path& data, const fs::path& copy) {
    // The entry's spelling in the source is used for both sides, so a copy that changed the case
    // of a name fails here too.
    for (const auto& top : walked_entries(data)) {
        const auto r = zvk_testing::run_command("diff -r " + shell_quoted((data / top).string()) + " " +
                                                shell_quoted((copy / top).string()));
        EXPECT_EQ(r.status, 0) << top << ": " << r.output;
    }
    // The executable is not among the walked entries, so the loop above does not reach it.
    EXPECT_EQ(zvk_core::read_file(copy / "ZVK.exe").value(), zvk_core::read_file(data / "ZVK.exe").value());
}

TEST(Cli, ImportCopiesTheGameIntoTheLibrary) {
    const TempDir dir, library;
    const fs::path data = game_data(dir);
    const std::vector<std::string> env = {"ZVK_LIBRARY=" + library.path().string()};
    // The library is given through the environment, which keeps the run away from the user's own
    // one.
    const Outcome run = launcher({"import", (data / "ZVK.exe").string(), data.string()}, env);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], "exe: Readable, but not an edition the remaster has been tested with.");
    EXPECT_TRUE(lines[1].starts_with("game: An edition the remaster has not been tested with; ")) << lines[1];
    const fs::path copy = library.path() / "game" / "custom";
    EXPECT_EQ(lines[2], "imported into " + copy.string() + "; profile " + (library.path() / "profile.ron").string());
    // The capital shows that the import keeps the names as they were spelled.
    EXPECT_TRUE(fs::is_directory(copy / "Audio"));
    expect_copied(data, copy);
    const auto profile = zvk_packs::Profile::read(library.path() / "profile.ron").value();
    // The profile must point at the copy and not at the folder imported from, so the game can
    // still start when the source is gone.
    EXPECT_EQ(profile.data, copy);
    EXPECT_EQ(profile.exe, copy / "ZVK.exe");

    // With all three variables removed the tool has nowhere to put a library. The exe and game
    // verdicts are printed before that is noticed, hence two lines of output along with status 1.
    const Outcome nowhere = launcher({"import", (data / "ZVK.exe").string(), data.string()},
                                 {"-u", "ZVK_LIBRARY", "-u", "XDG_DATA_HOME", "-u", "HOME"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err, "zvk-launcher: no library folder\n");
    EXPECT_EQ(lines_of(nowhere.out).size(), 2u);
}

TEST(Cli, ImportRefusesACopyProtectedExeAfterTheTwoChecks) {
    const TempDir dir, library;
    const fs::path data = game_data(dir);
    const fs::path wrapped = wrapped_exe(dir);
    const std::string message =
        "This copy's ZVK.exe is copy-protected; ZVK Remastered needs an unprotected ZVK.exe from your own copy of the "
        "game.";
    const Outcome run = launcher({"import", wrapped.string(), data.string()}, {"ZVK_LIBRARY=" + library.path().string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zvk-launcher: " + message + "\n");
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 2u);
    // The same message appears twice: as the verdict on standard output and as the reason for the
    // failure on standard error.
    EXPECT_EQ(lines[0], "exe: " + message);
    EXPECT_TRUE(lines[1].starts_with("game: "));
    // The refusal comes before the first write, so there is neither a partial copy nor a profile.
    EXPECT_TRUE(fs::is_empty(library.path()));
}

// The new copy cannot be renamed into place: the earlier one stays, and
// the profile still names it.
TEST(Cli, AFailedFinalRenameKeepsTheEarlierCopy) {
    const TempDir dir, library;
    const fs::path data = game_data(dir);
    const std::vector<std::string> env = {"ZVK_LIBRARY=" + library.path().string()};
    // The first import has to succeed, since its copy and profile are what the second one must
    // leave alone.
    ASSERT_EQ(launcher({"import", (data / "ZVK.exe").string(), data.string()}, env).status, 0);
    const fs::path copy = library.path() / "game" / "custom";
    const std::string profile = text_of(library.path() / "profile.ron");
    // Marks the second import: if this file turns up in the library, the new copy replaced the
    // earlier one.
    dir.write("data/root/added.txt", "new in the second copy");
    // A preloaded library makes the rename of the finished working folder, ".custom.importing",
    // fail with an input/output error. The earlier steps of the import run as usual, so the
    // failure hits at the last one.
    const Outcome failed = launcher({"import", (data / "ZVK.exe").string(), data.string()},
                                {"ZVK_LIBRARY=" + library.path().string(), "LD_PRELOAD=" ZVK_FAIL_RENAME,
                                 "ZVK_FAIL_RENAME_FROM=/.custom.importing"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "zvk-launcher: " + copy.string() + ": Input/output error\n");
    EXPECT_FALSE(fs::exists(copy / "root" / "added.txt"));
    // The source goes back to its state at the first import; otherwise the comparison below would
    // report the added file as missing from the copy.
    fs::remove(data / "root" / "added.txt");
    expect_copied(data, copy);
    EXPECT_EQ(text_of(library.path() / "profile.ron"), profile);
    // Nothing set aside during the exchange may be left over beside the copy.
    EXPECT_FALSE(fs::exists(library.path() / "game" / ".custom.replaced"));
}

TEST(Cli, ALinkLoopIsCheckedAndImportedWithoutHanging) {
    const TempDir dir, library;
    const fs::path data = game_data(dir);
    // The target is relative to the link's own folder, so "root/loop" leads back to the data
    // folder, and following it would find "root/loop/root/loop" and so on without end.
    fs::create_directory_symlink("..", data / "root" / "loop");
    const Outcome checked = launcher({"check-game", data.string()});
    ASSERT_EQ(checked.status, 0) << checked.err;
    // One line for the verdict and one for each file. `walked_names` does not enter the link
    // either, so a tool that did would give more lines.
    EXPECT_EQ(lines_of(checked.out).size(), 1 + walked_names(data).size());
    EXPECT_EQ(checked.out.find("root/loop"), std::string::npos);
    const Outcome imported =
        launcher({"import", (data / "ZVK.exe").string(), data.string()}, {"ZVK_LIBRARY=" + library.path().string()});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The link is left out of the copy altogether, not copied as a link.
    EXPECT_FALSE(fs::exists(library.path() / "game" / "custom" / "root" / "loop"));
}

// The link is fetched into a working folder of the temporary folder that
// is gone afterwards, whether the download worked or not.
TEST(Cli, CheckLinkPrintsTheSizeAndDigestOfWhatTheLinkGives) {
    const TempDir tmp, files;
    std::string body;
    // 7 and 251 have no common factor, so each run of 251 bytes holds every value from 0 to 250
    // once. Zero bytes and line ends are among them, so a download handled as text would change
    // the size or the digest.
    for (int i = 0; i < 70000; ++i) body += static_cast<char>(i * 7 % 251);
    const fs::path served = files.write("p.zvkpack", body);
    std::string why;
    const auto host = zvk_testing::StoreStandin::start(
        {{"/files/p.zvkpack", {{"file", served.string()}, {"content_type", "application/octet-stream"}}},
         {"/files/page", {{"body", "<html>"}, {"content_type", "text/html"}}}},
        why);
    ASSERT_TRUE(host) << why;
    // Points the temporary folder at an empty one of the test's own, so that leftovers of a run
    // can be seen.
    const std::vector<std::string> env = {"TMPDIR=" + tmp.path().string()};
    const std::string link = host->url("/files/p.zvkpack");
    const Outcome run = launcher({"check-link", link}, env);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string size = zvk_testing::run_command("stat -c %s " + shell_quoted(served.string())).output;
    // The size comes from `stat` with a line end, which is cut off here.
    EXPECT_EQ(run.out, "fetched " + link + "\n" + size.substr(0, size.size() - 1) + " bytes, sha256 " + sha256sum(served) + "\n");
    EXPECT_TRUE(fs::is_empty(tmp.path()));

    // A web page in place of a file is refused, and the working folder has to go in this case as
    // well.
    const Outcome page = launcher({"check-link", host->url("/files/page")}, env);
    EXPECT_EQ(page.status, 1);
    EXPECT_TRUE(page.err.starts_with("zvk-launcher: link-check.zvkpack: the link gave a web page")) << page.err;
    EXPECT_TRUE(fs::is_empty(tmp.path()));

    // The scheme is refused before anything is fetched, so not even the "fetched" line appears.
    const Outcome ftp = launcher({"check-link", "ftp://x"}, env);
    EXPECT_EQ(ftp.status, 1);
    EXPECT_EQ(ftp.err, "zvk-launcher: ftp://x: only https:// links are downloaded\n");
    EXPECT_EQ(ftp.out, "");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// An unreachable or empty release list is the tool's answer: printed on
// standard output, status 0.
TEST(Cli, CheckUpdatesListsTheReleasesAndTheUpdate) {
    using nlohmann::json;
    // The entries differ in what they lack. The draft must not be listed, the blank name gives way
    // to the tag, and the one without a date comes last. The release candidate is listed but not
    // offered as the update, although 0.3.0-rc.1 is above 0.2.0; that leaves v0.2.0 as the release
    // newer than 0.1.4.
    const json list = {
        {{"tag_name", "v0.1.3"}, {"name", "Old"}, {"published_at", "2025-01-02T00:00:00Z"}},
        {{"tag_name", "nightly"}, {"name", " "}, {"prerelease", true}},
        {{"tag_name", "v0.3.0-rc.1"}, {"name", "Test"}, {"published_at", "2025-04-01T00:00:00Z"}, {"prerelease", true}},
        {{"tag_name", "v0.2.0"}, {"name", "Spring"}, {"published_at", "2025-03-01T10:00:00Z"}},
        {{"tag_name", "v0.4.0"}, {"draft", true}},
    };
    // A release equal to the running version is not newer. It has no name, so its tag is printed
    // twice.
    const json old = {{{"tag_name", "v0.1.4"}, {"published_at", "2024-12-01T00:00:00Z"}}};
    std::string why;
    const auto host = zvk_testing::StoreStandin::start(
        {{"/releases", {{"body", list.dump()}}}, {"/old", {{"body", old.dump()}}}, {"/bad", {{"body", "{"}}}}, why);
    ASSERT_TRUE(host) << why;
    auto check = [](const std::string& url) { return launcher({"check-updates"}, {"ZVK_RELEASES_URL=" + url}); };

    const Outcome run = check(host->url("/releases"));
    EXPECT_EQ(run.status, 0) << run.err;
    // The missing date of "nightly" leaves two spaces between the tag and the name.
    EXPECT_EQ(run.out,
              "v0.3.0-rc.1 2025-04-01 Test\n"
              "v0.2.0 2025-03-01 Spring\n"
              "v0.1.3 2025-01-02 Old\n"
              "nightly  nightly\n"
              "newer than 0.1.4: v0.2.0\n");
    EXPECT_EQ(check(host->url("/old")).out, "v0.1.4 2024-12-01 v0.1.4\nnewer than 0.1.4: none\n");

    // A path the server does not have reads as a list without releases, not as a failure.
    const Outcome none = check(host->url("/missing"));
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, host->url("/missing") + ": No releases are published yet.\n");
    // The served text is an unfinished JSON object, so it arrives but does not parse.
    const Outcome bad = check(host->url("/bad"));
    EXPECT_EQ(bad.status, 0);
    EXPECT_TRUE(bad.out.starts_with(host->url("/bad") + ": the releases do not read: ")) << bad.out;

    // A port that nobody listens on any more.
    auto gone = zvk_testing::StoreStandin::start({}, why);
    ASSERT_TRUE(gone) << why;
    const std::string url = gone->url("/releases");
    // The address is copied out before the server is destroyed; its port was really in use a
    // moment ago, so the connection is refused instead of reaching something else.
    gone.reset();
    const Outcome unreachable = check(url);
    EXPECT_EQ(unreachable.status, 0);
    EXPECT_TRUE(unreachable.out.starts_with(url + ": Could not reach the releases: ")) << unreachable.out;
    EXPECT_EQ(unreachable.err, "");
    const Outcome empty = check("");
    EXPECT_EQ(empty.status, 0);
    EXPECT_TRUE(empty.out.starts_with(": Could not reach the releases: ")) << empty.out;
}

}  // namespace

namespace {

// The window on a virtual display of its own, larger than the launcher's
// least size: its name and size, no decorations, the backdrop's gradient
// below the bar, no timed redraw while idle, and the close button.
TEST(LauncherProgram, WindowOpensBorderlessIdlesAndClosesFromItsButton) {
    // The test needs a virtual X display and tools to find, click and photograph the window, so it
    // is skipped where one of them is not installed. "import" and "convert" are ImageMagick's.
    for (const char* tool : {"xvfb-run", "xdotool", "xwininfo", "xprop", "import", "convert"}) {
        if (!zvk_testing::have_program(tool)) GTEST_SKIP() << "no " << tool;
    }
    const TempDir dir;
    fs::create_directories(dir.path() / "library");
    const std::string shot = (dir.path() / "shot.png").string();
    const std::string program = zvk_testing::program_line(ZVK_LAUNCHER_PROGRAM, dir.path());
    // 20 points below the 84-point bar at the 22-point margin.
    // SDL asks for no decorations only through an atom that exists: a
    // desktop's window manager makes it, on the bare display xprop does
    // (and the display keeps its atoms between clients).
    const std::string script =
        "xprop -root -f _MOTIF_WM_HINTS 32c -set _MOTIF_WM_HINTS 0; "
        "(" + program + ") >" + shell_quoted((dir.path() / "log").string()) + " 2>&1 & pid=$!; "
        "w=$(timeout 120 xdotool search --sync --onlyvisible --pid $pid | head -n 1); "
        "[ -n \"$w\" ] || { echo 'no window'; exit 3; }; "
        "xwininfo -name 'ZVK Remastered' | grep -E 'Width|Height'; "
        "xprop -id $w _MOTIF_WM_HINTS; "
        "n=0; until import -window $w " + shell_quoted(shot) + " && "
        "convert " + shell_quoted(shot) + " -crop 1x1+22+104 +repage -format 'pixel %[fx:int(255*r+0.5)] "
        "%[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]\\n' info:- | tee pixel.txt | grep -q pixel && "
        "[ \"$(cut -d' ' -f2 pixel.txt)\" -gt 5 ]; do "
        "kill -0 $pid 2>/dev/null || { echo 'ended'; exit 4; }; "
        "n=$((n + 1)); [ $n -lt 300 ] || { echo 'no picture'; exit 5; }; sleep 0.1; done; cat pixel.txt; "
        "cpu() { awk '{ print $14 + $15 }' /proc/$pid/stat; }; "
        "before=$(cpu); sleep 10; echo idle ticks $(( $(cpu) - before )); "
        "xdotool mousemove --window $w 1327 28; sleep 0.2; xdotool click 1; "
        "timeout 30 sh -c \"while kill -0 $pid 2>/dev/null; do sleep 0.05; done\"; wait $pid; echo status $?";
    // The script works in the test's folder, where it leaves its pixel file. `-a` picks a free
    // display, and `-noreset` keeps the display's state when a client leaves, which the atom set
    // by xprop needs. The script takes pictures until the pixel's red exceeds 5, giving up after
    // 300 tries 0.1 s apart, then reads the process's user and system time before and after 10 s.
    // The click at (1327, 28) is the middle of the close button: 1304 to 1350 across and 12 to 44
    // down in a window 1360 wide.
    const auto result = zvk_testing::run_command("cd " + shell_quoted(dir.path().string()) +
                                                 " && xvfb-run -a -s '-screen 0 1600x1000x24 -noreset' sh -c " +
                                                 shell_quoted(script) + " 2>&1");
    const std::string log = zvk_testing::text_of(dir.path() / "log");
    const std::string& out = result.output;
    // The log is added to each message, since a window that did not open usually explains itself
    // there and not in the script's output.
    EXPECT_NE(out.find("Width: 1360"), std::string::npos) << out << log;
    EXPECT_NE(out.find("Height: 860"), std::string::npos) << out << log;
    // The values are flags, functions and decorations: the flag 2 says that the third value
    // counts, and its 0 asks for no decorations.
    EXPECT_NE(out.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0"), std::string::npos) << out << log;
    // The gradient from (34, 25, 17) to (21, 16, 11) at 104 of 860 points.
    int r = -1, g = -1, b = -1;
    const auto at = out.find("pixel ");
    // Ends the test when there is no pixel line, because the position below would otherwise be
    // worked out from `npos`.
    ASSERT_NE(at, std::string::npos) << out << log;
    // Skips the 6 characters of "pixel ". Numbers that are not there leave the start values or
    // zeros, which the checks below reject.
    std::istringstream(out.substr(at + 6)) >> r >> g >> b;
    // 104 of 860 is about 0.12 of the way, so red is 34 - 13 * 0.12, or about 32.4. The margin of
    // 3 allows for rounding and for how the gradient is drawn.
    EXPECT_NEAR(r, 32.5, 3) << out;
    EXPECT_NEAR(g, 24, 3) << out;
    EXPECT_NEAR(b, 16.3, 3) << out;
    // Ticks of 1/100 s: less than a tenth of a second in 10 s.
    const auto idle = out.find("idle ticks ");
    // As above, the number is read only when its label was found; 11 is the length of that label.
    ASSERT_NE(idle, std::string::npos) << out << log;
    EXPECT_LT(std::stoi(out.substr(idle + 11)), 10) << out;
    // The script prints the program's exit status after the click, so 0 means that the button
    // closed the window and the program ended normally.
    EXPECT_NE(out.find("status 0"), std::string::npos) << out << log;
}

}  // namespace
