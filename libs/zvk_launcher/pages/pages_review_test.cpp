// For a reviewer: the set-up page after a folder check and the Saves page
// with three backups, rendered on the software driver and kept as PNGs.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "gpu/test_fixture.hpp"
#include "testing/exe_writer.hpp"
#include "testing/game_folder.hpp"
#include "testing/launcher_frames.hpp"
#include "testing/save_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_launcher/saves/backup.hpp"
#include "zvk_launcher/saves/save.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_launcher::app::LauncherApp;
using zvk_launcher::app::Page;

class LauncherPagesReview : public gpu::testing::GpuTest {
protected:
    // Runs after the test has written its files, so that the launcher finds them when it draws its
    // pages.
    void start() {
        harness = zvk_testing::start_launcher(app, dir.path() / "root", library, {1360, 860},
                                              zvk_testing::HarnessGpu{device, queue, adapter()});
        ASSERT_TRUE(harness);
    }

    void keep(const std::string& name) { zvk_testing::keep_frame_png(*harness, name); }

    zvk_testing::TempDir dir;
    zvk_testing::ScopedEnv env;
    // Built from dir, so it must stay declared after it. The harness comes last and is therefore
    // destroyed before the temporary folder.
    fs::path library = dir.path() / "library";
    LauncherApp* app = nullptr;
    std::unique_ptr<zvk_testing::Harness> harness;
};

TEST_F(LauncherPagesReview, TheSetUpPageAfterACheckAndTheSavesPageWithThreeBackups) {
    fs::create_directories(library);
    const fs::path game = dir.path() / "game";
    zvk_testing::game_folder::write(game);
    const fs::path exe = dir.write("ZVK.exe", zvk_testing::exe::game_exe(
                                                  {.load_sets = {{.slot = 0, .name = "Set", .entries = {{"a", "b"}}}},
                                                   .cards = zvk_testing::exe::card_table()}));
    // The environment has to point into the temporary folder before save_path is asked, so that
    // the save is written there.
    env.set("HOME", dir.path().string());
    env.set("USERPROFILE", std::nullopt);
    const fs::path save = *zvk_launcher::saves::save_path();
    zvk_testing::save::Spec spec;
    spec.slots[0] = {.used = true, .cards = 12};
    spec.last_used = 0;
    const auto bytes = zvk_testing::save::write(spec);
    fs::create_directories(save.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before back_up reads them.
    std::ofstream(save, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A fixed time keeps the backup names in the picture the same on each run.
    const auto noon = zvk_launcher::saves::Clock::time_point{} + std::chrono::seconds(1714564800);
    for (int i = 0; i < 3; ++i) {
        // Only the middle backup is marked automatic, so the picture shows both "yours" and
        // "before playing". The hour between them keeps their stamps apart.
        ASSERT_TRUE(zvk_launcher::saves::back_up(save, library / "backups", i == 1, noon + std::chrono::hours(i)));
    }

    start();
    auto& launcher = app->launcher;
    launcher.set_exe(exe);
    launcher.folder_text = game.string();
    launcher.check_game(harness->context());
    // The check runs as a job while frames go on; the wait gives up after 5000 rounds of 2 ms, at
    // least 10 seconds.
    for (int i = 0; i < 5000 && launcher.folder_job; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        harness->frame();
    }
    ASSERT_FALSE(launcher.folder_job);
    // Draws the page once more now that the job is gone, so the picture shows its result.
    harness->frame();
    ASSERT_TRUE(harness->recorder.find("Import"));
    keep("launcher_setup_page.png");

    launcher.go_to(Page::Saves, true);
    harness->frame();
    harness->frame();
    ASSERT_TRUE(harness->recorder.find("Backups (3)"));
    keep("launcher_saves_page.png");
}

}  // namespace
