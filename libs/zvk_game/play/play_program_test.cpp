// The play command run as a player runs it, on the synthetic game data:
// its lines, statuses and pictures, and the match window under a virtual X
// server with xdotool (those tests skip without a display or xdotool).

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"
#include "testing/child_process.hpp"
#include "testing/run_command.hpp"
#include "testing/watched_program.hpp"
#include "zvk_assets/png_decode.hpp"
#include "zvk_core/files.hpp"
#include "zvk_game/hud/values.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_hud/built_in.hpp"
#include "zvk_hud/frame.hpp"
#include "zvk_hud/scene.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_testing::have_program;
using zvk_testing::shell_quoted;
using Words = std::vector<std::string>;

using zvk_testing::text_of;
using zvk_testing::game_data::Outcome;
using zvk_testing::WatchedProgram;

zvk_assets::png::Rgba picture(const fs::path& path) {
    const auto bytes = zvk_core::read_file(path);
    if (!bytes) return {};
    auto rgba = zvk_assets::png::decode_rgba(
        *bytes, std::nullopt, [](std::uint32_t, std::uint32_t) -> std::optional<std::string> { return std::nullopt; });
    EXPECT_TRUE(rgba) << path;
    return rgba ? std::move(*rgba) : zvk_assets::png::Rgba{};
}

// The boxes the built-in match HUD places at that size, by element name.
std::vector<std::pair<std::string, zvk_hud::Rect>> hud_boxes(std::uint32_t w, std::uint32_t h) {
    const zvk_hud::Scene scene = zvk_hud::Scene::from_ron(*zvk_hud::built_in("match")).value();
    const zvk_hud::Values values = zvk_hud::Values::defaults(scene);
    std::vector<std::pair<std::string, zvk_hud::Rect>> out;
    for (const zvk_hud::Placed& p : scene.evaluate({static_cast<float>(w), static_cast<float>(h)}, values, false).placed)
        out.emplace_back(scene.get(p.path)->name, p.rect);
    return out;
}

bool inside(const zvk_hud::Rect& r, std::uint32_t x, std::uint32_t y) {
    return x + 1 > r[0] && x < r[2] && y + 1 > r[1] && y < r[3];
}

class Play : public zvk_testing::game_data::Suite {
protected:
    // The GPU layer's validation on.
    Outcome run(const Words& words) const { return run_game(words, {{"GPU_VALIDATION", "1"}}); }
    // The window, watched as it runs. The original look bakes no light
    // probes, so the match loads quickly (the deadline counts from the
    // start); keys sent while it loads wait in the window's queue. The
    // remastered look bakes a small probe grid.
    WatchedProgram& window(const Words& words, const char* look = "original") {
        Words all = words;
        all.insert(all.end(), {"--look", look});
        return watching.emplace(watched(all, {{"GPU_VALIDATION", "1"}, {"ZVK_PROBE_GRID", "2x2x2"}}));
    }
    static Outcome outcome_of(const WatchedProgram::Exit& exit) { return {exit.status, exit.err}; }
    std::optional<WatchedProgram> watching;
    static bool window_tools() {
        const char* display = std::getenv("DISPLAY");
        return display && *display && have_program("xdotool");
    }
};

// Whether `s` is "Skyhoop World Cup: England {n} - {m} France", with
// " (full time)" after it or not. (std::regex is miscompiled by g++ 12 with
// the sanitizers on, so the lines are matched by hand.)
bool is_result_line(std::string_view s) {
    auto take = [&](std::string_view word) {
        if (!s.starts_with(word)) return false;
        s.remove_prefix(word.size());
        return true;
    };
    auto digits = [&] {
        std::size_t n = 0;
        while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
        s.remove_prefix(n);
        return n > 0;
    };
    if (!(take("Skyhoop World Cup: England ") && digits() && take(" - ") && digits() && take(" France"))) return false;
    return s.empty() || s == " (full time)";
}

// The last of the lines of `err`, which must end in a line feed and hold
// another line before it; none otherwise.
std::optional<std::string_view> last_line(std::string_view err) {
    if (!err.ends_with('\n')) return std::nullopt;
    err.remove_suffix(1);
    const auto start = err.rfind('\n');
    if (start == std::string_view::npos) return std::nullopt;
    return err.substr(start + 1);
}

bool ends_with_title_line(std::string_view err) {
    const auto last = last_line(err);
    return last && is_result_line(*last);
}

