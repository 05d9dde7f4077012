// The set-up page on headless frames: the fields acting when they lose
// focus, the check's differences, the Import button's enabling, Stop, and
// a whole import back to the home page.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "testing/exe_writer.hpp"
#include "testing/game_folder.hpp"
#include "testing/launcher_frames.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_launcher/app/launcher.hpp"
#include "zvk_launcher/setup/import.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_launcher::app::Job;
using zvk_launcher::app::Launcher;
using zvk_launcher::app::LauncherApp;
using zvk_launcher::app::Page;
using zvk_launcher::setup::GameCheck;
using zvk_launcher::setup::Progress;

constexpr gui::Rgba kRed{0xE3, 0x6C, 0x5C, 255};

class SetupPage : public ::testing::Test {
protected:
    // The folders and the executable are written first, so they are on disk when the launcher
    // starts. start_launcher sets app, through which the tests read the launcher's state.
    void SetUp() override {
        fs::create_directories(library);
        zvk_testing::game_folder::write(game);
        exe = dir.write("ZVK.exe", zvk_testing::exe::game_exe(
                                       {.load_sets = {{.slot = 0, .name = "Set", .entries = {{"a", "b"}}}},
                                        .cards = zvk_testing::exe::card_table()}));
        harness = zvk_testing::start_launcher(app, dir.path() / "root", library, {1360, 1400});
        ASSERT_TRUE(harness);
    }

    Launcher& launcher() { return app->launcher; }

    // Frames until the jobs have ended, as the page sees it.
    void settle() {
        // At most 5000 rounds of 2 ms, so a job that hangs fails the test after ten seconds or a
        // little more. The frames matter as much as the sleep: the launcher takes up a finished
        // job while running one.
        for (int i = 0; i < 5000 && (launcher().folder_job || launcher().import_job); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            harness->frame();
        }
        ASSERT_FALSE(launcher().folder_job || launcher().import_job) << "a job did not end";
        // One frame more, so that the recorder holds a page drawn without the job.
        harness->frame();
    }

    // Types, then leaves the field with Tab, because setup_path_row hands text over when the field
    // loses focus. A failed ASSERT here ends just this helper, not the test that called it.
    void enter(const std::string& field, const std::string& text) {
        ASSERT_TRUE(harness->type(field, text));
        ASSERT_TRUE(harness->press_keys(field, {gui::Key::Tab}));
    }

    // A missing item is recorded as a failure and answered with an empty one, so the tests can
    // read a member straight from the call. A found item is the recorder's own, so it is read
    // before the next frame.
    const gui::Item& item(const std::string& text) {
        const gui::Item* found = harness->recorder.find(text);
        if (!found) ADD_FAILURE() << "no item " << text;
        static const gui::Item none{};
        return found ? *found : none;
    }

    // Declared first, as library and game are built from its path; harness comes last and is
    // destroyed first, while the folder is still there.
    zvk_testing::TempDir dir;
    fs::path library = dir.path() / "library";
    fs::path game = dir.path() / "game";
    fs::path exe;
    LauncherApp* app = nullptr;
    std::unique_ptr<zvk_testing::Harness> harness;
};

// The same ids that setup_tiles passes to setup_path_row; a changed tile number or title there has
// to be followed here.
constexpr const char* kExeField = "##1   Your ZVK.exe";
constexpr const char* kFolderField = "##2   Your game files";

