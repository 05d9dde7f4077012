// The frontend command run as a player runs it on the synthetic game data:
// its --keys errors, and its window under a virtual X server on the
// software GPU driver (those tests skip without a display). Each test that
// opens a window is named Window..., so that it holds the one display's lock:
// its window would otherwise take the focus from another test's keys.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"
#include "testing/run_command.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_testing::shell_quoted;
using zvk_testing::game_data::Outcome;

class Frontend : public zvk_testing::game_data::Suite {
protected:
    static bool display() {
        const char* d = std::getenv("DISPLAY");
        return d && *d;
    }
    Outcome game(const Words& words, const Env& env = {}) const {
        Words all = {"frontend", "boot", "--size", "320x240"};
        all.insert(all.end(), words.begin(), words.end());
        return run_game(all, env);
    }
    // How many pixels of two pictures of one size differ.
    static std::size_t differing(const zvk_assets::png::Rgba& a, const zvk_assets::png::Rgba& b) {
        if (a.pixels.size() != b.pixels.size()) return a.pixels.size() + b.pixels.size();
        std::size_t n = 0;
        for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4)
            if (a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2]) ++n;
        return n;
    }
};

TEST_F(Frontend, BadKeysEndTheProgram) {
    const struct {
        const char* keys;
        const char* line;
    } cases[] = {{"3", "zvk-game: --keys: 3 is not SECS:KEY\n"},
                 {"1:f13", "zvk-game: --keys: unknown key f13\n"},
                 {"x:up", "zvk-game: --keys: bad time x\n"}};
    for (const auto& c : cases) {
        const Outcome o = game({"--keys", c.keys}, {{"DISPLAY", ""}});
        EXPECT_EQ(o.status, 1) << c.keys;
        EXPECT_TRUE(o.err.ends_with(c.line)) << o.err;
    }
}

TEST_F(Frontend, WindowTakesKeysAndSavesPictures) {
    if (!display()) GTEST_SKIP() << "no X display";
    // The first press skips the intro cutscene (see below).
    const Outcome o = game({"--keys", "5:space,7:enter,8.5:down,,9:f12", "--time", "11", "--out", path("shot.png").string()},
                           {{"GPU_VALIDATION", "1"}, {"ZVK_NO_SAVE", ""}});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("adapter: "), std::string::npos) << o.err;
    const auto first = o.err.find(fmt::format("saved {}\n", path("shot.png").string()));
    const auto last = o.err.find(fmt::format("saved {}\n", path("shot-1.png").string()));
    ASSERT_NE(first, std::string::npos) << o.err;
    ASSERT_NE(last, std::string::npos) << o.err;
    EXPECT_LT(first, last);
    EXPECT_NE(o.err.find("entered Menu"), std::string::npos) << "Enter left the title: " << o.err;
    const auto menu = read_png(path("shot.png"));
    ASSERT_TRUE(menu) << menu.error();
    EXPECT_EQ(menu->width, 320u);
    ASSERT_TRUE(read_png(path("shot-1.png")));

    // The same moment without the keys still shows the title.
    const Outcome title = game({"--keys", "3:f12", "--time", "3.5", "--out", path("title.png").string()},
                               {{"ZVK_NO_SAVE", ""}});
    ASSERT_EQ(title.status, 0) << title.err;
    const auto still = read_png(path("title.png"));
    ASSERT_TRUE(still) << still.error();
    EXPECT_GT(differing(*menu, *still), 100u) << "the menu looks like the title";
    EXPECT_FALSE(fs::exists(path("home") / "Documents")) << "ZVK_NO_SAVE set empty still saves nothing";
}

TEST_F(Frontend, WindowReadsTheTextureListOnce) {
    if (!display()) GTEST_SKIP() << "no X display";
    const fs::path missing = path("missing-textures.txt");
    const Outcome o = game({"--textures", missing.string(), "--time", "0.5"}, {{"ZVK_NO_SAVE", "1"}});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string line = fmt::format("{}: no such list; the disc's textures are drawn\n", missing.string());
    const auto first = o.err.find(line);
    ASSERT_NE(first, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(line, first + 1), std::string::npos) << o.err;
}

TEST_F(Frontend, WindowPictureThatCannotBeWrittenIsToldAndPlayGoesOn) {
    if (!display()) GTEST_SKIP() << "no X display";
    // F12 saves into the working folder, which is gone by then.
    const fs::path gone = path("gone");
    fs::create_directories(gone);
    const std::string line = zvk_testing::program_line(ZVK_GAME_PROGRAM, gone, {{"ZVK_NO_SAVE", "1"}}) + " --data " +
                             shell_quoted(data_dir->path().string()) +
                             " --no-packs frontend boot --size 320x240 --keys 1.5:f12 --time 3";
    const auto result = zvk_testing::run_command("( sleep 0.5; rm -rf " + shell_quoted(gone.string()) + " ) & { " + line +
                                                 " 2>" + shell_quoted(path("stderr.txt").string()) + " >/dev/null; }");
    const Outcome o = outcome(result);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("screenshot: "), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("saved "), std::string::npos) << o.err;
}

TEST_F(Frontend, WindowIntroCutscenePlaysUntilAKeySkipsIt) {
    if (!display()) GTEST_SKIP() << "no X display";
    // Enter during the intro only skips it; after a skip it leaves the
    // title. The intro's 8.5 s start once its models are up: well under a
    // second on a quiet machine, a few seconds on a busy one, and presses
    // due while it loads all come at once after it; hence keys at 5 s,
    // inside the intro either way, and far apart.
    const Outcome playing = game({"--keys", "5:enter", "--time", "6.5"}, {{"ZVK_NO_SAVE", "1"}});
    ASSERT_EQ(playing.status, 0) << playing.err;
    EXPECT_NE(playing.err.find("cutscene feintro: 8.5 s\n"), std::string::npos) << playing.err;
    EXPECT_EQ(playing.err.find("entered Menu"), std::string::npos) << playing.err;
    EXPECT_EQ(playing.err.find("subtitle: "), std::string::npos) << playing.err;

    const Outcome skipped = game({"--keys", "5:space,8:enter", "--time", "9.5"}, {{"ZVK_NO_SAVE", "1"}});
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_NE(skipped.err.find("cutscene feintro: 8.5 s\n"), std::string::npos) << skipped.err;
    EXPECT_NE(skipped.err.find("entered Menu"), std::string::npos) << skipped.err;
}

TEST_F(Frontend, WindowKeysReachTheMatch) {
    if (!display()) GTEST_SKIP() << "no X display";
    // The intro skipped, title, menu, the cup movie skipped, the exhibition's second entry.
    // The schedule runs on the clock while a busy machine runs fewer frames
    // a second, and a press during a screen's transition is lost: hence
    // three seconds between the presses.
    const Outcome o = game({"--keys", "5:space,8:enter,11:enter,14:space,17:down,20:enter", "--time", "22"},
                           {{"ZVK_NO_SAVE", ""}});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("playing movies/cup.tgq: movies/cup.tgq (10.0 s, any key skips)\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("movies/cup.tgq skipped\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("match: france against england at england"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("entered Match\n"), std::string::npos) << o.err;
}

}  // namespace
