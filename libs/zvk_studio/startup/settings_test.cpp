// The studio's command line: the pre-scan, the defaults and the option loop.
#include "zvk_studio/startup/settings.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "testing/scoped_env.hpp"

namespace {
namespace fs = std::filesystem;
using zvk_studio::app::Mode;
using zvk_studio::startup::Exit;
using zvk_studio::startup::Settings;
using zvk_studio::startup::usage;

// Both help and error texts end with the usage and one newline, so the expected strings are built
// from the same constant that parse() prints.
std::string usage_line() { return std::string(usage) + "\n"; }

// One command line and its expected outcome: either the exact Exit, or settings that `check` looks
// into.
struct Case {
    std::string name;
    std::vector<std::string> args;
    std::optional<Exit> exit;  // none: the loop gives settings
    // Does nothing by default, so the rows that expect an Exit can leave it out.
    std::function<void(const Settings&)> check = [](const Settings&) {};
};

// Runs parse() alone on a table of command lines. Neither prescan() nor defaults() is called, so
// the environment and the pack stack have no influence on the results.
TEST(StudioCommandLine, OptionLoopAndStartMode) {
    const std::vector<Case> cases = {
        {"no arguments", {}, std::nullopt,
         [](const Settings& s) {
             // The scene comes from the member's initializer in Settings, since parse() only
             // replaces it when a positional argument is given.
             EXPECT_EQ(s.scene, "match");
             EXPECT_EQ(s.start_mode(), Mode::Hud);
         }},
        {"help alone", {"--help"}, Exit{0, usage_line(), {}}},
        {"short help", {"-h"}, Exit{0, usage_line(), {}}},
        {"help after a value", {"--data", "/nope", "--help"}, Exit{0, usage_line(), {}}},
        {"unknown before help", {"--bogus", "--help"}, Exit{2, {}, "unknown option --bogus\n" + usage_line()}},
        {"lone dash", {"-"}, Exit{2, {}, "unknown option -\n" + usage_line()}},
        {"data without its value", {"--data"}, Exit{2, {}, "--data needs a value\n" + usage_line()}},
        {"profile last", {"--profile"}, Exit{2, {}, "--profile needs a value\n" + usage_line()}},
        {"hud.ron", {"hud.ron"}, std::nullopt, [](const Settings& s) { EXPECT_EQ(s.scene, "hud"); }},
        {"two .ron endings", {"a.ron.ron"}, std::nullopt, [](const Settings& s) { EXPECT_EQ(s.scene, "a"); }},
        {"the last positional wins", {"one", "two"}, std::nullopt, [](const Settings& s) { EXPECT_EQ(s.scene, "two"); }},
        {"empty scene", {""}, std::nullopt, [](const Settings& s) { EXPECT_EQ(s.scene, ""); }},
        {"dashless word", {"bogus"}, std::nullopt, [](const Settings& s) { EXPECT_EQ(s.scene, "bogus"); }},
        {"open alone", {"--open", "P"}, std::nullopt,
         [](const Settings& s) {
             // --open has to switch to the packs mode by itself, without --packs beside it.
             EXPECT_EQ(s.start_mode(), Mode::Packs);
             EXPECT_EQ(s.open, fs::path("P"));
         }},
        {"packs", {"--packs"}, std::nullopt, [](const Settings& s) { EXPECT_EQ(s.start_mode(), Mode::Packs); }},
        {"look and screen", {"--look", "s1", "--screen", "title"}, std::nullopt,
         [](const Settings& s) {
             // Both values are kept, but start_mode() tests `look` before `screen`, whatever their
             // order on the command line.
             EXPECT_EQ(s.start_mode(), Mode::Looks);
             EXPECT_EQ(s.screen, "title");
             EXPECT_EQ(s.look, "s1");
         }},
        {"screen", {"--screen", "boot"}, std::nullopt, [](const Settings& s) { EXPECT_EQ(s.start_mode(), Mode::Screens); }},
        {"scenes takes --no-packs", {"--scenes", "--no-packs"}, std::nullopt,
         [](const Settings& s) { EXPECT_EQ(s.scenes, fs::path("--no-packs")); }},
        {"values that begin with a dash", {"--exe", "-x", "--pack", "--help"}, std::nullopt,
         [](const Settings& s) {
             // parse() takes the argument after an option as its value without looking at it, so
             // "--help" here is a folder and does not end the program.
             EXPECT_EQ(s.exe, fs::path("-x"));
             EXPECT_EQ(s.pack, fs::path("--help"));
         }},
        {"mods collect, data replaces", {"--mods", "A", "--data", "D1", "--mods", "B", "--data", "D2"}, std::nullopt,
         [](const Settings& s) {
             // --mods appends and keeps the order given, while a second --data overwrites the
             // first.
             EXPECT_EQ(s.mods, (std::vector<fs::path>{"A", "B"}));
             EXPECT_EQ(s.data, fs::path("D2"));
         }},
        {"profile and no-packs are taken", {"--profile", "p.ron", "--no-packs", "x.ron"}, std::nullopt,
         [](const Settings& s) { EXPECT_EQ(s.scene, "x"); }},
    };
    for (const Case& c : cases) {
        // Adds the row's name to failure messages, which would otherwise all point at the same
        // lines of this loop.
        SCOPED_TRACE(c.name);
        // A fresh Settings for each row keeps one row's values from leaking into the next.
        const auto result = zvk_studio::startup::parse(c.args, Settings{});
        if (c.exit) {
            const Exit* exit = std::get_if<Exit>(&result);
            // get_if gives null when the variant holds the other type. The ASSERT leaves the whole
            // test there, before the pointer is used, so the rows after it do not run.
            ASSERT_NE(exit, nullptr);
            EXPECT_EQ(exit->status, c.exit->status);
            EXPECT_EQ(exit->out, c.exit->out);
            EXPECT_EQ(exit->err, c.exit->err);
        } else {
            const Settings* settings = std::get_if<Settings>(&result);
            ASSERT_NE(settings, nullptr);
            c.check(*settings);
        }
    }
}

// prescan() does not know which options take values, so it can see a flag where parse() sees a
// value. These cases pin down that difference.
TEST(StudioCommandLine, PreScanLooksAtEveryArgument) {
    using zvk_studio::startup::prescan;
    const std::vector<std::string> values = {"--scenes", "--no-packs"};
    // parse() would store this "--no-packs" as the scenes folder, yet the pre-scan still counts it
    // as the flag.
    EXPECT_TRUE(prescan(values).no_packs);
    EXPECT_FALSE(prescan(values).profile);
    const std::vector<std::string> last = {"x", "--profile"};
    // With nothing after it, the option sets no path, and prescan() reports no error; parse() does
    // that.
    EXPECT_FALSE(prescan(last).profile);
    const std::vector<std::string> two = {"--profile", "a.ron", "--profile", "b.ron"};
    // The first path is kept, unlike the options in parse(), where a repeated single value
    // replaces the earlier one.
    EXPECT_EQ(prescan(two).profile, fs::path("a.ron"));
    EXPECT_FALSE(prescan(two).no_packs);
    // A value of another option is still a profile path.
    const std::vector<std::string> inside = {"--scenes", "--profile", "c.ron"};
    // At index 1 the scan finds "--profile" and takes index 2, although parse() would use index 1
    // up as the value of --scenes.
    EXPECT_EQ(prescan(inside).profile, fs::path("c.ron"));
}

// Builds a stack in memory with just the fields these tests need. The first of `dirs` becomes the
// front of `packs`, which defaults() treats as the top pack.
zvk_packs::Stack stack_of(std::vector<fs::path> dirs, std::optional<fs::path> data = {}, std::optional<fs::path> exe = {}) {
    zvk_packs::Stack stack;
    stack.profile.data = std::move(data);
    stack.profile.exe = std::move(exe);
    for (auto& dir : dirs) stack.packs.push_back({std::move(dir), {}});
    return stack;
}

// Goes through the sources from weakest to strongest: built-in values, the profile and packs, the
// environment, then the command line.
TEST(StudioCommandLine, DefaultsFromTheEnvironmentThenTheProfile) {
    zvk_testing::ScopedEnv env;
    // Variables set on the machine that runs the test would otherwise win over the stack values
    // checked below.
    for (const char* name : {"ZVK_DATA", "ZVK_HUD_SCENES", "ZVK_SCREEN_PACK"}) env.set(name, std::nullopt);

    // With no packs and an empty profile, only the built-in data folder and scene name remain; the
    // optional paths stay unset.
    Settings none = zvk_studio::startup::defaults(stack_of({}));
    EXPECT_EQ(none.data, fs::path("original/cd_files"));
    EXPECT_FALSE(none.scenes);
    EXPECT_FALSE(none.pack);
    EXPECT_FALSE(none.exe);
    EXPECT_EQ(none.scene, "match");

    // The top pack's "hud", whether or not it is there.
    Settings packs = zvk_studio::startup::defaults(stack_of({"/top", "/bottom"}, fs::path("/profile-data"), fs::path("/old.exe")));
    EXPECT_EQ(packs.data, fs::path("/profile-data"));
    // Only the front pack counts: "/bottom" adds nothing to the scenes folder.
    EXPECT_EQ(packs.scenes, fs::path("/top/hud"));
    EXPECT_EQ(packs.pack, fs::path("/top/screens"));
    EXPECT_EQ(packs.exe, fs::path("/old.exe"));

    env.set("ZVK_DATA", "/env-data");
    env.set("ZVK_HUD_SCENES", "/env-scenes");
    // The stack still offers a data folder and a pack, so the checks below show that the variables
    // beat both.
    Settings from_env = zvk_studio::startup::defaults(stack_of({"/top"}, fs::path("/profile-data")));
    EXPECT_EQ(from_env.data, fs::path("/env-data"));
    EXPECT_EQ(from_env.scenes, fs::path("/env-scenes"));

    // The command line wins over the environment.
    const std::vector<std::string> args = {"--data", "/given"};
    // `from_env` already holds "/env-data", so the result shows that parse() replaces a value it
    // was handed.
    const auto parsed = zvk_studio::startup::parse(args, from_env);
    ASSERT_TRUE(std::holds_alternative<Settings>(parsed));
    EXPECT_EQ(std::get<Settings>(parsed).data, fs::path("/given"));
}

}  // namespace
