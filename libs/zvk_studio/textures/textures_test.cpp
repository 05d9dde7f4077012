// The HUD editor's texture cache over a data folder of written banks.

#include <gtest/gtest.h>

#include "testing/fsh_writer.hpp"
#include "testing/gui_harness.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_formats/fsh.hpp"
#include "zvk_game/hud/hud.hpp"
#include "zvk_studio/textures/textures.hpp"

namespace zvk_studio::textures {
namespace {

using Names = std::vector<std::string>;

// A bank of one w x h image whose pixel i is (i, i / 256, 7) in red, green, blue.
std::vector<std::uint8_t> counting(std::uint16_t w, std::uint16_t h) {
    std::vector<std::uint8_t> bgra;
    for (int i = 0; i < w * h; ++i)
        bgra.insert(bgra.end(), {7, static_cast<std::uint8_t>(i / 256), static_cast<std::uint8_t>(i % 256), 255});
    return zvk_testing::write_fsh({{"t", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, w, h, {bgra})}}});
}

class TextureCache : public ::testing::Test {
protected:
    void SetUp() override {
        const auto bank = counting(8, 4);
        for (const char* name : {"root/HUD/x.FSH", "root/HUD/x.fsh.bak", "root/HUD/x.fs", "root/HUD/sub/y.fsh",
                                 "root/HUD/hud_bar.fsh", "root/HUD/HUD_Bar2.fsh", "root/HUD/Alpha.fsh"})
            tmp.write(name, bank);
        tmp.write("root/HUD/broken.fsh", std::string_view("not a bank"));
        tmp.write("teams/Wales/zvk_gui_whisketbar.FSH", counting(128, 10));
        tmp.write("teams/England/ZVK_GUI_WhisketBar.fsh", counting(64, 10));
        tmp.write("teams/Deep/more/ZVK_GUI_WhisketBar.fsh", counting(128, 10));
        tmp.write("teams/Scotland/other.fsh", counting(128, 10));
        vfs.emplace(std::move(*zvk_assets::vfs::Vfs::open(tmp.path())));
    }

    zvk_testing::TempDir tmp;
    std::optional<zvk_assets::vfs::Vfs> vfs;
};

TEST_F(TextureCache, ListsBanksAndTeamsFromTheIndex) {
    const Textures textures = Textures::create(*vfs);
    EXPECT_EQ(textures.banks, (Names{"Alpha", "broken", "hud_bar", "HUD_Bar2", "x"}));
    EXPECT_EQ(textures.teams, (Names{"England", "Wales"}));
}

TEST_F(TextureCache, DecodesEachNameOnceAndRemembersFailures) {
    Textures textures = Textures::create(*vfs);
    std::vector<const Tex*> seen;
    const Tex* missing = reinterpret_cast<const Tex*>(1);
    gui::TextureId after = 0;
    auto harness = zvk_testing::Harness::start_frames(
        [&](gui::Context& c) {
            seen.push_back(textures.get(c, "x"));
            missing = textures.get(c, "root/HUD/nothing");
            // A name with "/" is a game-data path.
            EXPECT_TRUE(textures.get(c, "teams/Wales/ZVK_GUI_WhisketBar"));
            EXPECT_FALSE(textures.get(c, "broken"));
            if (seen.size() == 100) after = c.load_texture("probe", 1, 1, std::vector<std::uint8_t>(4, 0))->id();
        },
        {200, 200});
    ASSERT_TRUE(harness) << harness.error();
    for (int i = 0; i < 100; ++i) (*harness)->frame();
    ASSERT_EQ(seen.size(), 100u);
    ASSERT_TRUE(seen.front());
    for (const Tex* tex : seen) EXPECT_EQ(tex, seen.front());
    EXPECT_EQ(seen.front()->size, (std::array<std::uint32_t, 2>{8, 4}));
    EXPECT_EQ(missing, nullptr);
    // Without a renderer ids are handed out one after another: the probe's
    // comes right after the three textures loaded in the first frame, so
    // nothing was uploaded again in the 99 frames since.
    EXPECT_EQ(after, seen.front()->handle.id() + 2);

}

TEST_F(TextureCache, TeamColourIsTheGamesPixel) {
    Textures textures = Textures::create(*vfs);
    zvk_game::hud::Hud hud;
    for (const char* team : {"Wales", "England", "Scotland"})
        EXPECT_EQ(textures.team_colour(team), hud.team_colour(*vfs, team)) << team;
    // Column 95 of row 8 of a 128-pixel-wide bar: index 1119.
    EXPECT_EQ(textures.team_colour("Wales"),
              (std::array<float, 3>{(1119 % 256) / 255.0f, (1119 / 256) / 255.0f, 7 / 255.0f}));
    EXPECT_FALSE(textures.team_colour("England"));
    EXPECT_EQ(textures.colours.size(), 3u);
}

}  // namespace
}  // namespace zvk_studio::textures