// The one picture at the full 1280 x 720: what the demo writes.
TEST_F(Play, HeadlessPictureOfTheMatchInItsStadium) {
    const std::string out = path("p.png").string();
    const Outcome first = run({"play", "--time", "2.5", "--out", out});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(first.err.starts_with("England against France at england\n")) << first.err;
    EXPECT_EQ(first.err.find("validation"), std::string::npos) << first.err;
    EXPECT_EQ(first.err.find("window:"), std::string::npos) << "no window run";
    const auto last = last_line(first.err);
    ASSERT_TRUE(last) << first.err;
    const auto wrote = last->find("; wrote ");
    ASSERT_NE(wrote, std::string_view::npos) << first.err;
    EXPECT_TRUE(is_result_line(last->substr(0, wrote))) << *last;
    EXPECT_EQ(last->substr(wrote + 8), out);
    if (have_program("pngcheck")) {
        EXPECT_EQ(zvk_testing::run_command("pngcheck -q " + shell_quoted(out)).status, 0);
    }

    const zvk_assets::png::Rgba p = picture(out);
    ASSERT_EQ(p.width, 1280u);
    ASSERT_EQ(p.height, 720u);
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return &p.pixels[(std::size_t{y} * p.width + x) * 4]; };
    std::size_t other = 0;
    for (std::uint32_t y = 0; y < p.height; y += 3)
        for (std::uint32_t x = 0; x < p.width; x += 3) other += !std::equal(at(x, y), at(x, y) + 3, at(0, 0));
    EXPECT_GT(other, 1000u) << "not one colour";
    int scores = 0;
    for (const auto& [name, r] : hud_boxes(p.width, p.height)) {
        if (name != "Score") continue;
        ++scores;
        std::size_t lit = 0;
        for (auto y = static_cast<std::uint32_t>(r[1]); y < static_cast<std::uint32_t>(r[3]) && y < p.height; ++y)
            for (auto x = static_cast<std::uint32_t>(r[0]); x < static_cast<std::uint32_t>(r[2]) && x < p.width; ++x)
                lit += at(x, y)[0] + at(x, y)[1] + at(x, y)[2] > 0;
        EXPECT_GT(lit, 50u) << "score " << scores;
    }
    EXPECT_EQ(scores, 2);

    // Every run starts from seed 1: the same line and the same bytes.
    const std::string first_png = text_of(out);
    const Outcome second = run({"play", "--time", "2.5", "--out", out});
    ASSERT_EQ(second.status, 0) << second.err;
    // (The probe line before it tells the bake's own time, which varies.)
    EXPECT_EQ(last_line(second.err), last_line(first.err));
    EXPECT_TRUE(text_of(out) == first_png) << "the second picture differs";
}

