// The frontend command run as a player runs it on the synthetic game data:
// its --keys errors, and its window under a virtual X server on the
// software GPU driver (those tests skip without a display or xdotool),
// driven by the lines it prints: each key is pressed once the line of the
// state it is meant for has come. Each test that opens a window is named
// Window..., so that it holds the one display's lock: its window would
// otherwise take the focus from another test's keys.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"
#include "testing/run_command.hpp"
#include "testing/watched_program.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_testing::shell_quoted;
using zvk_testing::game_data::Outcome;
using zvk_testing::WatchedProgram;
using Step = WatchedProgram::Step;

class Frontend : public zvk_testing::game_data::Suite {
protected:
    static bool display() {
        const char* d = std::getenv("DISPLAY");
        return d && *d;
    }
    static bool window_tools() { return display() && zvk_testing::have_program("xdotool"); }
    Outcome game(const Words& words, const Env& env = {}) const {
        Words all = {"frontend", "boot", "--size", "320x240"};
        all.insert(all.end(), words.begin(), words.end());
        return run_game(all, env);
    }
    // The frontend command's window as a WatchedProgram, with the flow log
    // that tells when the intro is over.
    Words watched_frontend(const Words& words, Env env = {}) const {
        Words all = {"frontend", "boot", "--size", "320x240"};
        all.insert(all.end(), words.begin(), words.end());
        env.emplace_back("ZVK_FLOW_LOG", "1");
        return watched(all, env);
    }
    // From the start to the title with the intro skipped.
    static inline const std::vector<Step> kToTheTitle = {{"cutscene feintro: ", "space"}, {"cutscene feintro over", ""}};
    // A picture's mean brightness, the mean of its red, green and blue.
    static double brightness(const zvk_assets::png::Rgba& p) {
        double sum = 0;
        for (std::size_t i = 0; i + 3 < p.pixels.size(); i += 4) sum += p.pixels[i] + p.pixels[i + 1] + p.pixels[i + 2];
        return p.pixels.empty() ? 0 : sum / static_cast<double>(p.pixels.size() / 4 * 3);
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
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    // Enter on the title once the intro is skipped, then Down and two
    // pictures on the menu.
    WatchedProgram game(watched_frontend({"--out", path("shot.png").string()}, {{"GPU_VALIDATION", "1"}, {"ZVK_NO_SAVE", ""}}));
    std::vector<Step> steps = kToTheTitle;
    steps.insert(steps.end(), {{"", "Return"}, {"entered Menu", "Down"}, {"", "F12"},
                               {fmt::format("saved {}", path("shot.png").string()), "F12"}});
    const auto driven = game.drive(steps);
    ASSERT_TRUE(driven) << driven.error();
    const auto last = game.await(fmt::format("saved {}", path("shot-1.png").string()));
    ASSERT_TRUE(last) << last.error();
    const auto o = game.close();
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("adapter: "), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("validation"), std::string::npos) << o.err;
    const auto menu = read_png(path("shot.png"));
    ASSERT_TRUE(menu) << menu.error();
    EXPECT_EQ(menu->width, 320u);
    ASSERT_TRUE(read_png(path("shot-1.png")));

    // The title once the intro is over, without Enter.
    WatchedProgram title_run(watched_frontend({"--out", path("title.png").string()}, {{"ZVK_NO_SAVE", ""}}));
    steps = kToTheTitle;
    steps.push_back({"", "F12"});
    const auto to_title = title_run.drive(steps);
    ASSERT_TRUE(to_title) << to_title.error();
    const auto saved = title_run.await("saved ");
    ASSERT_TRUE(saved) << saved.error();
    const auto t = title_run.close();
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(t.err.find("entered Menu"), std::string::npos) << t.err;
    const auto title = read_png(path("title.png"));
    ASSERT_TRUE(title) << title.error();
    EXPECT_GT(differing(*menu, *title), 100u) << "the menu looks like the title";
    EXPECT_FALSE(fs::exists(path("home") / "Documents")) << "ZVK_NO_SAVE set empty still saves nothing";
}

