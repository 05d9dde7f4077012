// The zvk-studio program run as a person would: its command line without
// a display, its errors, and its window on a virtual display of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

#include <fmt/format.h>

#include "testing/game_data/game_data.hpp"
#include "testing/gui_harness.hpp"
#include "testing/pack_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "testing/watched_program.hpp"
#include "zvk_assets/png_decode.hpp"
#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_studio/app/editor.hpp"
#include "zvk_studio/startup/editors.hpp"
#include "zvk_studio/startup/settings.hpp"

namespace {
namespace fs = std::filesystem;
using zvk_testing::shell_quoted;
using zvk_testing::TempDir;

// A finished run of the program. The status stays at -1 unless a normal exit gives one.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// A file that cannot be read gives an empty string, the same as an empty file, so a caller sees
// the difference only through what it expects to find in it.
std::string read_text(const fs::path& path) {
    auto bytes = zvk_core::read_file(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The studio in `dir` without a display, with `env` besides.
Outcome studio(const TempDir& dir, const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env = {}) {
    // The program line is quoted as one script for an inner sh, and its "$@" takes the arguments
    // added below. The word sh after the script fills $0; without it the first argument would be
    // taken for $0 and lost from "$@". Both display variables are removed so that a desktop
    // session running the tests cannot lend its display.
    std::string line = "{ env -u DISPLAY -u WAYLAND_DISPLAY sh -c " +
                       shell_quoted(zvk_testing::program_line(ZVK_STUDIO_PROGRAM, dir.path(), env) + " \"$@\"") + " sh";
    for (const auto& a : args) line += " " + shell_quoted(a);
    // The redirections truncate, so each run in the same folder leaves only its own output. The
    // semicolon before the closing brace is required by the shell's grammar.
    line += " >" + shell_quoted((dir.path() / "out").string()) + " 2>" + shell_quoted((dir.path() / "err").string()) + "; }";
    const auto result = zvk_testing::run_command(line);
    // An end that is not a normal exit becomes -1, which matches none of the statuses the tests
    // expect.
    return {WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, read_text(dir.path() / "out"),
            read_text(dir.path() / "err")};
}

// The usage text as the program is expected to print it, with one newline after it.
const std::string usage = std::string(zvk_studio::startup::usage) + "\n";

TEST(StudioProgram, HelpAndCommandLineFaults) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    // Arguments are taken from left to right: --help after an unopenable --data still gives status
    // 0, so the folder is not opened first, while --bogus before --help gives status 2. Help goes
    // to the standard output, and faults go to the error output with the usage after them.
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
    // --no-packs keeps the pack stack's own messages out, so the error output can be checked from
    // its first character.
    Outcome o = studio(dir, {"--no-packs", "--data", "/nope"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.rfind("game data at /nope: ", 0), 0u) << o.err;
    // The first newline is also the last character, so the message is a single line.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;

    // The data folder is a good one here, so the start gets past it and the fault can only come
    // from the overlay.
    o = studio(dir, {"--no-packs", "--data", data->string(), "--mods", "/nope"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.rfind("mods at /nope: ", 0), 0u) << o.err;
    EXPECT_EQ(o.out, "");
}

TEST(StudioProgram, ThePackStackSpeaksBeforeTheCommandLine) {
    const TempDir dir;
    // The profile enables a pack that the empty packs folder does not hold, which gives the pack
    // stack something to complain about.
    const fs::path profile = zvk_testing::write_file(
        dir.path(), "profile.ron",
        zvk_testing::profile_ron({std::nullopt, (dir.path() / "packs").string(), {{"nobody.missing", true}}}));
    fs::create_directories(dir.path() / "packs");
    const Outcome o = studio(dir, {"--bogus"}, {{"ZVK_PROFILE", profile.string()}});
    // The missing pack is only reported; the status still comes from the command line's fault.
    EXPECT_EQ(o.status, 2);
    ASSERT_EQ(o.err.rfind("packs: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find("nobody.missing"), std::string::npos) << o.err;
    // The leading newline shows that the fault begins a line of its own after the packs' message,
    // and the next check that nothing follows the usage.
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
    // -a lets xvfb-run pick a free display number, so tests running side by side do not collide.
    // The 24-bit depth keeps the tab's colour exact for the histogram's search.
    const auto result =
        zvk_testing::run_command("xvfb-run -a -s '-screen 0 1920x1080x24' sh -c " + shell_quoted(script) + " 2>&1");
    const std::string log = read_text(dir.path() / "log");
    EXPECT_NE(result.output.find("Geometry: 1600x960"), std::string::npos) << result.output << log;
    EXPECT_NE(result.output.find("header"), std::string::npos) << result.output << log;
    // The status line is printed only after the header was found and the program waited for. The
    // script's early exits 3, 4 and 5 end before it.
    EXPECT_NE(result.output.find("status 0"), std::string::npos) << result.output << log;
}

// Where the frame puts its menu entries and the close dialog's buttons at
// the window's size: the same editors in the harness, the same layout.
struct Places {
    gui::Vec2 edit, group, dont_save;
};

// Walks the path that the windowed test later clicks through and notes where each target is. Any
// entry that is not shown, or click that fails, gives nullopt, so the caller never clicks at a
// guessed point.
std::optional<Places> places(const zvk_assets::vfs::Vfs& vfs, const fs::path& scenes) {
    zvk_studio::startup::Start start;
    start.vfs = &vfs;
    start.scenes = scenes;
    start.scene = "match";
    // The size must be that of the program's real window, 1600 x 960, or the centres found here
    // would miss their targets there.
    auto made = zvk_testing::Harness::start(zvk_studio::startup::editors(std::move(start)), {1600, 960});
    if (!made) return std::nullopt;
    zvk_testing::Harness& h = **made;
    h.input.pointer = gui::Vec2{800, 500};
    // Looks the text up in what was last drawn. A rectangle from (10, 0) to (50, 20) gives (30,
    // 10).
    const auto centre = [&](const std::string& text) -> std::optional<gui::Vec2> {
        const gui::Item* i = h.recorder.find(text);
        if (!i) return std::nullopt;
        return gui::Vec2{(i->rect.min.x + i->rect.max.x) / 2, (i->rect.min.y + i->rect.max.y) / 2};
    };
    for (int i = 0; i < 3; ++i) h.frame();
    // The centre is read before the click, as the click may change what is drawn.
    const auto edit = centre("Edit");
    if (!edit || !h.click("Edit")) return std::nullopt;
    h.frame();
    const auto group = centre("Group");
    if (!group || !h.click("Group")) return std::nullopt;
    // Choosing Group has edited the scene, so the close request brings up the dialog with "Don't
    // save" instead of ending the editors. The frames after it give the dialog time to be laid
    // out.
    h.input.close_requested = true;
    for (int i = 0; i < 4; ++i) h.frame();
    const auto dont_save = centre("Don't save");
    if (!dont_save) return std::nullopt;
    return Places{*edit, *group, *dont_save};
}

// The picture of the whole display, as RGBA rows.
zvk_core::Result<zvk_assets::png::Rgba, std::string> screenshot(const fs::path& file) {
    // The error output is joined to the standard output so that a failure's message can carry the
    // reason import gave.
    const auto taken = zvk_testing::run_command("import -window root " + shell_quoted(file.string()) + " 2>&1");
    if (taken.status != 0) return tl::unexpected("import: " + taken.output);
    const auto bytes = zvk_core::read_file(file);
    if (!bytes) return tl::unexpected(file.string() + ": not readable");
    return zvk_assets::png::decode_rgba(*bytes, std::nullopt,
                                        [](std::uint32_t, std::uint32_t) -> std::optional<std::string> { return {}; });
}

// How many pixels of rows [top, bottom) have the colour.
std::size_t count(const zvk_assets::png::Rgba& picture, std::uint32_t top, std::uint32_t bottom,
                  std::array<std::uint8_t, 3> colour) {
    std::size_t n = 0;
    // `bottom` is cut to the picture's height, so a range reaching past the last row reads nothing
    // outside the pixels; an empty range counts 0.
    for (std::uint32_t y = top; y < std::min(bottom, picture.height); ++y)
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            // Four bytes a pixel, row after row: at a width of 1920, x 5 in row 2 starts at byte
            // (2 * 1920 + 5) * 4 = 15380. The cast makes the product std::size_t arithmetic
            // instead of 32-bit.
            const std::uint8_t* p = &picture.pixels[(std::size_t{y} * picture.width + x) * 4];
            // Each comparison adds 0 or 1. The fourth byte, alpha, is not looked at.
            n += p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
        }
    return n;
}

// The program on a display of 1920 x 1080 of its own, driven by the lines
// it tells once a frame is on the screen: the HUD mode opened, an element
// added from the Edit menu, and the close dialog on the window's close.
TEST(StudioProgram, WindowShowsTheFrameAndAsksBeforeClosingOverAnEdit) {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
        if (zvk_testing::have_program(tool)) continue;
        // With CI set a missing tool is a failure, so the test cannot drop out there unnoticed;
        // elsewhere it is skipped.
        if (std::getenv("CI")) GTEST_FAIL() << tool << " is not installed";
        GTEST_SKIP() << "no " << tool;
    }
    const auto& data = zvk_testing::game_data::shared_folder();
    ASSERT_TRUE(data) << data.error();
    const TempDir dir;
    const fs::path scenes = dir.path() / "scenes";
    auto vfs = zvk_assets::vfs::Vfs::open(*data);
    ASSERT_TRUE(vfs) << vfs.error().text();
    zvk_testing::ScopedEnv env;
    // The harness runs the editors in this very process, so the process's own environment has to
    // be kept off the user's profile and library.
    env.set("ZVK_PROFILE", std::nullopt);
    env.set("ZVK_LIBRARY", (dir.path() / "library").string());
    // Found before any display is started, so a change in the layout fails here and not as a click
    // that hits nothing.
    const auto at = places(*vfs, scenes);
    ASSERT_TRUE(at) << "the harness did not show the entries";

    // Xvfb tells the display it took on fd 3; nothing else comes there.
    zvk_testing::WatchedProgram xvfb(
        {"sh", "-c", "exec Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>&2 2>/dev/null"});
    // A display number begins with some digit, so any of the ten marks its arrival. The text is
    // then trimmed: "99" and a newline become ":99".
    const auto number = xvfb.await_any({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    ASSERT_TRUE(number) << number.error();
    const std::string display = ":" + std::string(zvk_core::trim_white_space(*number));
    // Set in this process as well, because xdotool and import are run from the test and need the
    // same display as the program.
    env.set("DISPLAY", display);

    // ZVK_STUDIO_LOG turns on the progress lines that every await below depends on. From here on
    // the name `studio` means this program and hides the helper function above.
    zvk_testing::WatchedProgram studio(
        {"sh", "-c",
         zvk_testing::program_line(ZVK_STUDIO_PROGRAM, dir.path(), {{"DISPLAY", display}, {"ZVK_STUDIO_LOG", "1"}}) +
             " --no-packs --data " + shell_quoted(data->string()) + " --scenes " + shell_quoted(scenes.string())});
    const auto opened = studio.await("status: Opened ");
    ASSERT_TRUE(opened) << opened.error() << studio.err();
    const auto window = studio.window();
    ASSERT_TRUE(window) << window.error();
    const auto shot = screenshot(dir.path() / "opened.png");
    ASSERT_TRUE(shot) << shot.error();
    // The window lies somewhere on the display: the colours are looked for
    // all over it.
    EXPECT_GT(count(*shot, 0, 1080, {212, 166, 74}), 100u) << "no selected tab in the header";
    // 10000 pixels are just over six full rows of the 1600 wide window, more than stray pixels of
    // the colour would make.
    EXPECT_GT(count(*shot, 0, 1080, {31, 24, 18}), 10000u) << "no header and status bars";

    // The coordinates are relative to the window, since its place on the display is not known.
    // Fractions are cut off: 812.5 becomes 812, still well inside an entry.
    const auto click = [&](gui::Vec2 p) {
        return zvk_testing::run_command(fmt::format("xdotool mousemove --window {} {} {} click 1 2>&1", *window,
                                                    int(p.x), int(p.y)));
    };
    // Every click is followed by a wait for the line that confirms it: Group can only be hit once
    // the menu is open, and closing asks only once the edit has been made.
    ASSERT_EQ(click(at->edit).status, 0);
    const auto menu = studio.await("menu: Edit");
    ASSERT_TRUE(menu) << menu.error();
    ASSERT_EQ(click(at->group).status, 0);
    const auto edited = studio.await("title: ZVK HUD editor: match.ron *");
    ASSERT_TRUE(edited) << edited.error();

    // TERM stands for the window's close. With the scene edited the program must ask and stay
    // alive, so the wait is for the dialog and not for its end.
    ASSERT_EQ(::kill(studio.pid(), SIGTERM), 0);
    const auto asked = studio.await("dialog: close");
    ASSERT_TRUE(asked) << asked.error();
    ASSERT_EQ(click(at->dont_save).status, 0);
    // Waits for the end only after "Don't save" was clicked; before that the program would still
    // be waiting for its answer.
    const auto o = studio.finish();
    EXPECT_EQ(o.status, 0) << o.err;
    // The scenes folder is a path in the fresh temporary folder that the test never creates, so
    // the file could only be there if the program had saved it.
    EXPECT_FALSE(fs::exists(scenes / "match.ron")) << "Don't save wrote the scene";
}

}  // namespace