TEST_F(SetupPage, AFolderIsCheckedWhenItsFieldLosesFocusWithTextAndImportWaitsForBothChecks) {
    EXPECT_FALSE(item("Import").enabled);
    EXPECT_TRUE(harness->recorder.find("Once both are checked, the game's files are copied into the remaster's library."));
    // Blanks, then typing alone, start nothing.
    enter(kFolderField, "   ");
    EXPECT_FALSE(launcher().folder_job);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(launcher().folder_result));
    ASSERT_TRUE(harness->type(kFolderField, game.string()));
    EXPECT_FALSE(launcher().folder_job);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(launcher().folder_result));
    ASSERT_TRUE(harness->press_keys(kFolderField, {gui::Key::Tab}));
    // The job can already be over by the time the key press returns, so either a job or a result
    // shows that the check began.
    EXPECT_TRUE(launcher().folder_job || !std::holds_alternative<std::monostate>(launcher().folder_result));
    settle();
    ASSERT_TRUE(std::holds_alternative<GameCheck>(launcher().folder_result));
    EXPECT_EQ(std::get<GameCheck>(launcher().folder_result).folder, game) << "the trimmed text";
    // The folder alone is not enough.
    EXPECT_FALSE(item("Import").enabled);
    const std::string copies = "Copies the game's files (3 MB) and the exe into " + (library / "game" / "custom").string() +
                               ". Your copy stays as it is.";
    std::string shown;
    for (const auto& i : harness->recorder.items) {
        if (i.text.rfind("Copies", 0) == 0) shown = i.text;
    }
    EXPECT_EQ(shown, copies);

    // A readable executable typed in, with its verdict in the reservations colour.
    enter(kExeField, "  " + exe.string() + " ");
    ASSERT_TRUE(launcher().exe_check);
    EXPECT_EQ(launcher().exe_check->path, exe);
    EXPECT_EQ(item(launcher().exe_check->verdict.message()).text_colour, (gui::Rgba{0xE8, 0xBB, 0x5C, 255}));
    // The verdict is short of verified, as its colour shows, and still opens the import.
    EXPECT_TRUE(item("Import").enabled);

    // A folder without the game's entries disables it again, in red.
    enter(kFolderField, dir.path().string());
    settle();
    EXPECT_EQ(item(std::get<GameCheck>(launcher().folder_result).summary()).text_colour, kRed);
    EXPECT_FALSE(item("Import").enabled);
}

TEST_F(SetupPage, TheDifferencesShowThirtyNamesAndHowManyMore) {
    GameCheck check;
    check.folder = game;
    for (int i = 0; i < 45; ++i) check.changed.push_back("file" + std::to_string(i));
    check.missing = {"gone"};
    // The result is put in place without a job, since the tile draws whatever folder_result holds;
    // no 45 changed files have to be written.
    launcher().folder_result = check;
    harness->frame();
    EXPECT_FALSE(harness->recorder.find("file0")) << "closed at first";
    // The section's header lies just under the summary (headers are not in the widget log).
    const gui::Rect summary = item(check.summary()).rect;
    // A click made by hand: the pointer goes 12 below the summary's bottom edge, then move, press
    // and release each get a frame of their own, because ImGui tells them apart by comparing
    // frames.
    harness->input.pointer = gui::Vec2{summary.min.x + 30, summary.max.y + 12};
    harness->frame();
    harness->input.buttons[0] = true;
    harness->frame();
    harness->input.buttons[0] = false;
    harness->frame();
    harness->frame();
    EXPECT_TRUE(harness->recorder.find("Changed (45)"));
    EXPECT_TRUE(harness->recorder.find("file29"));
    EXPECT_FALSE(harness->recorder.find("file30"));
    EXPECT_EQ(item("and 15 more").text_colour, (gui::Rgba{0xA8, 0x9A, 0x82, 255}));
    EXPECT_TRUE(harness->recorder.find("Missing (1)"));
    EXPECT_FALSE(harness->recorder.find("Not in the edition (0)"));
    EXPECT_EQ(item(check.summary()).text_colour, (gui::Rgba{0xE8, 0xBB, 0x5C, 255}));
}

