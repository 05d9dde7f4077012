// Starting the other programs, from a copy of a small driver program (the
// launcher's folder is the running program's) with the stand-ins beside it.
#include "zvk_launcher/launch/launch.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "testing/run_command.hpp"
#include "testing/save_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/text.hpp"
#include "zvk_launcher/saves/backup.hpp"
#include "zvk_launcher/saves/save.hpp"

namespace zvk_launcher::launch {
namespace {
namespace fs = std::filesystem;
using zvk_testing::shell_quoted;
using zvk_testing::TempDir;
using zvk_testing::text_of;

// top/remastered/fonts.txt (when asked), the driver in top/x/y with the
// chosen stand-ins, xdg-open in path/, and a folder for the records.
struct Layout {
    TempDir dir;
    fs::path top = fs::canonical(dir.path()) / "top";
    fs::path bin = top / "x" / "y";
    fs::path path = dir.path() / "path";
    fs::path records = dir.path() / "records";

    Layout(std::initializer_list<const char*> beside, bool fonts) {
        fs::create_directories(bin);
        fs::create_directories(path);
        fs::create_directories(records);
        fs::copy_file(ZVK_LAUNCH_DRIVER, bin / "zvk_launch_driver");
        for (const char* name : beside) fs::copy_file(fs::path(ZVK_STANDINS) / name, bin / name);
        fs::copy_file(fs::path(ZVK_STANDINS) / "xdg-open", path / "xdg-open");
        if (fonts) dir.write("top/remastered/fonts.txt", "");
    }

    // The driver's output lines, without those of stand-ins that share its streams.
    std::vector<std::string> run(const std::vector<std::string>& args, const std::string& env = "") const {
        std::string line = "PATH=" + shell_quoted(path.string()) + ":\"$PATH\" ZVK_STUB_RECORDS=" +
                           shell_quoted(records.string()) + " " + env + " " +
                           shell_quoted((bin / "zvk_launch_driver").string());
        for (const auto& a : args) line += " " + shell_quoted(a);
        const auto result = zvk_testing::run_command(line);
        EXPECT_EQ(result.status, 0) << result.output;
        std::vector<std::string> out;
        for (const auto l : zvk_core::lines(result.output))
            if (!l.starts_with("zvk-studio: ") && !l.starts_with("xdg-open: ")) out.emplace_back(l);
        return out;
    }

