// The fe command on the synthetic layer "model.vso": its camera shows the
// box at the centre and the puppet's card with the album's picture; a
// broken model is told once and draws nothing.

#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace gd = zvk_testing::game_data;
namespace fs = std::filesystem;

class FeModels : public gd::Suite {
protected:
    gd::Outcome fe(const fs::path& out, Words more = {}) const {
        Words words = std::move(more);
        for (const char* w : {"fe", "model.vso", "--size", "640x360", "--out"}) words.emplace_back(w);
        words.push_back(out.string());
        return run_game(words, {{"GPU_VALIDATION", "1"}});
    }
    // Red, green and blue at (x, y).
    static std::array<int, 3> pixel(const zvk_assets::png::Rgba& p, std::uint32_t x, std::uint32_t y) {
        const std::size_t at = (static_cast<std::size_t>(y) * p.width + x) * 4;
        return {p.pixels[at], p.pixels[at + 1], p.pixels[at + 2]};
    }
};

TEST_F(FeModels, TheBoxAtTheCentreAndTheCardWithItsPicture) {
    const fs::path out = path("m.png");
    const gd::Outcome run = fe(out);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("0 text runs, 1 models, 1 puppets, 0 particles\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("validation"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("front-end model"), std::string::npos) << run.err;
    const auto picture = read_png(out);
    ASSERT_TRUE(picture) << picture.error();
    const auto centre = pixel(*picture, 320, 180);
    EXPECT_GT(centre[1], centre[0] + 60) << "the box's green";
    EXPECT_GT(centre[1], centre[2] + 60) << "the box's green";
    // Up and to the right: the card shows the album's picture, not its window's grey.
    const auto card = pixel(*picture, 450, 92);
    EXPECT_GT(card[2], card[0] + 60) << card[0] << " " << card[1] << " " << card[2];
    EXPECT_GT(card[1], card[0] + 60) << card[0] << " " << card[1] << " " << card[2];
}

TEST_F(FeModels, ABrokenModelIsToldOnceAndDrawsNothing) {
    zvk_testing::TempDir mods;
    mods.write("frontend/Models/box.fpm", std::string_view("not a model"));
    const fs::path out = path("m.png");
    const gd::Outcome run = fe(out, {"--mods", mods.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string told = "front-end model frontend/Models/box.fpm: ";
    const auto first = run.err.find(told);
    ASSERT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(told, first + 1), std::string::npos) << run.err;
    const auto picture = read_png(out);
    ASSERT_TRUE(picture) << picture.error();
    const auto centre = pixel(*picture, 320, 180);
    EXPECT_LT(centre[1], centre[2]) << "the clear colour, no box";
}

}  // namespace