TEST_F(Play, TeamWordsStadiumAndFailures) {
    const std::string usage_line = std::string(zvk_game::usage_text) + "\n";
    for (const Words& words : {Words{"play", "England"}, Words{"play", "England", "France", "Spain"},
                               Words{"play", "--size", "0x600"}, Words{"play", "--size", "800x0", "--out", "x.png"},
                               Words{"play", "--time", "inf", "--out", "x.png"}}) {
        const Outcome o = run(words);
        EXPECT_EQ(o.status, 2) << words.back();
        EXPECT_TRUE(o.err.ends_with(usage_line)) << o.err;
    }
    Outcome o = run({"play", "Nope", "France"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.starts_with("window: ")) << o.err;
    EXPECT_TRUE(o.err.ends_with("\nzvk-game: no team folder teams/Nope\n")) << o.err;
    o = run({"play", "England", "nope", "--out", path("n.png").string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "zvk-game: no team folder teams/nope\n");
    EXPECT_FALSE(fs::exists(path("n.png")));

    // Any letter case finds the folders; the lines keep the data's case.
    const std::string small = path("small.png").string();
    o = run({"play", "ENGLAND", "france", "--out", small, "--size", "96x64", "--time", "0.5"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.err.starts_with("England against France at england\n")) << o.err;
    EXPECT_NE(o.err.find("\nSkyhoop World Cup: England 0 - 0 France; wrote " + small + "\n"), std::string::npos)
        << o.err;
    EXPECT_EQ(picture(small).width, 96u);

    // A picture that cannot be written ends the run.
    fs::create_directory(path("folder.png"));
    o = run({"play", "--out", path("folder.png").string(), "--size", "32x32", "--time", "0.1"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("\nzvk-game: " + path("folder.png").string() + ": "), std::string::npos) << o.err;
}

// A Wayland library told of no runtime folder would print its own
// "error:" lines; neither a headless run nor a run without a display may
// start it.
TEST_F(Play, NoWindowSystemIsStartedWithoutAWindowAndNoDisplayIsSaid) {
    const Outcome headless = run_game({"play", "--out", path("q.png").string(), "--size", "32x32", "--time", "0.1"},
                                      {{"XDG_RUNTIME_DIR", "nowhere"}});
    ASSERT_EQ(headless.status, 0) << headless.err;
    EXPECT_EQ(headless.err.find("error:"), std::string::npos) << headless.err;

    const Outcome none = run_game({"play"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", "nowhere"}});
    EXPECT_EQ(none.status, 1) << none.err;
    EXPECT_TRUE(none.err.ends_with("\nzvk-game: no display: set DISPLAY, or use --out\n")) << none.err;
    EXPECT_EQ(none.err.find("error:"), std::string::npos) << none.err;
    EXPECT_EQ(none.err.find("sound"), std::string::npos) << "the sound device comes after the display: " << none.err;
}

TEST_F(Play, HeadlessPicturesMoveWithTheMatch) {
    constexpr std::uint32_t w = 240, h = 136;
    const auto at_time = [&](const std::string& time) {
        const std::string out = path("t" + time + ".png").string();
        const Outcome o = run({"play", "--time", time, "--out", out, "--size", fmt::format("{}x{}", w, h)});
        EXPECT_EQ(o.status, 0) << o.err;
        return picture(out);
    };
    const auto three = at_time("3"), six = at_time("6");
    ASSERT_EQ(three.pixels.size(), std::size_t{w} * h * 4);
    ASSERT_EQ(six.pixels.size(), three.pixels.size());
    const auto boxes = hud_boxes(w, h);
    std::size_t differ = 0, outside = 0;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            if (std::any_of(boxes.begin(), boxes.end(), [&](const auto& b) { return inside(b.second, x, y); }))
                continue;
            ++outside;
            const std::size_t i = (std::size_t{y} * w + x) * 4;
            differ += !std::equal(&three.pixels[i], &three.pixels[i] + 3, &six.pixels[i]);
        }
    EXPECT_GT(outside, std::size_t{w} * h / 3);
    EXPECT_GT(differ, outside / 100) << "a frozen world would not differ";
}

// ---- The window ----

// A loaded machine can take longer to load the match than the deadline
// gives (it counts from the start), so the deadline is tried on its own.
TEST_F(Play, WindowRunsToItsDeadline) {
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    const Outcome o = outcome_of(window({"play", "--time", "3", "--size", "320x240"}).finish());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.err.starts_with("window: 320x240 Windowed, vsync on, Original look")) << o.err;
    EXPECT_NE(o.err.find("\nadapter: "), std::string::npos) << o.err;
    EXPECT_TRUE(ends_with_title_line(o.err)) << o.err;
    EXPECT_EQ(o.err.find("validation"), std::string::npos) << o.err;
}

// The default look: the first frame, which the screenshot comes from,
// before the deadline, and the deadline ends the run. (The screenshot is
// waited for while the program runs, at most until the deadline, which
// leaves room for baking the probes on a software GPU of two busy cores.)
TEST_F(Play, WindowInTheRemasteredLookReachesItsFirstFrameByItsDeadline) {
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    WatchedProgram& game = window({"play", "--time", "25", "--size", "320x240"}, "remastered");
    const auto pressed = game.press("F12");
    ASSERT_TRUE(pressed) << pressed.error();
    static_cast<void>(game.await("saved "));  // or the deadline's end, which the checks below tell
    const Outcome o = outcome_of(game.finish());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.err.starts_with("window: 320x240 Windowed, vsync on, Remastered look")) << o.err;
    EXPECT_NE(o.err.find("\nlight probes: 8 over "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("\nsaved match.png\n"), std::string::npos) << "no frame before the deadline: " << o.err;
    EXPECT_TRUE(ends_with_title_line(o.err)) << o.err;
    EXPECT_EQ(o.err.find("validation"), std::string::npos) << o.err;
    const zvk_assets::png::Rgba p = picture(path("match.png"));
    ASSERT_EQ(p.width, 320u);
    std::size_t other = 0;
    for (std::size_t i = 0; i < p.pixels.size(); i += 4)
        other += !std::equal(&p.pixels[i], &p.pixels[i] + 3, &p.pixels[0]);
    EXPECT_GT(other, p.pixels.size() / 4 / 10) << "not one colour";
}

// F12 `n` times, each once the last one's fate was told ("saved " or
// "screenshot: "), then Escape; what the run gave.
Outcome screenshots(WatchedProgram& game, int n) {
    for (int k = 0; k < n; ++k) {
        const auto pressed = game.press("F12");
        EXPECT_TRUE(pressed) << pressed.error();
        const auto told = game.await_any({"saved ", "screenshot: "});
        EXPECT_TRUE(told) << told.error();
    }
    const auto escape = game.press("Escape");
    EXPECT_TRUE(escape) << escape.error();
    const auto exit = game.finish();
    return {exit.status, exit.err};
}

TEST_F(Play, WindowSavesAScreenshotOnF12) {
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    const Outcome o = screenshots(window({"play", "--size", "320x240"}), 1);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("\nsaved match.png\n"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("validation"), std::string::npos) << o.err;
    if (have_program("pngcheck")) {
        EXPECT_EQ(zvk_testing::run_command("pngcheck -q " + shell_quoted(path("match.png").string())).status, 0);
    }
    EXPECT_EQ(picture(path("match.png")).width, 320u);
}

TEST_F(Play, WindowScreenshotThatCannotBeWrittenPlaysOn) {
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    // A folder: no file can be written there, even as root.
    fs::create_directory(path("match.png"));
    const Outcome o = screenshots(window({"play", "--size", "320x240"}), 2);
    EXPECT_EQ(o.status, 0) << o.err;
    const auto first = o.err.find("\nscreenshot: match.png: ");
    EXPECT_NE(first, std::string::npos) << o.err;
    EXPECT_NE(o.err.find("\nscreenshot: match.png: ", first + 1), std::string::npos) << "it played on: " << o.err;
    EXPECT_EQ(o.err.find("saved"), std::string::npos) << o.err;
}

TEST_F(Play, WindowEndsEarlyOnEscape) {
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    WatchedProgram& game = window({"play", "--time", "100", "--size", "320x240"});
    const auto pressed = game.press("Escape");
    ASSERT_TRUE(pressed) << pressed.error();
    const Outcome o = outcome_of(game.finish());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("\nadapter: "), std::string::npos) << o.err;
    EXPECT_FALSE(ends_with_title_line(o.err)) << "no deadline was reached: " << o.err;
}

// An online match in the window against a headless joiner: the window
// connects, plays, and Escape says goodbye, which the joiner reports as
// the other player leaving.
TEST_F(Play, OnlineWindowPlaysAndEscapeSaysGoodbye) {
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    const Env env = {{"ZVK_STUN_SERVERS", ""}, {"ZVK_PROBE_GRID", "2x2x2"}};
    // The host keeps its own standard output, the status lines; it blocks
    // in its window until one joins.
    WatchedProgram host(watched_line(
        game_line({"online", "host", "--port", "0", "--no-upnp", "--size", "320x240", "--look", "original"}, env) + " >" +
        shell_quoted(path("host.out").string())));
    const auto hosting = host.await("online: hosting ");
    ASSERT_TRUE(hosting) << hosting.error();
    const std::string port = hosting->substr(hosting->rfind(' ') + 1);
    auto joiner = zvk_testing::ChildProcess::start(
        watched_line(game_line({"online", "join", "127.0.0.1:" + port, "--time", "60", "--out", path("join.txt").string()},
                               env) +
                     " 2>" + shell_quoted(path("join.err").string())),
        path("join.out").string());
    const auto pressed = host.press_after("online: playing ", "Escape");
    ASSERT_TRUE(pressed) << pressed.error();
    const auto o = host.finish();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(joiner.wait(WatchedProgram::kWait), 0) << text_of(path("join.err"));
    const std::string out = text_of(path("host.out"));
    EXPECT_NE(out.find("\n@online joined "), std::string::npos) << out;
    EXPECT_NE(out.find("\n@online start "), std::string::npos) << out;
    EXPECT_NE(text_of(path("join.txt")).find("\nend the other player left (left the game)\n"), std::string::npos)
        << text_of(path("join.txt"));
}

}  // namespace
