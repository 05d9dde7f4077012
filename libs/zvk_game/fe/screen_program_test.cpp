// The `screen` command run as a player runs it on the synthetic game data:
// the walk through the flow, the pads, the layouts in the picture, the
// speech recording and the save card.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"
#include "testing/run_command.hpp"
#include "zvk_core/files.hpp"
#include "zvk_game/record/save_card.hpp"

namespace {

namespace fs = std::filesystem;
namespace gd = zvk_testing::game_data;
using zvk_testing::shell_quoted;

class ScreenCommand : public gd::Suite {
protected:
    gd::Outcome screen(const std::string& node, const fs::path& out, Words more = {}, Env env = {},
                       const std::string& profile = {}) const {
        Words words = {"screen", node, "--out", out.string()};
        words.insert(words.end(), more.begin(), more.end());
        return run_game(words, env, profile);
    }
};

bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// The "[frame] at node" lines of a run.
std::vector<std::string> trace(const std::string& err) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < err.size()) {
        const std::size_t end = err.find('\n', at);
        const std::string line = err.substr(at, end - at);
        if (line.starts_with("[") && line.find("] at ") != std::string::npos) out.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

TEST_F(ScreenCommand, BootWalksToTheMenuAndTellsWhereItEnded) {
    const fs::path out = path("s.png");
    const gd::Outcome run = screen("boot", out, {"--time", "3", "--size", "640x480"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The first boot press, at frame 35, leaves the title.
    const auto nodes = trace(run.err);
    ASSERT_EQ(nodes.size(), 2u) << run.err;
    EXPECT_EQ(nodes[0], "[0] at Title");
    EXPECT_TRUE(nodes[1].ends_with("] at Menu")) << nodes[1];
    EXPECT_TRUE(has_line(run.err, "entered Menu")) << run.err;
    EXPECT_TRUE(has_line(run.err,
                         "at Menu (state Some(3)), layers [\"frontend/scripts/bg.vso\", \"frontend/scripts/menu.vso\"]"))
        << run.err;
    EXPECT_TRUE(has_line(run.err, "load sets [\"Common\", \"Stadium_Frontend\", \"SetExtra\"]")) << run.err;
    EXPECT_TRUE(run.err.ends_with(" quads)\n")) << run.err;
    ASSERT_TRUE(read_png(out));
    if (zvk_testing::have_program("pngcheck")) {
        const auto check = zvk_testing::run_command("pngcheck " + shell_quoted(out.string()));
        EXPECT_EQ(check.status, 0) << check.output;
    }
}

TEST_F(ScreenCommand, PadsAndTheBootLimitDecideTheWay) {
    struct Case {
        Env env;
        std::string last;  // the node the run ends at
    };
    const Case cases[] = {
        {{{"ZVK_PADS", "50:Down, 52:Choose"}}, "Training"},
        {{{"ZVK_PADS", "50:down,52:Choose"}}, "Exhibition"},  // the menu's first entry still
        {{{"ZVK_PADS", "50:Down:x,52:Choose"}}, "Exhibition"},
        {{{"ZVK_BOOT_UNTIL", "0"}}, "Title"},
    };
    for (const Case& c : cases) {
        const gd::Outcome run = screen("boot", path("s.png"), {"--time", "3", "--size", "64x48"}, c.env);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto nodes = trace(run.err);
        ASSERT_FALSE(nodes.empty());
        EXPECT_TRUE(nodes.back().ends_with("] at " + c.last)) << c.env[0].second << "\n" << run.err;
    }
}

// The second boot press picks the menu's first entry, the exhibition,
// whose screen names the match in its load sets and data store: the
// match's log (ZVK_SPEC_LOG) tells it at the end, the list tells the final
// drawing.
TEST_F(ScreenCommand, TheLogsTellTheMatchAndTheDrawingAtTheEnd) {
    const Words words = {"--time", "4", "--size", "64x48"};
    const gd::Outcome run = screen("boot", path("s.png"), words, {{"ZVK_SPEC_LOG", "1"}, {"ZVK_FE_LIST", "1"}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("teams: [\"france\", \"england\"], skill: 2,"), std::string::npos) << run.err;
    EXPECT_TRUE(has_line(run.err, "Team1LoadSet 0x14: Some([(\"team\", \"teams\\\\France\")])")) << run.err;
    EXPECT_TRUE(has_line(run.err, "Team2LoadSet 0x15: Some([(\"team\", \"teams\\\\England\")])")) << run.err;
    EXPECT_TRUE(has_line(run.err, "clips not found {}; natives not ported {}")) << run.err;
    EXPECT_NE(run.err.find("\nsprite "), std::string::npos) << run.err;

    const gd::Outcome quiet = screen("boot", path("s.png"), words);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find("LoadSet"), std::string::npos) << quiet.err;
    EXPECT_EQ(quiet.err.find("clips not found"), std::string::npos) << quiet.err;
}

// "boot" in any case starts at the flow's start with its presses; a named
// node gets none.
TEST_F(ScreenCommand, ANamedNodeGetsNoBootPresses) {
    const std::pair<std::string, std::size_t> cases[] = {{"Menu", 1}, {"boot", 2}, {"Boot", 2}};
    for (const auto& [node, lines] : cases) {
        const gd::Outcome run = screen(node, path("s.png"), {"--time", "2", "--size", "64x48"});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto nodes = trace(run.err);
        ASSERT_EQ(nodes.size(), lines) << node << "\n" << run.err;
        EXPECT_TRUE(nodes.back().ends_with("] at Menu")) << node;
    }
}

// A blend that is not a number draws the last list, as no blend does; a
// briefing without a recording changes nothing.
TEST_F(ScreenCommand, ABlendOrBriefingThatDoesNothingLeavesThePictureAlone) {
    const auto bytes = [&](const Env& env) {
        const fs::path out = path("b.png");
        const gd::Outcome run = screen("Title", out, {"--time", "1", "--size", "160x120"}, env);
        EXPECT_EQ(run.status, 0) << run.err;
        return zvk_core::read_file(out).value_or(std::vector<std::uint8_t>{});
    };
    const auto plain = bytes({});
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(bytes({{"ZVK_FE_BLEND", "nan"}}), plain);
    EXPECT_EQ(bytes({{"ZVK_FE_BRIEF", "2,3"}}), plain);
}

TEST_F(ScreenCommand, WithoutAnOutputFileItEndsAtOnce) {
    const gd::Outcome run = run_game({"screen", "boot"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(has_line(run.err, "zvk-game: screen needs --out FILE.png")) << run.err;
}

using Rgba = std::array<int, 4>;

Rgba pixel(const zvk_assets::png::Rgba& picture, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * picture.width + x) * 4;
    return {picture.pixels[at], picture.pixels[at + 1], picture.pixels[at + 2], picture.pixels[at + 3]};
}

bool near(const Rgba& a, const Rgba& b) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > 12) return false;
    return true;
}

// The front-end pack's title layout hides the crest; with the screens
// folder named empty by ZVK_SCREEN_PACK it is back.
TEST_F(ScreenCommand, LayoutsReachThePicture) {
    const fs::path empty = path("empty");
    fs::create_directories(empty);
    struct Case {
        std::string profile;
        Env env;
        bool crest;
    };
    const Case cases[] = {
        {"", {}, true},
        {"fe-packs.ron", {}, false},
        {"fe-packs.ron", {{"ZVK_SCREEN_PACK", empty.string()}}, true},
    };
    // The middle of the crest's shield (see the `fe` command's tests).
    const Rgba shield{40, 30, 80, 255};
    for (const Case& c : cases) {
        const fs::path out = path("l.png");
        const gd::Outcome run = screen("Title", out, {"--time", "1", "--size", "640x480"}, c.env, c.profile);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto picture = read_png(out);
        ASSERT_TRUE(picture);
        EXPECT_EQ(near(pixel(*picture, 320, 172), shield), c.crest) << c.profile << " " << c.env.size();
    }
}

using Box = std::array<std::uint32_t, 4>;  // x0, y0, x1, y1

// How many pixels of `box` differ between two pictures of one size.
std::size_t differing(const zvk_assets::png::Rgba& a, const zvk_assets::png::Rgba& b, const Box& box) {
    std::size_t n = 0;
    for (std::uint32_t y = box[1]; y < box[3]; ++y)
        for (std::uint32_t x = box[0]; x < box[2]; ++x) n += pixel(a, x, y) != pixel(b, x, y) ? 1 : 0;
    return n;
}

std::size_t black_pixels(const zvk_assets::png::Rgba& a, const Box& box) {
    std::size_t n = 0;
    for (std::uint32_t y = box[1]; y < box[3]; ++y)
        for (std::uint32_t x = box[0]; x < box[2]; ++x) {
            const Rgba p = pixel(a, x, y);
            n += p[0] == 0 && p[1] == 0 && p[2] == 0 ? 1 : 0;
        }
    return n;
}

// The backdrop stadium behind the menu, which enters the front end and so
// turns the switches on; the title, under the same camera with the same
// stadium loaded, leaves them off. The old stadium unless a pack has a
// scenery for it (or ZVK_FE_STADIUM names one, or "disc" for the old),
// the scenery's configuration deciding the hoops and the flags.
TEST_F(ScreenCommand, TheMenuShowsTheBackdropStadiumItsHoopsAndFlags) {
    const fs::path pack_scenery = data_dir->path() / "packs/test.frontend/stadiums/sum_fe";
    const auto scenery = [&](const std::string& name, const std::string& config) {
        const fs::path folder = path(name);
        fs::copy(pack_scenery, folder, fs::copy_options::recursive);
        std::ofstream(folder / "stadium.ron") << config;
        return folder.string();
    };
    // The pack's own sky and far with one switch off, so that only that
    // switch tells the pictures apart.
    const std::string no_hoops = scenery("no-hoops", "Stadium(hoops: false, flags: true, sky_scale: 1.5, far: 6000.0)");
    const std::string no_flags = scenery("no-flags", "Stadium(hoops: true, flags: false, sky_scale: 1.5, far: 6000.0)");
    struct Case {
        std::string name, node, profile;
        Env env;
        bool pack_scenery, flags;
    };
    const Case cases[] = {
        {"off", "Title", "", {}, false, false},
        {"old", "Menu", "", {}, false, true},
        {"pack", "Menu", "fe-packs.ron", {}, true, true},
        {"disc", "Menu", "fe-packs.ron", {{"ZVK_FE_STADIUM", "disc"}}, false, true},
        {"no hoops", "Menu", "fe-packs.ron", {{"ZVK_FE_STADIUM", no_hoops}}, true, true},
        {"no flags", "Menu", "fe-packs.ron", {{"ZVK_FE_STADIUM", no_flags}}, true, false},
    };
    std::map<std::string, zvk_assets::png::Rgba> shots;
    for (const Case& c : cases) {
        const fs::path out = path("backdrop.png");
        const gd::Outcome run = screen(c.node, out, {"--time", "1", "--size", "640x360"}, c.env, c.profile);
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.err;
        EXPECT_EQ(run.err.find("stadium.glb: remastered scenery\n") != std::string::npos, c.pack_scenery)
            << c.name << "\n" << run.err;
        EXPECT_EQ(has_line(run.err, "stadium/sum_fe/game/wavyflags.cli: 2 flags drawn"), c.flags) << c.name << "\n" << run.err;
        auto picture = read_png(out);
        ASSERT_TRUE(picture) << picture.error();
        shots.emplace(c.name, std::move(*picture));
    }
    // The bar left of the 4:3 screen shows only the 3-D scene: nothing
    // with the switches off, the old stadium's pitch and sky with them on,
    // the pack's scenery otherwise.
    const Box bar{0, 0, 80, 360};
    const std::size_t all = 80 * 360;
    EXPECT_EQ(black_pixels(shots.at("off"), bar), all);
    EXPECT_EQ(black_pixels(shots.at("old"), bar), 0u);
    EXPECT_EQ(differing(shots.at("disc"), shots.at("old"), bar), 0u);
    EXPECT_GT(differing(shots.at("pack"), shots.at("old"), bar), all / 4);
    // The two upper hoops of the nearer end before the stand, clear of the
    // menu and below the banners on the stand's top.
    const Box hoops{125, 136, 190, 175};
    EXPECT_GT(differing(shots.at("old"), shots.at("no hoops"), hoops), 100u);
    EXPECT_GT(differing(shots.at("pack"), shots.at("no hoops"), hoops), 100u);
    EXPECT_EQ(differing(shots.at("pack"), shots.at("no flags"), hoops), 0u);
}

// The brightest pixel's mean of red, green and blue over a box in screen
// units, on a 640x480 picture (the screen's 512 by 512 units fill it);
// with `against`, only of the pixels that differ from that picture.
double brightest(const zvk_assets::png::Rgba& a, const std::array<int, 4>& box,
                 const zvk_assets::png::Rgba* against = nullptr) {
    const auto px = [](int unit, int side) { return static_cast<std::uint32_t>(unit * side / 512); };
    double most = 0;
    for (std::uint32_t y = px(box[1], 480); y < px(box[3], 480); ++y)
        for (std::uint32_t x = px(box[0], 640); x < px(box[2], 640); ++x) {
            const Rgba p = pixel(a, x, y);
            if (against && p == pixel(*against, x, y)) continue;
            most = std::max(most, (p[0] + p[1] + p[2]) / 3.0);
        }
    return most;
}

// The menus show their chosen entry: its button, and on the main menu its
// label, at full colour, the other entries dimmed; a down press moves the
// light to the second entry. Each entry is compared with itself in the
// other picture, so that its own picture and what lies behind it cancel:
// the buttons' boxes lie inside their panels, and a label's thin letters
// over the stand count by the pixels that change between the pictures.
TEST_F(ScreenCommand, TheMenusLightTheirChosenEntry) {
    using Boxes = std::vector<std::array<int, 4>>;  // an entry's button, then its label
    struct Menu {
        std::string node;
        std::vector<Boxes> entries;
    };
    const auto main_entry = [](int k) {
        return Boxes{{178, 182 + 80 * k, 334, 242 + 80 * k}, {348, 200 + 80 * k, 480, 224 + 80 * k}};
    };
    const Menu menus[] = {
        {"Menu", {main_entry(0), main_entry(1), main_entry(2)}},
        {"Exhibition", {{{136, 180, 376, 290}}, {{136, 310, 376, 420}}}},
    };
    for (const Menu& m : menus) {
        // The brightness of every box before the press (chosen 0) and after it (chosen 1).
        std::array<zvk_assets::png::Rgba, 2> pictures;
        for (std::size_t chosen = 0; chosen < 2; ++chosen) {
            const fs::path out = path("lit.png");
            const Env env = chosen == 0 ? Env{} : Env{{"ZVK_PADS", "20:Down"}};
            const gd::Outcome run = screen(m.node, out, {"--time", "2", "--size", "640x480"}, env);
            ASSERT_EQ(run.status, 0) << m.node << "\n" << run.err;
            auto picture = read_png(out);
            ASSERT_TRUE(picture) << picture.error();
            pictures[chosen] = std::move(*picture);
        }
        std::array<std::vector<std::vector<double>>, 2> seen;
        for (std::size_t chosen = 0; chosen < 2; ++chosen)
            for (std::size_t e = 0; e < m.entries.size(); ++e) {
                seen[chosen].emplace_back();
                for (std::size_t b = 0; b < m.entries[e].size(); ++b) {
                    // The lit or dimmed entries' labels by what changes, the
                    // others' whole, to show that nothing there changes.
                    const bool label = b > 0 && e < 2;
                    seen[chosen].back().push_back(
                        brightest(pictures[chosen], m.entries[e][b], label ? &pictures[1 - chosen] : nullptr));
                }
            }
        for (std::size_t e = 0; e < m.entries.size(); ++e)
            for (std::size_t b = 0; b < m.entries[e].size(); ++b) {
                const double before = seen[0][e][b], after = seen[1][e][b];
                const std::string what =
                    fmt::format("{} entry {} box {}: {:.1f} then {:.1f}", m.node, e, b, before, after);
                if (e >= 2) {
                    EXPECT_NEAR(after, before, 1.0) << what;  // dimmed in both
                    continue;
                }
                // The lit one bright, the dimmed one at about 60 %, still seen.
                const double lit = e == 0 ? before : after, dimmed = e == 0 ? after : before;
                EXPECT_LT(dimmed, 0.8 * lit) << what;
                EXPECT_GT(dimmed, 0.45 * lit) << what;
            }
        // Within one picture the chosen button is the brightest.
        for (std::size_t chosen = 0; chosen < 2; ++chosen)
            for (std::size_t e = 0; e < m.entries.size(); ++e)
                if (e != chosen) {
                    EXPECT_GT(seen[chosen][chosen][0], seen[chosen][e][0]) << m.node << " " << e;
                }
    }
}

// The RIFF header's fields of a 16-bit PCM file.
struct Wav {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0, bits = 0;
    std::uint32_t data = 0;
    bool sound = false;  // some sample is not 0
};

std::optional<Wav> read_wav(const fs::path& file) {
    const auto bytes = zvk_core::read_file(file);
    if (!bytes || bytes->size() < 44) return std::nullopt;
    const auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>((*bytes)[at] | (*bytes)[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) { return std::uint32_t{u16(at)} | std::uint32_t{u16(at + 2)} << 16; };
    Wav w{u32(24), u16(22), u16(34), u32(40), false};
    for (std::size_t i = 44; i < bytes->size(); ++i) w.sound = w.sound || (*bytes)[i] != 0;
    return w;
}

TEST_F(ScreenCommand, TheFrontEndsSpeechIsRecorded) {
    const fs::path wav = path("s.wav");
    const gd::Outcome run = screen("boot", path("s.png"), {"--size", "64x48"}, {{"ZVK_FE_WAV", wav.string()}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has_line(run.err, "wrote " + wav.string() + " (2.0 s)")) << run.err;
    const auto w = read_wav(wav);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->rate, 44160u);
    EXPECT_EQ(w->channels, 2u);
    EXPECT_EQ(w->bits, 16u);
    EXPECT_EQ(w->data, 88320u * 4);
    EXPECT_TRUE(w->sound);  // the title's greeting and the menu's remark

    // A file that cannot be written is told, and the picture is still made.
    const fs::path nowhere = path("no/such/s.wav");
    const gd::Outcome failed = screen("Title", path("t.png"), {"--time", "0.1", "--size", "64x48"},
                                      {{"ZVK_FE_WAV", nowhere.string()}});
    EXPECT_EQ(failed.status, 0) << failed.err;
    EXPECT_TRUE(has_line(failed.err, nowhere.string() + ": No such file or directory")) << failed.err;
    EXPECT_TRUE(fs::exists(path("t.png")));
}

// The exhibition's save through the save folder: the card, and beside it
// the gameplay packs it was played with.
TEST_F(ScreenCommand, TheScriptsSaveGoesToTheSaveFolder) {
    const std::string card(zvk_game::record::save_title);
    const fs::path with_rules = path("rules"), without = path("plain");
    fs::create_directories(with_rules);
    fs::create_directories(without);
    const Words words = {"--time", "10", "--size", "64x48"};
    const gd::Outcome run = screen("boot", path("s.png"), words, {{"ZVK_SAVE_DIR", with_rules.string()}}, "fe-rules.ron");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("] at Saving\n"), std::string::npos) << run.err;
    ASSERT_TRUE(fs::is_regular_file(with_rules / card)) << run.err;
    const fs::path rules = with_rules / (card + ".remaster.ron");
    const auto text = zvk_core::read_file(rules);
    ASSERT_TRUE(text);
    EXPECT_NE(std::string(text->begin(), text->end()).find("(\"test.rules\", \"1.2.0\")"), std::string::npos);
    const auto stamp = fs::last_write_time(rules);

    const gd::Outcome again =
        screen("boot", path("s.png"), words, {{"ZVK_SAVE_DIR", with_rules.string()}}, "fe-rules.ron");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(fs::last_write_time(rules), stamp);

    // No gameplay pack on: the card alone.
    const gd::Outcome plain = screen("boot", path("s.png"), words, {{"ZVK_SAVE_DIR", without.string()}}, "fe-packs.ron");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(fs::is_regular_file(without / card));
    EXPECT_FALSE(fs::exists(without / (card + ".remaster.ron")));
}

}  // namespace
