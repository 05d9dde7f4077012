// The zvk-studio program run as a person would: its command line without
// a display, its errors, and its window on a virtual display of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "testing/game_data/game_data.hpp"
#include "testing/pack_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"
#include "zvk_studio/startup/settings.hpp"

namespace {
namespace fs = std::filesystem;
using zvk_testing::shell_quoted;
using zvk_testing::TempDir;

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string read_text(const fs::path& path) {
    auto bytes = zvk_core::read_file(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The studio in `dir` without a display, with `env` besides.
Outcome studio(const TempDir& dir, const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env = {}) {
    std::string line = "{ env -u DISPLAY -u WAYLAND_DISPLAY sh -c " +
                       shell_quoted(zvk_testing::program_line(ZVK_STUDIO_PROGRAM, dir.path(), env) + " \"$@\"") + " sh";
    for (const auto& a : args) line += " " + shell_quoted(a);
    line += " >" + shell_quoted((dir.path() / "out").string()) + " 2>" + shell_quoted((dir.path() / "err").string()) + "; }";
    const auto result = zvk_testing::run_command(line);
    return {WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, read_text(dir.path() / "out"),
            read_text(dir.path() / "err")};
}

const std::string usage = std::string(zvk_studio::startup::usage) + "\n";

TEST(StudioProgram, HelpAndCommandLineFaults) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, usage, ""},
        {{"--data", "/nope", "--help"}, 0, usage, ""},
        {{"--bogus", "--help"}, 2, "", "unknown option --bogus\n" + usage},
        {{"--data"}, 2, "", "--data needs a value\n" + usage},
        {{"-"}, 2, "", "unknown option -\n" + usage},
        {{"--profile"}, 2, "", "--profile needs a value\n" + usage},
    };
    const TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Outcome o = studio(dir, c.args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
    }
}

TEST(StudioProgram, GameDataAndOverlayFaultsEndWithStatusOne) {
    const auto& data = zvk_testing::game_data::shared_folder();
    ASSERT_TRUE(data) << data.error();
    const TempDir dir;
    Outcome o = studio(dir, {"--no-packs", "--data", "/nope"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.rfind("game data at /nope: ", 0), 0u) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;

    o = studio(dir, {"--no-packs", "--data", data->string(), "--mods", "/nope"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.rfind("mods at /nope: ", 0), 0u) << o.err;
    EXPECT_EQ(o.out, "");
}

TEST(StudioProgram, ThePackStackSpeaksBeforeTheCommandLine) {
    const TempDir dir;
    const fs::path profile = zvk_testing::write_file(
        dir.path(), "profile.ron",
        zvk_testing::profile_ron({std::nullopt, (dir.path() / "packs").string(), {{"nobody.missing", true}}}));
    fs::create_directories(dir.path() / "packs");
    const Outcome o = studio(dir, {"--bogus"}, {{"ZVK_PROFILE", profile.string()}});
    EXPECT_EQ(o.status, 2);
    ASSERT_EQ(o.err.rfind("packs: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find("nobody.missing"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("\nunknown option --bogus\n" + usage), std::string::npos) << o.err;
    EXPECT_TRUE(o.err.ends_with("unknown option --bogus\n" + usage)) << o.err;

    // With --no-packs the profile is not read at all.
    const Outcome quiet = studio(dir, {"--no-packs", "--bogus"}, {{"ZVK_PROFILE", profile.string()}});
    EXPECT_EQ(quiet.err, "unknown option --bogus\n" + usage);
}

// The window on a 1920 x 1080 virtual display: its size, and the selected
// mode tab's gold in the header once the first frame is shown.
TEST(StudioProgram, WindowOpensAtItsSizeWithTheHeader) {
    if (!zvk_testing::have_program("xvfb-run") || !zvk_testing::have_program("xdotool") ||
        !zvk_testing::have_program("import") || !zvk_testing::have_program("convert"))
        GTEST_SKIP() << "no xvfb-run, xdotool or ImageMagick";
    const auto& data = zvk_testing::game_data::shared_folder();
    ASSERT_TRUE(data) << data.error();
    const TempDir dir;
    const std::string shot = (dir.path() / "shot.png").string();
    const std::string program =
        zvk_testing::program_line(ZVK_STUDIO_PROGRAM, dir.path()) + " --no-packs --data " + shell_quoted(data->string());
    // Waits for the window, then for its picture to show the header (as
    // long as the program runs, at most 300 tries); a TERM closes it as the
    // window system's close would.
    const std::string script =
        "(" + program + ") >" + shell_quoted((dir.path() / "log").string()) + " 2>&1 & pid=$!; "
        "w=$(timeout 120 xdotool search --sync --onlyvisible --pid $pid | head -n 1); "
        "[ -n \"$w\" ] || { echo 'no window'; exit 3; }; "
        "xdotool getwindowgeometry $w | grep Geometry; "
        "n=0; until import -window $w " + shell_quoted(shot) + " && "
        "convert " + shell_quoted(shot) + " -crop 1600x40+0+0 +repage -format %c histogram:info:- | "
        "grep -q 'srgb(212,166,74)\\|#D4A64A'; do "
        "kill -0 $pid 2>/dev/null || { echo 'ended'; exit 4; }; "
        "n=$((n + 1)); [ $n -lt 300 ] || { echo 'no header'; exit 5; }; sleep 0.1; done; echo header; "
        "kill -TERM $pid; wait $pid; echo status $?";
    const auto result =
        zvk_testing::run_command("xvfb-run -a -s '-screen 0 1920x1080x24' sh -c " + shell_quoted(script) + " 2>&1");
    const std::string log = read_text(dir.path() / "log");
    EXPECT_NE(result.output.find("Geometry: 1600x960"), std::string::npos) << result.output << log;
    EXPECT_NE(result.output.find("header"), std::string::npos) << result.output << log;
    EXPECT_NE(result.output.find("status 0"), std::string::npos) << result.output << log;
}

}  // namespace