// --keys on its own: a scheduled F12 saves whatever is on screen, and
// --time ends the run with a last picture.
TEST_F(Frontend, WindowTakesScheduledKeysAndEndsAtItsTimeWithAPicture) {
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    WatchedProgram keyed(watched_frontend({"--keys", "0.5:f12", "--out", path("key.png").string()}, {{"ZVK_NO_SAVE", "1"}}));
    const auto saved = keyed.await(fmt::format("saved {}", path("key.png").string()));
    ASSERT_TRUE(saved) << saved.error();
    const auto o = keyed.close();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_png(path("key.png")).value_or(zvk_assets::png::Rgba{}).width, 320u);

    const Outcome timed = game({"--time", "0.5", "--out", path("end.png").string()}, {{"ZVK_NO_SAVE", "1"}});
    EXPECT_EQ(timed.status, 0) << timed.err;
    EXPECT_NE(timed.err.find(fmt::format("saved {}\n", path("end.png").string())), std::string::npos) << timed.err;
    EXPECT_TRUE(read_png(path("end.png")));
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
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    // F12 saves into the working folder, which is gone once the window is
    // up; a second F12 shows that play went on.
    const fs::path gone = path("gone");
    fs::create_directories(gone);
    const std::string line = zvk_testing::program_line(ZVK_GAME_PROGRAM, gone, {{"ZVK_NO_SAVE", "1"}}) + " --data " +
                             shell_quoted(data_dir->path().string()) + " --no-packs frontend boot --size 320x240";
    WatchedProgram game(watched_line(line));
    const auto up = game.await("entered Title");
    ASSERT_TRUE(up) << up.error();
    fs::remove_all(gone);
    const auto driven = game.drive({{"", "F12"}, {"screenshot: ", "F12"}});
    ASSERT_TRUE(driven) << driven.error();
    const auto again = game.await("screenshot: ");
    EXPECT_TRUE(again) << again.error();
    const auto o = game.close();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.find("saved "), std::string::npos) << o.err;
}

TEST_F(Frontend, WindowIntroCutscenePlaysUntilAKeySkipsIt) {
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    // Enter during the intro only skips it: the title stays (a picture
    // later it has not left), and a second Enter leaves it.
    WatchedProgram game(watched_frontend({}, {{"ZVK_NO_SAVE", "1"}}));
    const auto skipped = game.drive({{"cutscene feintro: 8.5 s", "Return"}, {"cutscene feintro over", "F12"}});
    ASSERT_TRUE(skipped) << skipped.error();
    const auto saved = game.await("saved ");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(game.err().find("flow Title -> "), std::string::npos) << game.err();
    const auto left = game.press("Return");
    ASSERT_TRUE(left) << left.error();
    const auto menu = game.await("entered Menu");
    EXPECT_TRUE(menu) << menu.error();
    const auto o = game.close();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.find("subtitle: "), std::string::npos) << o.err;
}

TEST_F(Frontend, WindowKeysReachTheMatch) {
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    // The intro skipped, title, menu, the cup movie skipped, the exhibition's second entry.
    // The exhibition's script notes each entry it lights (ZVK_FE_LOG).
    WatchedProgram game(watched_frontend({}, {{"ZVK_NO_SAVE", ""}, {"ZVK_FE_LOG", "1"}}));
    std::vector<Step> steps = kToTheTitle;
    steps.insert(steps.end(), {{"", "Return"},
                               {"entered Menu", "Return"},
                               {"playing movies/cup.tgq: movies/cup.tgq (10.0 s, any key skips)", "space"},
                               {"exhibition entry 0 lit", "Down"},
                               {"exhibition entry 1 lit", "Return"}});
    const auto driven = game.drive(steps);
    ASSERT_TRUE(driven) << driven.error();
    for (const char* line : {"match: france against england at england", "entered Match"}) {
        const auto seen = game.await(line);
        ASSERT_TRUE(seen) << seen.error();
    }
    const auto o = game.close();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("movies/cup.tgq skipped\n"), std::string::npos) << o.err;
}

// A whole exhibition, its match sped up: once the match is over, the menu
// comes back over the lit stadium, not over the match's restart fade, which
// its closing cutscenes leave dark (so they stay on here).
TEST_F(Frontend, WindowMenuAfterAMatchIsLitAsBefore) {
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    const fs::path out = path("menu.png");
    WatchedProgram game(watched_frontend({"--out", out.string()}, {{"ZVK_NO_SAVE", "1"},
                                                                   {"ZVK_FE_LOG", "1"},
                                                                   {"ZVK_MATCH_SPEED", "400"}}));
    std::vector<Step> steps = kToTheTitle;
    steps.insert(steps.end(), {{"", "Return"},
                               {"entered Menu", "F12"},
                               {fmt::format("saved {}", out.string()), "Return"},
                               {"playing movies/cup.tgq: ", "space"},
                               {"exhibition entry 0 lit", "Down"},
                               {"exhibition entry 1 lit", "Return"}});
    const auto driven = game.drive(steps);
    ASSERT_TRUE(driven) << driven.error();
    const auto back = game.drive({{"entered Match", ""}, {"entered Menu", "F12"}});
    ASSERT_TRUE(back) << back.error();
    const fs::path after = path("menu-1.png");
    const auto saved = game.await(fmt::format("saved {}", after.string()));
    ASSERT_TRUE(saved) << saved.error();
    const auto o = game.close();
    EXPECT_EQ(o.status, 0) << o.err;

    const auto before_match = read_png(out);
    ASSERT_TRUE(before_match) << before_match.error();
    const auto after_match = read_png(after);
    ASSERT_TRUE(after_match) << after_match.error();
    const double lit = brightness(*before_match), now = brightness(*after_match);
    EXPECT_GT(lit, 60) << "the menu before the match is dark";
    EXPECT_NEAR(now, lit, lit / 3) << "the menu after the match";
}

}  // namespace