    // The stand-ins' records, once there are `count` (a minute at most).
    std::vector<nlohmann::json> wait_records(std::size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            std::vector<nlohmann::json> out;
            for (const auto& e : fs::directory_iterator(records))
                if (e.path().extension() == ".json") out.push_back(nlohmann::json::parse(text_of(e.path())));
            if (out.size() >= count || std::chrono::steady_clock::now() > deadline) return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST(Launch, PlayWithoutTheGameBesideTheLauncherFailsAndMakesNoLog) {
    const Layout layout({"zvk-studio"}, true);
    const fs::path log = layout.dir.path() / "library" / "logs" / "game.log";
    EXPECT_EQ(layout.run({"play", "profile.ron", log.string()}),
              std::vector<std::string>{"error: zvk-game is not beside the launcher"});
    EXPECT_FALSE(fs::exists(log.parent_path()));
    const Layout no_studio({"zvk-game"}, true);
    EXPECT_EQ(no_studio.run({"studio"}), std::vector<std::string>{"error: ZVK Studio is not beside the launcher"});
}

TEST(Launch, PlayStartsTheGameInTheResourcesRootWithItsLog) {
    const Layout layout({"zvk-game"}, true);
    const fs::path profile = layout.dir.path() / "library" / "profile.ron";
    const fs::path log = layout.dir.path() / "library" / "logs" / "game.log";
    layout.dir.write("library/logs/game.log", "the last game's log, longer than the new one\n");
    EXPECT_EQ(layout.run({"play", profile.string(), log.string()}, "ZVK_STUB_EXIT=3"),
              (std::vector<std::string>{"started", "ended exit status: 3"}));
    const auto records = layout.wait_records(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["name"], "zvk-game");
    EXPECT_EQ(records[0]["args"], nlohmann::json({"--profile", profile.string(), "frontend", "boot"}));
    EXPECT_EQ(records[0]["cwd"], layout.top.string());
    EXPECT_EQ(records[0]["env"]["ZVK_STUB_EXIT"], "3");
    EXPECT_EQ(text_of(log), "zvk-game: stdout\nzvk-game: stderr\n");
}

// Play as the button does it: the save backed up as made before playing,
// then the game started on the library's profile.
TEST(Launch, PlayBacksTheSaveUpFirstAndStartsEvenWhenThatFails) {
    const Layout layout({"zvk-game"}, true);
    const std::string name = "Tobble Bramwick - Skyhoop WC";
    const std::string save_folder = "home/Documents/Ovra Games Saves/" + name + "/";
    const fs::path save = layout.dir.write(save_folder + name, zvk_testing::save::write({.last_used = 2}));
    layout.dir.write(save_folder + name + ".remaster.ron", "SaveRules(rules: [(\"a\", \"1\")])\n");
    const fs::path library = layout.dir.path() / "library";
    const std::string env = "env -u USERPROFILE HOME=" + shell_quoted((layout.dir.path() / "home").string()) +
                            " ZVK_LIBRARY=" + shell_quoted(library.string());

    EXPECT_EQ(layout.run({"start-game"}, env),
              (std::vector<std::string>{"started", "ended exit status: 0"}));
    const auto made = saves::backups(library / "backups");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].automatic);
    EXPECT_TRUE(made[0].save.parent_path().filename().string().ends_with(" before playing"));
    const auto cmp = [](const fs::path& a, const fs::path& b) {
        return zvk_testing::run_command("cmp " + shell_quoted(a.string()) + " " + shell_quoted(b.string())).status;
    };
    EXPECT_EQ(cmp(made[0].save, save), 0);
    EXPECT_EQ(cmp(saves::rules_file(made[0].save), saves::rules_file(save)), 0);
    const auto records = layout.wait_records(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["args"], nlohmann::json({"--profile", (library / "profile.ron").string(), "frontend", "boot"}));
    EXPECT_TRUE(fs::is_regular_file(library / "logs" / "game.log"));

    // A backups folder that cannot be made: told, and the game starts.
    fs::remove_all(library / "backups");
    layout.dir.write("library/backups", "in the way");
    const auto blocked = layout.run({"start-game"}, env);
    ASSERT_EQ(blocked.size(), 3u);
    EXPECT_EQ(blocked[0].rfind("backup before playing: " + (library / "backups").string() + ": ", 0), 0u) << blocked[0];
    EXPECT_EQ(blocked[1], "started");