TEST_F(SetupPage, PickersChooseTheExecutableAndTheFolder) {
    // Answers are used up in order, one for each Browse click below: the executable, a cancelled
    // picker, then the folder.
    harness->pickers.answers = {std::vector<fs::path>{exe}, std::nullopt, std::vector<fs::path>{game}};
    ASSERT_TRUE(harness->click("Browse...##" + std::string(kExeField)));
    ASSERT_EQ(harness->pickers.calls.size(), 1u);
    EXPECT_EQ(harness->pickers.calls[0].kind, gui::PickKind::File);
    ASSERT_EQ(harness->pickers.calls[0].request.filters.size(), 1u);
    EXPECT_EQ(harness->pickers.calls[0].request.filters[0].name, "ZVK.exe");
    EXPECT_EQ(harness->pickers.calls[0].request.filters[0].extensions, std::vector<std::string>{"exe"});
    EXPECT_EQ(launcher().exe_text, exe.string());
    // A cancelled folder picker starts nothing.
    ASSERT_TRUE(harness->click("Browse...##" + std::string(kFolderField)));
    EXPECT_FALSE(launcher().folder_job);
    ASSERT_TRUE(harness->click("Browse...##" + std::string(kFolderField)));
    // The cancelled request was recorded too, as calls[1], so the third one is at index 2.
    EXPECT_EQ(harness->pickers.calls[2].kind, gui::PickKind::Folder);
    EXPECT_EQ(launcher().folder_text, game.string());
    settle();
    EXPECT_TRUE(std::holds_alternative<GameCheck>(launcher().folder_result));
}

TEST_F(SetupPage, AnImportGoesHomeAndStopKeepsTheEarlierImport) {
    // Goes round the fields, which the other tests cover; folder_text has to be set before
    // check_game, which is given no path of its own.
    launcher().set_exe(exe);
    launcher().folder_text = game.string();
    launcher().check_game(harness->context());
    settle();
    ASSERT_TRUE(item("Import").enabled);
    ASSERT_TRUE(harness->click("Import"));
    settle();
    EXPECT_EQ(launcher().page, Page::Play);
    EXPECT_EQ(launcher().play_message, "The game files are imported.");
    ASSERT_TRUE(launcher().ready());
    // A copy, to show after the stopped import that the profile is still the first one's.
    const auto first = launcher().profile;
    EXPECT_TRUE(harness->recorder.find("tab 0"));

    // A second import held until Stop is pressed.
    launcher().go_to(Page::Setup, false);
    harness->frame();
    EXPECT_TRUE(harness->recorder.find("Back"));
    // Read before the job starts, so that its lambda holds copies and does not reach into the
    // launcher while frames are running.
    const GameCheck check = std::get<GameCheck>(launcher().folder_result);
    const auto exe_check = *launcher().exe_check;
    // The loop holds the job for up to 10000 waits of 1 ms, which gives the click on Stop time to
    // come; import then starts with the flag already raised and ends as "stopped".
    launcher().import_job = Job<fs::path>::start(harness->context().repainter(), [=, folder = library](Progress& p) -> zvk_launcher::Result<fs::path> {
        for (int i = 0; i < 10000 && !p.stopped(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return zvk_launcher::setup::import(check, exe_check, folder, p);
    });
    harness->frame();
    EXPECT_FALSE(harness->recorder.find("Import"));
    ASSERT_TRUE(harness->click("Stop"));
    settle();
    EXPECT_EQ(item("stopped").text_colour, kRed);
    EXPECT_EQ(launcher().page, Page::Setup);
    EXPECT_TRUE(launcher().ready());
    EXPECT_EQ(launcher().profile.data, first.data);
}

TEST_F(SetupPage, WithoutALibraryTheImportTileSaysSo) {
    // start_launcher sets app again through its reference; cleared first, it cannot be left
    // pointing at the launcher that the new harness replaces.
    app = nullptr;
    harness = zvk_testing::start_launcher(app, dir.path() / "root", std::nullopt, {1360, 1400});
    ASSERT_TRUE(harness);
    EXPECT_EQ(item("No library folder in this environment.").text_colour, kRed);
    EXPECT_FALSE(item("Import").enabled);
}

}  // namespace
