/*
 * Checks the scan of an argument list and the two steps that fill in what it left unsaid, as plain
 * function calls that need no process of their own. Most tests send words through `read` and look
 * either at the filled record or at the kind and text of the stop. The tests of pack defaults and
 * settings scan first and then apply one step to the same `CommandLine`, because that step needs
 * the marks the scan left about which options were given. No state is shared between tests, so
 * they can run in any order.
 */
#include "zvk_game/program/args.hpp"

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using zvk_game::Args;
using zvk_game::CommandLine;
using zvk_game::Stop;
using zvk_game::Stopped;
using zvk_settings::Look;
using zvk_settings::Settings;
using zvk_settings::WindowMode;
using Words = std::vector<std::string>;

// Without a second argument ZVK_DATA counts as unset, whatever the environment of the test process
// holds.
zvk_core::Result<CommandLine, Stopped> read(const Words& words, std::optional<std::string> zvk_data = std::nullopt) {
    return zvk_game::read_command_line(words, zvk_data);
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a refusal the
// caller gets a default record, so its own checks still run and may add failures that only follow
// from the first one.
Args read_ok(const Words& words) {
    auto line = read(words);
    EXPECT_TRUE(line) << "refused: " << ::testing::PrintToString(words);
    return line ? line->args : Args{};
}

// Pins the defaults of the record as the scan hands them on. The word "fsh" is needed because
// "list" alone is refused.
TEST(CommandLine, DefaultsWithoutOptions) {
    const Args args = read_ok({"list", "fsh"});
    EXPECT_EQ(args.data, fs::path("original/cd_files"));
    EXPECT_TRUE(args.mods.empty());
    EXPECT_EQ(args.command, "list");
    EXPECT_EQ(args.words, Words{"fsh"});
    EXPECT_FALSE(args.profile);
    EXPECT_FALSE(args.no_packs);
    EXPECT_FALSE(args.exe);
    EXPECT_TRUE(args.remastered.empty());
    EXPECT_FALSE(args.original_movies);
    EXPECT_FALSE(args.openh264);
    EXPECT_EQ(args.textures, fs::path("remastered/textures.txt"));
    EXPECT_FALSE(args.textures_given);
    EXPECT_FALSE(args.disc_textures);
    EXPECT_EQ(args.fonts, fs::path("remastered/fonts.txt"));
    EXPECT_FALSE(args.fonts_given);
    EXPECT_FALSE(args.disc_fonts);
    EXPECT_EQ(args.skeleton, "frontend/Common/Misc/sma_common.skl");
    EXPECT_EQ(args.tex_from, "root/csmodels/bramwick/bramwick.fpm");
    EXPECT_TRUE(args.embedded_textures);
    // Each optional is tested for presence only, so a failure here says that one of the six is set
    // but not which.
    EXPECT_FALSE(args.anim || args.clip || args.out || args.stadium || args.language || args.keys);
    EXPECT_FALSE(args.delay || args.port || args.look_at);
    EXPECT_FALSE(args.watch || args.no_upnp);
    EXPECT_EQ(args.time, 0.0);
    EXPECT_EQ(args.size, (zvk_game::Size{1280, 720}));
    EXPECT_EQ(args.yaw, 30.0f);
    EXPECT_EQ(args.pitch, 15.0f);
    EXPECT_EQ(args.zoom, 1.0f);
    EXPECT_EQ(args.window, WindowMode::Windowed);
    EXPECT_TRUE(args.vsync);
    EXPECT_EQ(args.look, Look::Remastered);
    EXPECT_FALSE(args.compress);
}

// Every option of the command line, and what it fills.
TEST(CommandLine, EveryOptionFillsItsField) {
    struct Case {
        Words options;
        std::function<void(const Args&)> check;
    };
    // Repeats differ by option: two `--mods` give {a, b}, while a second `--remastered` or
    // `--stadium` replaces the first. The word after an option that takes a value is its value
    // even when it looks like an option, so "--out --time" stores "--time". In `--look-at`, spaces
    // round a piece are accepted and a piece that is no number is passed over: "1, 2,x,3" still
    // leaves three numbers.
    const std::vector<Case> cases = {
        {{"--data", "d"}, [](const Args& a) { EXPECT_EQ(a.data, fs::path("d")); }},
        {{"--mods", "a", "--mods", "b"}, [](const Args& a) { EXPECT_EQ(a.mods, (std::vector<fs::path>{"a", "b"})); }},
        {{"--profile", "p.ron"}, [](const Args& a) { EXPECT_EQ(a.profile, fs::path("p.ron")); }},
        {{"--no-packs"}, [](const Args& a) { EXPECT_TRUE(a.no_packs); }},
        {{"--exe", "game.exe"}, [](const Args& a) { EXPECT_EQ(a.exe, fs::path("game.exe")); }},
        {{"--anim", "a.fas"}, [](const Args& a) { EXPECT_EQ(a.anim, "a.fas"); }},
        {{"--clip", "3"}, [](const Args& a) { EXPECT_EQ(a.clip, "3"); }},
        {{"--skeleton", "s.skl"}, [](const Args& a) { EXPECT_EQ(a.skeleton, "s.skl"); }},
        {{"--tex-from", "m.fpm"}, [](const Args& a) { EXPECT_EQ(a.tex_from, "m.fpm"); }},
        {{"--original-textures"}, [](const Args& a) { EXPECT_FALSE(a.embedded_textures); }},
        {{"--yaw", "-12.5"}, [](const Args& a) { EXPECT_EQ(a.yaw, -12.5f); }},
        {{"--pitch", "1e1"}, [](const Args& a) { EXPECT_EQ(a.pitch, 10.0f); }},
        {{"--zoom", "+2"}, [](const Args& a) { EXPECT_EQ(a.zoom, 2.0f); }},
        {{"--look-at", "1, 2 ,3"},
         [](const Args& a) { EXPECT_EQ(a.look_at, (std::array<float, 3>{1.0f, 2.0f, 3.0f})); }},
        {{"--look-at", "1, 2,x,3"},
         [](const Args& a) { EXPECT_EQ(a.look_at, (std::array<float, 3>{1.0f, 2.0f, 3.0f})); }},
        {{"--out", "f.png"}, [](const Args& a) { EXPECT_EQ(a.out, "f.png"); }},
        {{"--out", "--time"}, [](const Args& a) { EXPECT_EQ(a.out, "--time"); }},
        {{"--time", "2.5"}, [](const Args& a) { EXPECT_EQ(a.time, 2.5); }},
        {{"--time", "-1"}, [](const Args& a) { EXPECT_EQ(a.time, -1.0); }},
        // A window run may go on without end; the headless commands refuse it.
        {{"--time", "inf"}, [](const Args& a) { EXPECT_EQ(a.time, INFINITY); }},
        {{"--size", "800x600"}, [](const Args& a) { EXPECT_EQ(a.size, (zvk_game::Size{800, 600})); }},
        {{"--size", "+800x+600"}, [](const Args& a) { EXPECT_EQ(a.size, (zvk_game::Size{800, 600})); }},
        {{"--stadium", "england"}, [](const Args& a) { EXPECT_EQ(a.stadium, "england"); }},
        {{"--watch"}, [](const Args& a) { EXPECT_TRUE(a.watch); }},
        {{"--port", "+8000"}, [](const Args& a) { EXPECT_EQ(a.port, 8000); }},
        {{"--port", "65535"}, [](const Args& a) { EXPECT_EQ(a.port, 65535); }},
        {{"--delay", "4294967295"}, [](const Args& a) { EXPECT_EQ(a.delay, 4294967295u); }},
        {{"--no-upnp"}, [](const Args& a) { EXPECT_TRUE(a.no_upnp); }},
        {{"--textures", "t.txt"},
         [](const Args& a) {
             EXPECT_EQ(a.textures, fs::path("t.txt"));
             // The path alone could not show that the option was used, since a user may give the
             // very path that is the default; the flag has to be set with it.
             EXPECT_TRUE(a.textures_given);
         }},
        {{"--disc-textures"}, [](const Args& a) { EXPECT_TRUE(a.disc_textures); }},
        {{"--fonts", "f.txt"},
         [](const Args& a) {
             EXPECT_EQ(a.fonts, fs::path("f.txt"));
             EXPECT_TRUE(a.fonts_given);
         }},
        {{"--disc-fonts"}, [](const Args& a) { EXPECT_TRUE(a.disc_fonts); }},
        {{"--keys", "1:Enter,2.5:Escape"}, [](const Args& a) { EXPECT_EQ(a.keys, "1:Enter,2.5:Escape"); }},
        {{"--remastered", "a", "--remastered", "b"},
         [](const Args& a) { EXPECT_EQ(a.remastered, std::vector<fs::path>{"b"}); }},
        {{"--original-movies"}, [](const Args& a) { EXPECT_TRUE(a.original_movies); }},
        {{"--openh264"}, [](const Args& a) { EXPECT_TRUE(a.openh264); }},
        {{"--language", "French"}, [](const Args& a) { EXPECT_EQ(a.language, "French"); }},
        {{"--window", "FullScreen"}, [](const Args& a) { EXPECT_EQ(a.window, WindowMode::Fullscreen); }},
        {{"--window", "borderless"}, [](const Args& a) { EXPECT_EQ(a.window, WindowMode::Borderless); }},
        {{"--no-vsync"}, [](const Args& a) { EXPECT_FALSE(a.vsync); }},
        {{"--look", "REMASTER"}, [](const Args& a) { EXPECT_EQ(a.look, Look::Remastered); }},
        {{"--look", "Original"}, [](const Args& a) { EXPECT_EQ(a.look, Look::Original); }},
        {{"--stadium", "a", "--stadium", "b"}, [](const Args& a) { EXPECT_EQ(a.stadium, "b"); }},
    };
    for (const Case& c : cases) {
        // The checks sit in lambdas far from this loop, so the trace is what ties a failure to its
        // row of options.
        SCOPED_TRACE(::testing::PrintToString(c.options));
        // A command with its word comes first, so that the check for a complete command passes and
        // a refusal can only come from the options under test.
        Words words = {"shot", "model.fpm"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        c.check(read_ok(words));
    }
}

TEST(CommandLine, BadCommandLinesStopWithUsage) {
    // The rows cover a missing command or word, unknown options, missing values and values that do
    // not read. Numbers must fit their field: 70000 is above the 65535 of a 16-bit port, and
    // 4294967296 is one above the largest 32-bit delay. One leading plus is accepted elsewhere, so
    // "+0x+0" fails for its zeros and "++1" for its second sign. In the last row "-h2" is an
    // ordinary word, and the scan stops at "--bogus" before it can reach "--help".
    const std::vector<Words> cases = {
        {},
        {"view"},
        {"list"},
        {"--data", "d"},
        {"list", "fsh", "--bogus"},
        {"list", "fsh", "--"},
        {"list", "fsh", "--Data", "d"},
        {"list", "fsh", "--out"},
        {"list", "fsh", "--size", "800X600"},
        {"list", "fsh", "--size", "800"},
        {"list", "fsh", "--size", "x600"},
        {"list", "fsh", "--size", "800x-1"},
        {"list", "fsh", "--size", "800x"},
        // No window, surface or target can be made with a side of 0.
        {"play", "--size", "0x600"},
        {"play", "--size", "800x0"},
        {"list", "fsh", "--size", "+0x+0"},
        {"list", "fsh", "--port", "70000"},
        {"list", "fsh", "--port", "-1"},
        {"list", "fsh", "--port", "+"},
        {"list", "fsh", "--port", ""},
        {"list", "fsh", "--port", "++1"},
        {"list", "fsh", "--delay", "4294967296"},
        {"list", "fsh", "--delay", " 1"},
        {"list", "fsh", "--time", "1s"},
        {"list", "fsh", "--time", " 1"},
        {"list", "fsh", "--yaw", ""},
        {"list", "fsh", "--zoom", "+-1"},
        {"list", "fsh", "--window", "full"},
        {"list", "fsh", "--look", "hd"},
        {"list", "fsh", "--look-at", "1,2"},
        {"list", "fsh", "--look-at", "1,2,3,4"},
        {"-h2", "--bogus", "--help"},
    };
    for (const Words& words : cases) {
        auto line = read(words);
        // An ASSERT, because `error()` may be read only when there is no value. It also ends the
        // test, so the rows after a wrongly accepted one are not tried.
        ASSERT_FALSE(line) << ::testing::PrintToString(words);
        EXPECT_EQ(line.error().stop, Stop::Usage) << ::testing::PrintToString(words);
    }
}

TEST(CommandLine, ABadOptionIsNamedWithItsValue) {
    // A number out of range gets the same "not a number" text as one that does not parse, as 70000
    // for the port shows. An empty value leaves the text ending in a colon and a space. The last
    // two rows have no option at fault, so their reason is empty, and `main` then calls `usage`
    // without a reason.
    const std::vector<std::pair<Words, std::string>> cases = {
        {{"shot", "m", "--yaw", "0x10"}, "--yaw: not a number: 0x10"},
        {{"shot", "m", "--zoom", "nan"}, "--zoom: not a number: nan"},
        {{"shot", "m", "--pitch", "inf"}, "--pitch: not a number: inf"},
        {{"sim", "a", "b", "--time", ""}, "--time: not a number: "},
        {{"sim", "a", "b", "--time", "nan"}, "--time: not a number: nan"},
        {{"list", "fsh", "--port", "70000"}, "--port: not a number: 70000"},
        {{"shot", "m", "--size", "800"}, "--size: not a size WxH: 800"},
        {{"shot", "m", "--look-at", "1,nan,2"}, "--look-at: not three numbers X,Y,Z: 1,nan,2"},
        {{"play", "--window", "full"}, "--window: not a window mode: full"},
        {{"list", "fsh", "--bogus"}, "--bogus: no such option"},
        {{"list", "fsh", "--out"}, "--out: no value"},
        {{"list"}, ""},
        {{}, ""},
    };
    for (const auto& [words, reason] : cases) {
        auto line = read(words);
        ASSERT_FALSE(line) << ::testing::PrintToString(words);
        EXPECT_EQ(line.error().stop, Stop::Usage);
        EXPECT_EQ(line.error().reason, reason) << ::testing::PrintToString(words);
    }
}

TEST(CommandLine, HelpStopsTheScanWhereItStands) {
    // Help wins over mistakes that come later in the line, such as "--bogus" or the second
    // "--size", and over the missing word of "view", which by itself would be a usage stop.
    const std::vector<Words> cases = {
        {"--help"}, {"-h"}, {"list", "--help", "--bogus"}, {"--size", "1x1", "-h", "--size", "bad"}, {"view", "--help"},
    };
    for (const Words& words : cases) {
        auto line = read(words);
        ASSERT_FALSE(line) << ::testing::PrintToString(words);
        EXPECT_EQ(line.error().stop, Stop::Help) << ::testing::PrintToString(words);
    }
    // As the value of an option it is only a value.
    EXPECT_EQ(read_ok({"list", "fsh", "--out", "--help"}).out, "--help");
}

TEST(CommandLine, WordsKeepTheirOrderAmongOptions) {
    // Only "-" and "-b" begin with a single dash here, and both are kept as words. "x" is taken by
    // `--stadium`, so the words left over are "-", "a", "-b" and "c"; the first becomes the
    // command and the rest keep their order.
    const Args args = read_ok({"--watch", "-", "--stadium", "x", "a", "-b", "--no-upnp", "c"});
    EXPECT_EQ(args.command, "-");
    EXPECT_EQ(args.words, (Words{"a", "-b", "c"}));
}

TEST(CommandLine, SomeCommandsStandAlone) {
    for (const char* command : {"play", "pads", "frontend", "textures", "challenge", "export"}) {
        EXPECT_TRUE(read({command})) << command;
    }
    // "nonsense" is refused for its missing words and not for its name: the scan does not check
    // names, as the "-" command of the test above shows. An unknown command with words passes the
    // scan and gets the usage text in `main`, after the game data has opened.
    for (const char* command : {"view", "shot", "list", "sim", "online", "pack", "nonsense"}) {
        EXPECT_FALSE(read({command})) << command;
    }
}

TEST(CommandLine, DataFolderFromEnvironmentCommandLineAndProfile) {
    // Both paths are set, so a value that reaches the record from here can be told from the
    // built-in default and from the given ones.
    const zvk_game::PackDefaults profile{fs::path("/profile/data"), fs::path("/profile/game.exe"), {}};
    struct Case {
        Words words;
        std::optional<std::string> zvk_data;
        fs::path data;
    };
    // The order of precedence is `--data`, then ZVK_DATA, then the profile's folder. An empty
    // ZVK_DATA still blocks the profile and leaves an empty path, so a test for emptiness could
    // not replace the `data_supplied` mark.
    const std::vector<Case> cases = {
        {{"list", "x"}, std::nullopt, "/profile/data"},
        {{"list", "x"}, "/env", "/env"},
        {{"list", "x"}, "", ""},  // set to the empty text still counts
        {{"--data", "/given", "list", "x"}, "/env", "/given"},
        {{"--data", "/given", "list", "x"}, std::nullopt, "/given"},
    };
    for (const Case& c : cases) {
        auto line = read(c.words, c.zvk_data);
        ASSERT_TRUE(line);
        zvk_game::apply_pack_defaults(*line, profile);
        EXPECT_EQ(line->args.data, c.data) << ::testing::PrintToString(c.words);
        // Neither `--data` nor ZVK_DATA keeps the profile's executable out; the two paths are
        // decided separately.
        EXPECT_EQ(line->args.exe, fs::path("/profile/game.exe"));
    }
    // The reverse case: a given executable stays, while the data folder still comes from the
    // profile.
    auto line = read({"--exe", "/mine.exe", "list", "x"});
    ASSERT_TRUE(line);
    zvk_game::apply_pack_defaults(*line, profile);
    EXPECT_EQ(line->args.exe, fs::path("/mine.exe"));
    EXPECT_EQ(line->args.data, fs::path("/profile/data"));

    line = read({"list", "x"});
    ASSERT_TRUE(line);
    // With nothing offered by the packs, the record keeps its built-in data folder and has no
    // executable.
    zvk_game::apply_pack_defaults(*line, {});
    EXPECT_EQ(line->args.data, fs::path("original/cd_files"));
    EXPECT_FALSE(line->args.exe);
}

TEST(CommandLine, MovieFoldersFromPacksUnlessGiven) {
    const zvk_game::PackDefaults packs{std::nullopt, std::nullopt, {"/top/movies", "/low/movies"}};
    auto line = read({"frontend"});
    ASSERT_TRUE(line);
    zvk_game::apply_pack_defaults(*line, packs);
    // The pack folders are taken over whole and in their order.
    EXPECT_EQ(line->args.remastered, packs.movie_dirs);

    line = read({"frontend", "--remastered", "/mine"});
    ASSERT_TRUE(line);
    zvk_game::apply_pack_defaults(*line, packs);
    // One given folder replaces the whole list from the packs; the two are not joined.
    EXPECT_EQ(line->args.remastered, std::vector<fs::path>{"/mine"});
}

// Values unlike the defaults of `Args`, so that a field left untouched shows up. The size of
// 100x100 is deliberately small, and the `false` in `graphics` switches the remastered movies off.
Settings odd_settings() {
    Settings s;
    s.display = {100, 100, WindowMode::Borderless, false};
    s.graphics = {Look::Original, false, true};
    s.sound = {0.5f, 0.25f, 0.75f, 0.0f};
    s.language = "German";
    return s;
}

TEST(CommandLine, WindowRunsTakeTheirDefaultsFromTheSettings) {
    auto line = read({"play"});
    ASSERT_TRUE(line);
    const auto window_line = zvk_game::apply_settings(*line, odd_settings());
    const Args& a = line->args;
    // The 100x100 of the settings comes out as 320x240: a stored size that small is not used as it
    // stands.
    EXPECT_EQ(a.size, (zvk_game::Size{320, 240}));
    EXPECT_EQ(a.window, WindowMode::Borderless);
    EXPECT_FALSE(a.vsync);
    EXPECT_EQ(a.look, Look::Original);
    // The record holds the opposite of the setting, so remastered movies switched off there become
    // `original_movies` here.
    EXPECT_TRUE(a.original_movies);
    EXPECT_TRUE(a.compress);
    EXPECT_EQ(a.language, "German");
    EXPECT_EQ(a.levels, odd_settings().sound);
    // The line reports the values the run ends up with, so it shows the raised size and not the
    // stored one.
    EXPECT_EQ(window_line, "window: 320x240 Borderless, vsync off, Original look, the disc's movies");
}

TEST(CommandLine, WindowRunOptionsWinOverTheSettings) {
    auto line = read({"frontend", "--size", "1024x768", "--window", "fullscreen", "--look", "remastered",
                      "--language", "French"});
    ASSERT_TRUE(line);
    Settings settings = odd_settings();
    // Vsync and the remastered movies are turned on in the settings because the options above do
    // not mention them. The line below must then take these two from the settings and the size,
    // mode and look from the command line.
    settings.display.vsync = true;
    settings.graphics.remastered_movies = true;
    const auto window_line = zvk_game::apply_settings(*line, settings);
    const Args& a = line->args;
    EXPECT_EQ(a.size, (zvk_game::Size{1024, 768}));
    EXPECT_EQ(a.language, "French");
    EXPECT_EQ(window_line, "window: 1024x768 Fullscreen, vsync on, Remastered look, remastered movies");

    // "online" needs a word, hence "host". The two flags must hold even though the step runs after
    // the scan and could write over them with the settings.
    line = read({"online", "host", "--no-vsync", "--original-movies"});
    ASSERT_TRUE(line);
    EXPECT_EQ(zvk_game::apply_settings(*line, Settings{}),
              "window: 1280x720 Windowed, vsync off, Remastered look, the disc's movies");
}

TEST(CommandLine, OtherRunsTakeOnlyTheSoundLevels) {
    // "play" with `--out` writes a file and opens no window, so it belongs with "shot" and "list"
    // here and is not a window run.
    for (const Words& words : {Words{"shot", "m.fpm"}, Words{"play", "--out", "x.png"}, Words{"list", "fsh"}}) {
        SCOPED_TRACE(::testing::PrintToString(words));
        auto line = read(words);
        ASSERT_TRUE(line);
        // No value at all, rather than an empty text, tells the caller that there is no window
        // line to print.
        EXPECT_EQ(zvk_game::apply_settings(*line, odd_settings()), std::nullopt);
        const Args& a = line->args;
        EXPECT_EQ(a.size, (zvk_game::Size{1280, 720}));
        EXPECT_EQ(a.window, WindowMode::Windowed);
        EXPECT_TRUE(a.vsync);
        EXPECT_EQ(a.look, Look::Remastered);
        EXPECT_FALSE(a.original_movies);
        EXPECT_FALSE(a.compress);
        EXPECT_FALSE(a.language);
        // The sound levels are the one part of the settings that reaches these runs.
        EXPECT_EQ(a.levels, odd_settings().sound);
    }
}

}  // namespace
