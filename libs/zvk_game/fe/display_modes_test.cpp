// The front end's list of display modes and which of them is current.

#include <gtest/gtest.h>

#include "testing/game_data/title_session.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/fe/display_modes.hpp"

namespace {

TEST(GiveDisplayModes, TheCurrentModeIsTheSizeAtDepth32) {
    zvk_testing::TempDir dir;
    auto made = zvk_testing::game_data::title_session(dir.path());
    ASSERT_TRUE(made) << made.error();
    auto& flow = (*made)->flow;
    // The 640 x 480 entry at depth 16 comes first, so a search by size alone would give 0 where
    // the first case wants 1.
    const std::vector<zvk_game::display::DisplayMode> modes = {{640, 480, 16}, {640, 480, 32}, {800, 600, 32}};
    struct Case {
        std::uint32_t width, height, current;
    };
    // 1024 x 768 is not in the list and gives 0xFFFFFFFF, which is -1 as an unsigned number.
    for (const Case c : {Case{640, 480, 1}, Case{800, 600, 2}, Case{1024, 768, 0xFFFFFFFF}}) {
        zvk_game::fe::give_display_modes(flow.host, flow.vm, modes, c.width, c.height);
        // Each call replaces the list; if it appended, the second case would find six entries.
        ASSERT_EQ(flow.host.display_modes.size(), 3u);
        EXPECT_EQ(flow.host.display_modes[0].depth, 16u);
        EXPECT_EQ(flow.host.display_mode, c.current) << c.width << "x" << c.height;
    }
}

}  // namespace
