// The `fe` command run as a player runs it on the synthetic game data: its
// lines, its picture, its errors and its texture lists.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"
#include "testing/run_command.hpp"
#include "zvk_game/fe/command.hpp"

namespace {

namespace fs = std::filesystem;
namespace gd = zvk_testing::game_data;
using zvk_testing::shell_quoted;

class FeCommand : public gd::Suite {
protected:
    // The GPU layer's validation on.
    gd::Outcome run(const Words& words, Env env = {}) const {
        env.emplace_back("GPU_VALIDATION", "1");
        return run_game(words, env);
    }
    Words fe(const std::string& script, const fs::path& out, Words more = {}) const {
        Words words = {"fe", script, "--out", out.string()};
        words.insert(words.end(), more.begin(), more.end());
        return words;
    }
};

bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST_F(FeCommand, TitleLayerIsDrawnIntoAnOpaquePictureOfTheSize) {
    const fs::path out = path("t.png");
    const gd::Outcome run = this->run(fe("title.vso", out, {"--size", "640x480"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("validation"), std::string::npos) << run.err;
    const auto counts = run.err.find(" text runs, 0 models, 0 puppets, 0 particles\n");
    EXPECT_NE(counts, std::string::npos) << run.err;
    const auto wrote = run.err.find("wrote " + out.string() + " (");
    ASSERT_NE(wrote, std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with(" quads)\n")) << run.err;

    const auto picture = read_png(out);
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(picture->width, 640u);
    EXPECT_EQ(picture->height, 480u);
    for (std::size_t i = 3; i < picture->pixels.size(); i += 4) ASSERT_EQ(picture->pixels[i], 255) << i;
    if (zvk_testing::have_program("pngcheck")) {
        const auto check = zvk_testing::run_command("pngcheck -v " + shell_quoted(out.string()));
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_NE(check.output.find("640 x 480 image, 32-bit RGB+alpha, non-interlaced"), std::string::npos)
            << check.output;
    }
}

TEST(FeScriptName, LowerCaseWithForwardSlashes) {
    EXPECT_EQ(zvk_game::fe::script_name("FrontEnd\\Title.VSO"), "frontend/title.vso");
    EXPECT_EQ(zvk_game::fe::script_name("A\\\\b/C.Vso"), "a//b/c.vso");
}

TEST_F(FeCommand, ScriptNamesMatchInAnyCaseWithEitherSlash) {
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
    EXPECT_FALSE(fs::exists(path("t.png")));
}

TEST_F(FeCommand, APictureSideBeyondTheDevicesLargestTextureIsTold) {
    const gd::Outcome run = this->run(fe("title.vso", path("t.png"), {"--size", "100000x480"}));
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string start = "zvk-game: picture size 100000x480: each side must be 1 to ";
    const auto at = run.err.find(start);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string most = run.err.substr(at + start.size(), run.err.find('\n', at) - at - start.size());
    EXPECT_GT(std::stoul(most), 1000u) << most;
    EXPECT_EQ(run.err.find("validation"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(path("t.png")));
}

TEST_F(FeCommand, TextureListsOnTheCommandLine) {
    const fs::path missing = path("nosuch.txt");
    {
        const gd::Outcome run = this->run(fe("title.vso", path("a.png"), {"--size", "64x48", "--textures", missing.string()}));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(has_line(run.err, missing.string() + ": no such list; the disc's textures are drawn")) << run.err;
    }
    {
        const gd::Outcome run =
            this->run(fe("title.vso", path("b.png"), {"--size", "64x48", "--disc-textures", "--textures", missing.string()}));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("no such list"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("textures remastered"), std::string::npos) << run.err;
    }
}

}  // namespace
