// The save as the game itself writes it, read by the launcher: the game's
// front end saves through its memory card into the documents folder, and
// Play (a stand-in game beside the launcher) backs that save up.
#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"
#include "testing/scoped_env.hpp"
#include "zvk_core/files.hpp"
#include "zvk_launcher/saves/backup.hpp"
#include "zvk_launcher/saves/save.hpp"

namespace zvk_launcher::saves {
namespace {
namespace fs = std::filesystem;
namespace gd = zvk_testing::game_data;

class GameSave : public gd::Suite {
protected:
    // The boot walk that reaches the save, with HOME the test's own and
    // USERPROFILE unset. The screen tool keeps its card in memory unless it
    // is given a save folder: it is given the documents folder's, where
    // the live game saves.
    gd::Outcome boot_and_save() const {
        const Words words = {"screen", "boot", "--time", "10", "--size", "64x48", "--out", path("s.png").string()};
        const fs::path folder = path("home") / "Documents" / "Ovra Games Saves" / std::string(save_name);
        return outcome(zvk_testing::run_command("unset USERPROFILE; { " +
                                                game_line(words, {{"ZVK_SAVE_DIR", folder.string()}}, "fe-rules.ron") +
                                                keep_err() + "; }"));
    }
};

TEST_F(GameSave, TheGamesOwnSaveReadsIntactWithItsRules) {
    const gd::Outcome run = boot_and_save();
    ASSERT_EQ(run.status, 0) << run.err;
    zvk_testing::ScopedEnv env;
    env.set("HOME", path("home").string());
    env.set("USERPROFILE", std::nullopt);
    const auto save = save_path();
    ASSERT_TRUE(save);
    const auto bytes = zvk_core::read_file(*save);
    ASSERT_TRUE(bytes) << save->string() << "\n" << run.err;
    const auto parsed = Save::parse(*bytes);
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_TRUE(parsed->intact);
    EXPECT_EQ(parsed->slots.size(), 4u);
    EXPECT_EQ(save_rules(*save), (zvk_packs::Rules{{"test.rules", "1.2.0"}}));

    const fs::path bin = path("bin");
    fs::create_directories(bin);
    fs::copy_file(ZVK_LAUNCH_DRIVER, bin / "zvk_launch_driver");
    fs::copy_file(fs::path(ZVK_STANDINS) / "zvk-game", bin / "zvk-game");
    using zvk_testing::shell_quoted;
    const auto played = zvk_testing::run_command("env -u USERPROFILE HOME=" + shell_quoted(path("home").string()) +
                                                 " ZVK_LIBRARY=" + shell_quoted(path("library").string()) + " " +
                                                 shell_quoted((bin / "zvk_launch_driver").string()) + " start-game");
    EXPECT_EQ(played.output, "started\nended exit status: 0\n");
    const auto made = backups(path("library") / "backups");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].automatic);
    EXPECT_TRUE(made[0].save.parent_path().filename().string().ends_with(" before playing"));
    for (const auto& [copy, original] : {std::pair{made[0].save, *save}, {rules_file(made[0].save), rules_file(*save)}})
        EXPECT_EQ(zvk_testing::run_command("cmp " + shell_quoted(copy.string()) + " " + shell_quoted(original.string()))
                      .status,
                  0)
            << copy;
}

}  // namespace
}  // namespace zvk_launcher::saves
