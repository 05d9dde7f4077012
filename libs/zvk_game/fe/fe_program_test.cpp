// The `fe` command run as a player runs it on the synthetic game data: its
// lines, its picture, its errors and its texture lists.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"
#include "testing/pack_writer.hpp"
#include "testing/png_writer.hpp"
#include "testing/run_command.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/fe/command.hpp"

namespace {

namespace fs = std::filesystem;
namespace gd = zvk_testing::game_data;
using zvk_testing::shell_quoted;

// Runs the real program through the suite's helpers. `fe` builds the words of a command and `run`
// starts it, so a test states only the script, the picture's path and what differs.
class FeCommand : public gd::Suite {
protected:
    // The GPU layer's validation on.
    gd::Outcome run(const Words& words, Env env = {}) const {
        // `env` is the call's own copy, so adding to it leaves the caller's list alone. Several
        // tests then check that stderr holds no "validation".
        env.emplace_back("GPU_VALIDATION", "1");
        return run_game(words, env);
    }
    static Words fe(const std::string& script, const fs::path& out, Words more = {}) {
        Words words = {"fe", script, "--out", out.string()};
        words.insert(words.end(), more.begin(), more.end());
        return words;
    }
};

// The newlines put around both strings make this match whole lines, the first one included: "b" is
// not found in "ab\n". A last line without its newline does not count.
bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST_F(FeCommand, TitleLayerIsDrawnIntoAnOpaquePictureOfTheSize) {
    const fs::path out = path("t.png");
    // The result hides the method of the same name, hence `this->run`.
    const gd::Outcome run = this->run(fe("title.vso", out, {"--size", "640x480"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("validation"), std::string::npos) << run.err;
    // The search starts at " text runs" so that the numbers of sprites and text runs are left open
    // here; the crest test pins them.
    const auto counts = run.err.find(" text runs, 0 models, 0 puppets, 0 particles\n");
    EXPECT_NE(counts, std::string::npos) << run.err;
    const auto wrote = run.err.find("wrote " + out.string() + " (");
    ASSERT_NE(wrote, std::string::npos) << run.err;
    // The "wrote" line must be the last thing printed.
    EXPECT_TRUE(run.err.ends_with(" quads)\n")) << run.err;

    const auto picture = read_png(out);
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(picture->width, 640u);
    EXPECT_EQ(picture->height, 480u);
    // Every fourth byte from index 3 is an alpha value. ASSERT stops at the first bad one, where
    // EXPECT could print a line for each pixel.
    for (std::size_t i = 3; i < picture->pixels.size(); i += 4) ASSERT_EQ(picture->pixels[i], 255) << i;
    // An outside decoder checks the file as well, where it is installed; without it the test still
    // passes on the checks above.
    if (zvk_testing::have_program("pngcheck")) {
        const auto check = zvk_testing::run_command("pngcheck -v " + shell_quoted(out.string()));
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_NE(check.output.find("640 x 480 image, 32-bit RGB+alpha, non-interlaced"), std::string::npos)
            << check.output;
    }
}

TEST(FeScriptName, LowerCaseWithForwardSlashes) {
    EXPECT_EQ(zvk_game::fe::script_name("FrontEnd\\Title.VSO"), "frontend/title.vso");
    // The literal holds two backslashes in a row, and each becomes its own slash: doubled
    // separators are not folded into one.
    EXPECT_EQ(zvk_game::fe::script_name("A\\\\b/C.Vso"), "a//b/c.vso");
}

using Rgba = std::array<int, 4>;

Rgba pixel(const zvk_assets::png::Rgba& picture, std::uint32_t x, std::uint32_t y) {
    // Rows follow each other with four bytes a pixel: in a picture 640 wide, (320, 172) starts at
    // (172 * 640 + 320) * 4 = 441600. The caller keeps x and y inside the picture.
    const std::size_t at = (std::size_t{y} * picture.width + x) * 4;
    return {picture.pixels[at], picture.pixels[at + 1], picture.pixels[at + 2], picture.pixels[at + 3]};
}

// Alpha is left out, since the bars beside a fitted screen are opaque too.
bool black(const Rgba& p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

TEST_F(FeCommand, TheCrestStandsWhereItsScreenPositionMaps) {
    const fs::path out = path("t.png");
    // ZVK_FE_LIST makes the command print its draw list and objects before it renders.
    const gd::Outcome run = this->run(fe("title.vso", out, {"--size", "640x480"}), {{"ZVK_FE_LIST", "1"}});
    ASSERT_EQ(run.status, 0) << run.err;
    // The draw list has to open stderr, with the backdrop as its first sprite, so nothing may be
    // printed ahead of it in a good run.
    EXPECT_TRUE(run.err.starts_with("sprite 0xca frontend/title/backdrop.fsh at [0.0, 0.0, 0.0, 0.0] size [512.0, 512.0]"))
        << run.err;
    EXPECT_NE(run.err.find("\nsprite 0xcb frontend/title/crest"), std::string::npos) << run.err;
    EXPECT_TRUE(has_line(run.err, "2 sprites, 1 text runs, 0 models, 0 puppets, 0 particles")) << run.err;
    const auto picture = read_png(out);
    ASSERT_TRUE(picture) << picture.error();
    // The crest's 128 x 128 units at (192, 120) are pixels 240..400 x 112.5..232.5
    // of a 640 x 480 picture; its middle is the dark shield.
    const Rgba shield{40, 30, 80, 255};
    // The screen's 512 units span 640 pixels across and 480 down, a scale of 1.25 and 0.9375: 192
    // * 1.25 = 240 and 120 * 0.9375 = 112.5. The middle is then (320, 172.5).
    EXPECT_EQ(pixel(*picture, 320, 172), shield);
    // One point beyond each side, 4 or 4.5 pixels out, so a crest drawn too large or shifted by
    // more than that would show its shield colour only if it reached there; the middle alone would
    // not pin its place.
    for (const auto& [x, y] : {std::pair{236u, 172u}, std::pair{404u, 172u}, std::pair{320u, 108u}, std::pair{320u, 237u}})
        EXPECT_NE(pixel(*picture, x, y), shield) << x << "," << y;
}

// The tallest unbroken column of text-white pixels: a glyph's stroke.
std::uint32_t tallest_white_stroke(const zvk_assets::png::Rgba& picture) {
    std::uint32_t best = 0;
    for (std::uint32_t x = 0; x < picture.width; ++x) {
        // The count starts afresh in each column, so white at the foot of one is not joined to
        // white at the top of the next.
        std::uint32_t run = 0;
        for (std::uint32_t y = 0; y < picture.height; ++y) {
            const Rgba p = pixel(picture, x, y);
            // A pixel counts when all three channels reach 245, which leaves out the softened
            // edges of a glyph; one darker pixel ends the stroke.
            run = p[0] >= 245 && p[1] >= 245 && p[2] >= 245 ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

TEST_F(FeCommand, EveryScreenShowsItsTextLargeEnoughToRead) {
    // Each script is paired with the number of text runs it must draw.
    const std::pair<const char*, int> screens[] = {
        {"title.vso", 1}, {"menu.vso", 3}, {"exhibition.vso", 1}, {"training.vso", 1}, {"saving.vso", 1}};
    for (const auto& [script, runs] : screens) {
        const fs::path out = path("text.png");
        const gd::Outcome run = this->run(fe(script, out, {"--size", "640x480"}));
        ASSERT_EQ(run.status, 0) << script << "\n" << run.err;
        // The text before the number is part of the search, so a wanted 1 is not met by 11.
        EXPECT_NE(run.err.find(" sprites, " + std::to_string(runs) + " text runs,"), std::string::npos)
            << script << "\n" << run.err;
        const auto picture = read_png(out);
        ASSERT_TRUE(picture) << picture.error();
        // A capital's stem is a line's height; a readable one at 640 x 480
        // stands at least ten pixels.
        EXPECT_GE(tallest_white_stroke(*picture), 10u) << script;
    }
}

TEST_F(FeCommand, TheScreenIsFittedAtFourThreeUnlessStretched) {
    struct Case {
        std::string size;
        std::optional<std::string> stretch;
        std::uint32_t x, y;  // the first pixel of the screen, along the row or column through the middle
        bool across;
    };
    // At 4:3 a height of 900 takes a width of 1200, which leaves (1600 - 1200) / 2 = 200 pixels on
    // each side. In the 800 x 800 picture the screen is 600 tall, with 100 above it. The value "1
    // " with its space does not stretch.
    const Case cases[] = {
        {"1600x900", std::nullopt, 200, 450, true},
        {"1600x900", "1", 0, 450, true},
        {"1600x900", "1 ", 200, 450, true},
        {"800x800", std::nullopt, 400, 100, false},
    };
    for (const Case& c : cases) {
        Env env;
        // Without a value the variable is not passed at all, which is a different case from
        // passing an empty one.
        if (c.stretch) env.emplace_back("ZVK_STRETCH_SCREEN", *c.stretch);
        const fs::path out = path("fit.png");
        const gd::Outcome run = this->run(fe("title.vso", out, {"--size", c.size}), env);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto picture = read_png(out);
        ASSERT_TRUE(picture) << picture.error();
        const std::string at = c.size + " " + c.stretch.value_or("unset");
        EXPECT_FALSE(black(pixel(*picture, c.x, c.y))) << at;
        // A stretched screen starts at column 0 and has no pixel before it; x is unsigned, so x -
        // 1 would wrap.
        if (c.across && c.x > 0) {
            EXPECT_TRUE(black(pixel(*picture, c.x - 1, c.y))) << at;
        }
        if (!c.across) {
            EXPECT_TRUE(black(pixel(*picture, c.x, c.y - 1))) << at;
        }
    }
}

TEST_F(FeCommand, ThePacksReplacementPicturesShowInPlaceOfTheDiscs) {
    const fs::path plain = path("plain.png"), packed = path("packed.png");
    // The same picture without packs is what the packed one is compared with.
    ASSERT_EQ(this->run(fe("title.vso", plain, {"--size", "640x480"})).status, 0);
    // The suite's runs leave the packs off; this one turns on the fixture's.
    const gd::Outcome run = run_game(fe("title.vso", packed, {"--size", "640x480"}), {{"GPU_VALIDATION", "1"}},
                                     "fe-packs.ron");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string list = (data_dir->path() / "packs" / "test.frontend" / "textures" / "textures.txt").string();
    EXPECT_TRUE(has_line(run.err, "4 textures remastered (" + list + ")")) << run.err;
    EXPECT_EQ(run.err.find("validation"), std::string::npos) << run.err;

    const auto a = read_png(plain), b = read_png(packed);
    ASSERT_TRUE(a && b);
    // The crest's box: the remastered crest is drawn there, not the disc's.
    std::size_t changed = 0;
    // The bounds stay just inside the crest's box of 240..400 x 112.5..232.5, so blended edge
    // pixels are not compared.
    for (std::uint32_t y = 113; y < 232; ++y)
        for (std::uint32_t x = 241; x < 400; ++x) {
            const Rgba p = pixel(*a, x, y), q = pixel(*b, x, y);
            // Differences up to 24 are put down to noise. The break makes a pixel count once, even
            // when several channels differ.
            for (int k = 0; k < 3; ++k)
                if (std::abs(p[k] - q[k]) > 24) {
                    ++changed;
                    break;
                }
        }
    // The box holds 159 * 119 = 18921 pixels, so only a small part of them has to change.
    EXPECT_GT(changed, 500u);
}

// A pack "test.over" on top of the fixture's front-end pack, redrawing the
// French crest in plain green.
TEST_F(FeCommand, TwoPacksListsAreLaidBottomFirstAndTheTopPackWins) {
    // The test makes its own packs folder and links the fixture's pack into it, so both packs are
    // found in one place and the shared data is not written to.
    const fs::path packs = path("packs");
    fs::create_directories(packs / "test.over" / "textures");
    fs::create_directory_symlink(data_dir->path() / "packs" / "test.frontend", packs / "test.frontend");
    std::ofstream(packs / "test.over" / "pack.ron") << zvk_testing::pack_ron({.id = "test.over", .name = "Over"});
    // A list line names the pack's picture first and the disc texture it replaces second.
    std::ofstream(packs / "test.over" / "textures" / "textures.txt") << "crest_fr.png = frontend/title/crest_fr.fsh\n";
    zvk_testing::PngPicture green;
    green.width = 8;
    green.height = 8;
    // 8 * 8 = 64 pixels of four samples each, all the same green, so scaling cannot change the
    // colour.
    for (int i = 0; i < 64; ++i) green.samples.insert(green.samples.end(), {0, 200, 0, 255});
    const auto png = zvk_testing::write_png(green);
    std::ofstream(packs / "test.over" / "textures" / "crest_fr.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const fs::path profile = path("profile.ron");
    // debug_str quotes and escapes the path for the profile's text. The entry listed first,
    // test.over, is the top pack, while the program's line names the lists from the bottom up.
    std::ofstream(profile) << "Profile(packs_dir: Some(" << zvk_core::debug_str(packs.string())
                           << "), packs: [Entry(id: \"test.over\", enabled: true), Entry(id: \"test.frontend\", enabled: true)])\n";

    const fs::path out = path("t.png");
    std::string line = zvk_testing::program_line(ZVK_GAME_PROGRAM, dir.path(), {{"GPU_VALIDATION", "1"}}) +
                       " --data " + shell_quoted(data_dir->path().string()) + " --profile " +
                       shell_quoted(profile.string());
    for (const std::string& w : fe("title.vso", out, {"--size", "640x480"})) line += " " + shell_quoted(w);
    const gd::Outcome run = outcome(zvk_testing::run_command("{ " + line + keep_err() + "; }"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bottom = (packs / "test.frontend" / "textures" / "textures.txt").string();
    const std::string top = (packs / "test.over" / "textures" / "textures.txt").string();
    // The count is still 4, as with the fixture's pack alone: the French crest is in both lists
    // and counts once.
    EXPECT_TRUE(has_line(run.err, "4 textures remastered (" + bottom + ", " + top + ")")) << run.err;
    const auto picture = read_png(out);
    ASSERT_TRUE(picture) << picture.error();
    // This is the middle of the crest, where the disc's picture has its dark shield; green here
    // means the top pack's picture was drawn.
    const Rgba middle = pixel(*picture, 320, 172);
    EXPECT_LE(middle[0], 2);
    EXPECT_NEAR(middle[1], 200, 2);
    EXPECT_LE(middle[2], 2);
}

TEST_F(FeCommand, ScriptNamesMatchInAnyCaseWithEitherSlash) {
    // The names cover a full path in mixed case with backslashes, part of a path, a bare file
    // name, and one that starts inside the file name, since only the end has to match.
    for (const std::string script : {"FrontEnd\\Scripts\\Title.VSO", "scripts/title.vso", "TITLE.vso", "itle.vso"}) {
        const gd::Outcome run = this->run(fe(script, path("t.png"), {"--size", "64x48"}));
        EXPECT_EQ(run.status, 0) << script << "\n" << run.err;
    }
}

TEST_F(FeCommand, ErrorsEndTheRunWithTheirLine) {
    struct Case {
        Words words;
        std::string line;
    };
    const std::string missing = path("no/such/folder/t.png").string();
    // The second and third lines are the same because the name is lower-cased before the search,
    // and the message shows it in that form. The last case has a good script and fails only for
    // the folder of its picture.
    const Case cases[] = {
        {{"fe", "title.vso"}, "zvk-game: fe needs --out FILE.png"},
        {fe("nosuch.vso", path("t.png")), "zvk-game: no layer script nosuch.vso"},
        {fe("NoSuch.VSO", path("t.png")), "zvk-game: no layer script nosuch.vso"},
        {fe("title.vso", missing, {"--size", "64x48"}), "zvk-game: " + missing + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        const gd::Outcome run = this->run(c.words);
        EXPECT_EQ(run.status, 1) << c.line << "\n" << run.err;
        EXPECT_TRUE(has_line(run.err, c.line)) << run.err;
    }
    // The cases with an unknown script named this path, and must end without leaving a file there.
    EXPECT_FALSE(fs::exists(path("t.png")));
}

TEST_F(FeCommand, APictureSideBeyondTheDevicesLargestTextureIsTold) {
    const gd::Outcome run = this->run(fe("title.vso", path("t.png"), {"--size", "100000x480"}));
    EXPECT_EQ(run.status, 1) << run.err;
    // The largest side depends on the graphics device, so the message is matched up to the number,
    // which is then read from the output.
    const std::string start = "zvk-game: picture size 100000x480: each side must be 1 to ";
    const auto at = run.err.find(start);
    ASSERT_NE(at, std::string::npos) << run.err;
    // From the end of `start` to the line's newline. If no number stands there, stoul throws and
    // the test fails.
    const std::string most = run.err.substr(at + start.size(), run.err.find('\n', at) - at - start.size());
    EXPECT_GT(std::stoul(most), 1000u) << most;
    EXPECT_EQ(run.err.find("validation"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(path("t.png")));
}

TEST_F(FeCommand, TextureListsOnTheCommandLine) {
    const fs::path missing = path("nosuch.txt");
    fs::create_directories(path("folder"));
    // A folder in place of a list is treated like a missing one: a line is printed, and the run
    // still succeeds with the disc's textures.
    for (const fs::path& list : {missing, path("folder")}) {
        const gd::Outcome run = this->run(fe("title.vso", path("a.png"), {"--size", "64x48", "--textures", list.string()}));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(has_line(run.err, list.string() + ": no such list; the disc's textures are drawn")) << run.err;
    }
    {
        const gd::Outcome run =
            this->run(fe("title.vso", path("b.png"), {"--size", "64x48", "--disc-textures", "--textures", missing.string()}));
        EXPECT_EQ(run.status, 0) << run.err;
        // With --disc-textures the named list is not even looked for, so its absence goes
        // unmentioned.
        EXPECT_EQ(run.err.find("no such list"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("textures remastered"), std::string::npos) << run.err;
    }
}

}  // namespace