    // No library folder: nothing backed up, nothing started.
    EXPECT_EQ(layout.run({"start-game"}, "env -u HOME -u ZVK_LIBRARY -u XDG_DATA_HOME USERPROFILE=" +
                                             shell_quoted((layout.dir.path() / "home").string())),
              std::vector<std::string>{"error: no library folder"});
    EXPECT_EQ(layout.wait_records(2).size(), 2u);
}

TEST(Launch, WithoutFontsAnywhereTheChildrenRunInTheLaunchersFolder) {
    const Layout with({}, true), without({}, false);
    EXPECT_EQ(with.run({"resources-root"}), std::vector<std::string>{with.top.string()});
    EXPECT_EQ(without.run({"resources-root"}), std::vector<std::string>{without.bin.string()});
}

TEST(Launch, OnlyWebAddressesGoToTheBrowser) {
    const Layout layout({}, false);
    zvk_testing::ScopedEnv env;
    env.set("PATH", layout.path.string() + ":" + std::getenv("PATH"));
    env.set("ZVK_STUB_RECORDS", layout.records.string());
    for (const char* refused : {"HTTPS://x", "ftp://x", "example.com", "http:/x", " https://x"}) {
        const auto opened = open_url(refused);
        ASSERT_FALSE(opened) << refused;
        EXPECT_EQ(opened.error().text(), std::string(refused) + ": not a web address");
    }
    ASSERT_TRUE(open_url("http://"));
    const auto records = layout.wait_records(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["args"], nlohmann::json({"http://"}));

    env.set("PATH", (layout.dir.path() / "empty").string());
    const auto no_browser = open_url("https://x");
    ASSERT_FALSE(no_browser);
    EXPECT_EQ(no_browser.error().text(), "The browser didn't open: No such file or directory");
    open_folder(layout.dir.path());
}

// The studio, xdg-open and a game child dropped while it runs are reaped
// once they end: none stays a zombie of the launcher.
TEST(Launch, ChildrenNobodyKeepsLeaveNoZombie) {
    const Layout layout({"zvk-game", "zvk-studio"}, true);
    const fs::path hold = layout.dir.path() / "hold";
    const auto lines = layout.run({"unkept", (layout.dir.path() / "profile.ron").string(),
                                   (layout.dir.path() / "game.log").string(), layout.records.string(), hold.string()},
                                  "ZVK_STUB_HOLD=" + shell_quoted(hold.string()));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ok");
    EXPECT_EQ(lines[1], "ok");
    EXPECT_EQ(lines[2], "children:");
    for (std::size_t i = 3; i < lines.size(); ++i) EXPECT_EQ(lines[i].find('Z'), std::string::npos) << lines[i];
    const auto records = layout.wait_records(4);
    ASSERT_EQ(records.size(), 4u);
    std::multiset<std::string> started;
    for (const auto& r : records) {
        started.insert(r["name"].get<std::string>() + " " + r["args"].dump());
        if (r["name"] != "xdg-open") {
            EXPECT_EQ(r["cwd"], layout.top.string());
        }
    }
    EXPECT_EQ(started, (std::multiset<std::string>{
                           "xdg-open [\"https://example.invalid/\"]",
                           "xdg-open [" + nlohmann::json(layout.records.string()).dump() + "]",
                           "zvk-studio [\"--packs\"]",
                           "zvk-game [\"--profile\"," + nlohmann::json((layout.dir.path() / "profile.ron").string()).dump() +
                               ",\"frontend\",\"boot\"]",
                       }));
}

// The lobby's way of running a child: pipes both ways, an added variable,
// a working folder, the exit status asked without waiting, and kill.
TEST(Launch, AChildWithPipesAnAddedVariableAndAFolder) {
    const TempDir dir;
    auto child = Child::spawn({.program = "/bin/sh",
                               .args = {"-c", "read line; echo \"$line $ZVK_ADDED $(pwd)\"; echo oops >&2; exit 4"},
                               .folder = dir.path(),
                               .env = {{"ZVK_ADDED", "added"}, {"PATH", "/usr/bin:/bin"}},
                               .in = Stdio::pipe(),
                               .out = Stdio::pipe(),
                               .err = Stdio::pipe()});
    ASSERT_TRUE(child) << child.error().text();
    Fd in = child->take_stdin(), out = child->take_stdout(), err = child->take_stderr();
    ASSERT_TRUE(in && out && err);
    EXPECT_FALSE(child->try_wait());  // waits on its standard input
    ASSERT_EQ(::write(in.get(), "hello\n", 6), 6);
    in = Fd();
    const auto read_all = [](const Fd& fd) {
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(fd.get(), buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        return text;
    };
    EXPECT_EQ(read_all(out), "hello added " + fs::canonical(dir.path()).string() + "\n");
    EXPECT_EQ(read_all(err), "oops\n");
    const ExitStatus status = child->wait();
    EXPECT_EQ(status.code(), 4);
    EXPECT_EQ(status.text(), "exit status: 4");
    EXPECT_EQ(child->try_wait()->code(), 4);

    auto sleeper = Child::spawn({.program = "sleep", .args = {"600"}, .in = Stdio::null()});
    ASSERT_TRUE(sleeper);
    EXPECT_FALSE(sleeper->try_wait());
    sleeper->kill();
    EXPECT_EQ(sleeper->wait().text(), "signal: 9 (SIGKILL)");

    const auto missing = Child::spawn({.program = dir.path() / "absent"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "No such file or directory");
}

}  // namespace
}  // namespace zvk_launcher::launch
