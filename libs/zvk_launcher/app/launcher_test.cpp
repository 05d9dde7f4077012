// The launcher's window object on headless frames: the first page, the top
// bar's tabs and window buttons, the page switch with its fresh starts,
// the job bar and the collecting of finished jobs.
#include "zvk_launcher/app/launcher.hpp"

#include <cmath>
#include <fstream>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "testing/gui_harness.hpp"
#include "testing/png_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_launcher/app/window.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_launcher::app::Launcher;
using zvk_launcher::app::LauncherApp;
using zvk_launcher::app::Page;

// Runs the whole launcher window in a harness, with its library in a temporary folder. The
// launcher reads the profile in its constructor, so `make_ready` has to come before `start` for a
// window that opens ready; called later, it only puts files in place for something else to read.
class LauncherWindow : public ::testing::Test {
protected:
    // A library whose profile names an existing game folder and executable.
    void make_ready() {
        const fs::path game = dir.path() / "game";
        fs::create_directories(game);
        // `ready` asks only for a regular file at this path, so the content need not be a real
        // executable.
        dir.write("game/ZVK.exe", "not really");
        zvk_packs::Profile profile;
        profile.data = game;
        profile.exe = game / "ZVK.exe";
        ASSERT_TRUE(profile.write(library / "profile.ron"));
    }

    void start(gui::Vec2 screen = {1360, 860}) {
        auto h = zvk_testing::Harness::start(
            [this](gui::Context&, const std::optional<gui::RenderState>&) {
                auto made = std::make_unique<LauncherApp>(dir.path() / "root", library);
                // The harness takes the app over with the returned pointer; this plain one is kept
                // so that a test can reach the launcher's fields.
                app = made.get();
                return made;
            },
            screen);
        ASSERT_TRUE(h) << h.error();
        harness = std::move(*h);
        harness->frame();
        harness->frame();
    }

    std::vector<gui::Item> tab_items() const {
        std::vector<gui::Item> out;
        // The recorder shows the latest frame, so a test runs a frame after a change before it
        // looks here. `rfind` from position 0 can match only at the start, which makes it a prefix
        // test: "tab 2" passes, "my tab" does not.
        for (const auto& i : harness->recorder.items) {
            if (i.id.rfind("tab ", 0) == 0 && i.kind != gui::ItemKind::Area) out.push_back(i);
        }
        return out;
    }

    // Usable only after `start`, since `app` is null until then.
    Launcher& launcher() { return app->launcher; }

    // Declared before `library`, whose initial value uses it, and before `harness`, so the window
    // is gone before the folder is removed.
    zvk_testing::TempDir dir;
    fs::path library = dir.path() / "library";
    LauncherApp* app = nullptr;
    std::unique_ptr<zvk_testing::Harness> harness;
};

TEST_F(LauncherWindow, AnEmptyLibraryOpensOnTheSetUpPageWithWindowButtonsAndNoTabs) {
    fs::create_directories(library);
    start();
    EXPECT_EQ(launcher().page, Page::Setup);
    const gui::Item* heading = harness->recorder.find("Set up");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text_colour, (gui::Rgba{0xD4, 0xA6, 0x4A, 255}));
    const std::string intro =
        "ZVK Remastered plays from your own copy of the game. Point it at your ZVK.exe and your game's files, and it "
        "copies what it needs into its own library.";
    const gui::Item* introduction = harness->recorder.find(intro);
    ASSERT_NE(introduction, nullptr);
    EXPECT_EQ(introduction->text_colour, (gui::Rgba{0xEF, 0xE4, 0xCC, 255}));  // the theme's text colour
    EXPECT_TRUE(tab_items().empty());
    EXPECT_FALSE(harness->recorder.find("Back"));
    for (const char* button : {"Close", "Maximise", "Minimise"}) EXPECT_TRUE(harness->recorder.find(button)) << button;
    // The notch and the logo plate's frame are there.
    bool notch = false;
    // The notch has no name to look up, so it is known by its shape: a polyline 2.2 wide.
    for (const auto& s : harness->recorder.shapes) notch = notch || (s.kind == gui::ShapeKind::Polyline && s.width == 2.2f);
    EXPECT_TRUE(notch);
    // With no job and no game `pending` is false, so `ui` asks for no timed redraw.
    EXPECT_TRUE(harness->repaints.empty());  // nothing pending
}

TEST_F(LauncherWindow, AReadyProfileOpensOnPlayWithSixTabsAndANarrowBarShowsOnlyWholeTabs) {
    make_ready();
    start();
    EXPECT_EQ(launcher().page, Page::Play);
    const auto all = tab_items();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0].text, "Play");
    EXPECT_EQ(all[0].selected, true);
    EXPECT_EQ(all[5].text, "News");
    EXPECT_EQ(all[0].rect.min.x, 118);
    // Tabs stand 8 apart, each placed from the right edge of the one before.
    EXPECT_EQ(all[1].rect.min.x, all[0].rect.max.x + 8);
    // Room for the first three up to the limit 162 from the right edge.
    harness->input.screen_size = {std::ceil(all[2].rect.max.x + 162), 860};
    harness->frame();
    // The width was rounded up, so the third tab still ends within the limit. The fourth would
    // cross it and is left out whole, not clipped.
    const auto some = tab_items();
    ASSERT_EQ(some.size(), 3u);
    EXPECT_EQ(some[2].text, "Packs");
}

TEST_F(LauncherWindow, TabsChangeThePageAndPacksSettingsAndSavesStartAfreshEvenWhenShown) {
    make_ready();
    start();
    const auto fresh = [&](Page p) { return launcher().fresh_starts[static_cast<std::size_t>(p)]; };
    // None of these three pages counts fresh starts. Tab 0 comes last, so the page ends where it
    // began and the counters must still be 0.
    for (const char* tab : {"tab 1", "tab 5", "tab 0"}) ASSERT_TRUE(harness->click(tab));
    EXPECT_EQ(launcher().page, Page::Play);
    for (Page p : {Page::Packs, Page::Settings, Page::Saves}) EXPECT_EQ(fresh(p), 0u);
    ASSERT_TRUE(harness->click("tab 2"));
    // The second click finds Packs already shown and must count again, which is why 2 is expected
    // below.
    ASSERT_TRUE(harness->click("tab 2"));
    EXPECT_EQ(launcher().page, Page::Packs);
    EXPECT_EQ(fresh(Page::Packs), 2u);
    EXPECT_TRUE(harness->recorder.find("Resource packs"));
    ASSERT_TRUE(harness->click("tab 3"));
    ASSERT_TRUE(harness->click("tab 4"));
    EXPECT_EQ(fresh(Page::Settings), 1u);
    EXPECT_EQ(fresh(Page::Saves), 1u);
    EXPECT_EQ(launcher().page, Page::Saves);
    for (Page p : {Page::Setup, Page::Profile, Page::Review}) {
        // Set directly and not through `go_to`, because these pages have no tab of their own; no
        // tab may then look selected.
        launcher().page = p;
        harness->frame();
        for (const auto& t : tab_items()) EXPECT_EQ(t.selected, false) << t.text;
    }
    // The ready Set up page offers the way back.
    launcher().page = Page::Setup;
    harness->frame();
    ASSERT_TRUE(harness->click("Back"));
    EXPECT_EQ(launcher().page, Page::Play);
}

TEST_F(LauncherWindow, TheBarAndTheWindowButtonsSendTheWindowsCommands) {
    fs::create_directories(library);
    start();
    // Drops whatever the first frames sent, so the list holds only what the clicks cause.
    harness->commands.clear();
    ASSERT_TRUE(harness->click("Minimise"));
    ASSERT_TRUE(harness->click("Maximise"));
    using Kind = gui::ViewportCommand::Kind;
    EXPECT_EQ(harness->commands, (std::vector<gui::ViewportCommand>{{Kind::Minimize}, {Kind::ToggleMaximized}}));
    harness->commands.clear();
    // A double click on the bar's empty middle.
    harness->input.pointer = gui::Vec2{600, 20};
    harness->frame();
    // Press and release each get their own frame, since input is seen as it stands at a frame. The
    // two clicks together must send one toggle, and no move because the pointer stays put.
    for (int i = 0; i < 2; ++i) {
        harness->input.buttons[0] = true;
        harness->frame();
        harness->input.buttons[0] = false;
        harness->frame();
    }
    EXPECT_EQ(harness->commands, (std::vector<gui::ViewportCommand>{{Kind::ToggleMaximized}}));
    // A drag on it moves the window.
    harness->commands.clear();
    harness->input.buttons[0] = true;
    harness->frame();
    // The pointer goes 40 right and 10 down with the button held, which makes the press a drag.
    // The command must come once, and the release must add nothing.
    harness->input.pointer = gui::Vec2{640, 30};
    harness->frame();
    harness->input.buttons[0] = false;
    harness->frame();
    EXPECT_EQ(harness->commands, (std::vector<gui::ViewportCommand>{{Kind::StartMove}}));
    // Checked before the click as well, so it is the Close button that ends the window.
    EXPECT_FALSE(harness->done());
    ASSERT_TRUE(harness->click("Close"));
    EXPECT_TRUE(harness->done());
}

TEST(LauncherJobBar, TheTextGivesTheRoundedPercentageAndTheStage) {
    zvk_launcher::setup::Progress p;
    p.on("reading");
    // One and two thirds round to the nearest number, down and up. Eighths are exact in binary, so
    // 12.5 and 37.5 are true ties and show the rounding to even: always rounding up would give 13,
    // always down 37. A total of 0 must give 0 percent even with 5 done.
    const struct {
        std::uint64_t done, total;
        const char* text;
    } cases[] = {{1, 3, "Checking 33%  reading"}, {2, 3, "Checking 67%  reading"}, {5, 0, "Checking 0%  reading"},
                 {1, 8, "Checking 12%  reading"}, {3, 8, "Checking 38%  reading"}, {3, 3, "Checking 100%  reading"}};
    for (const auto& c : cases) {
        p.done = c.done;
        p.total = c.total;
        EXPECT_EQ(zvk_launcher::app::bar_text(p, "Checking"), c.text);
    }
}

TEST_F(LauncherWindow, JobsFinishedBeforeAFrameAreAllCollectedInIt) {
    fs::create_directories(library);
    start();
    // Written only after the launcher has read its empty library, so it is still on the Set up
    // page and the later switch to Play can come only from the import.
    make_ready();
    // Counts all three workers, the replaced one too. A worker wakes after storing its result, so
    // once the wait ends both kept jobs have theirs ready for a single frame. The wait also keeps
    // the latch alive until each worker has counted down.
    std::latch finished(3);
    const auto wake = [&] { finished.count_down(); };
    using zvk_launcher::app::Job;
    using zvk_launcher::setup::GameCheck;
    using zvk_launcher::setup::Progress;
    // Replaced before any frame: never collected.
    launcher().folder_job =
        Job<GameCheck>::start(wake, [](Progress&) -> zvk_launcher::Result<GameCheck> { return zvk_launcher::failure("first"); });
    launcher().folder_job =
        Job<GameCheck>::start(wake, [](Progress&) -> zvk_launcher::Result<GameCheck> { return zvk_launcher::failure("second"); });
    const fs::path profile = library / "profile.ron";
    // The work returns the path of the profile written above, and `collect` reads it from there.
    launcher().import_job = Job<fs::path>::start(wake, [profile](Progress&) -> zvk_launcher::Result<fs::path> { return profile; });
    finished.wait();
    harness->frame();
    EXPECT_FALSE(launcher().folder_job);
    EXPECT_FALSE(launcher().import_job);
    ASSERT_TRUE(std::holds_alternative<std::string>(launcher().folder_result));
    // Both checks fail with a text of their own, so the text tells which job was collected.
    EXPECT_EQ(std::get<std::string>(launcher().folder_result), "second");
    EXPECT_EQ(launcher().page, Page::Play);
    EXPECT_EQ(launcher().play_message, "The game files are imported.");
    // True only if the profile was read again, since the one from the start named no files.
    EXPECT_TRUE(launcher().ready());
    harness->frame();
    EXPECT_EQ(tab_items().size(), 6u);
}

}  // namespace

namespace {

// A child that waits for `gate` to appear, then exits with `status`.
zvk_launcher::launch::Child gated_child(const fs::path& gate, int status) {
    zvk_launcher::launch::Command command;
    command.program = "/bin/sh";
    // After the script, "sh" becomes `$0` and the gate's path `$1`. Passed as an argument, the
    // path needs no quoting inside the script. The shell looks for the file about every 10 ms.
    command.args = {"-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done; exit " + std::to_string(status), "sh", gate.string()};
    auto child = zvk_launcher::launch::Child::spawn(command);
    EXPECT_TRUE(child) << child.error().text();
    return std::move(*child);
}

bool zombie(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // For a process that is gone the file does not open, the line stays empty and the answer is
    // false; so a child that was waited for is no zombie.
    std::getline(stat, line);
    // The state letter stands two places after the bracket that closes the command name: in "123
    // (sh) Z 1" the bracket is at 7 and the Z at 9. The search runs from the end because a name
    // may hold brackets itself.
    const auto close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

TEST_F(LauncherWindow, TheGamesEndSetsThePlayMessageAndItsRunKeepsTheTimedRedraw) {
    fs::create_directories(library);
    start();
    const fs::path gate = dir.path() / "gate";
    for (const int status : {1, 0}) {
        SCOPED_TRACE(status);
        // The first round leaves its gate behind, and with it the second child would exit at once.
        // Removing a file that is not there is no error.
        fs::remove(gate);
        // A marker: it must survive while the game runs, and a clean exit must clear it.
        launcher().play_message = "before";
        launcher().game = gated_child(gate, status);
        // Kept now, because `collect` drops the child together with its id.
        const pid_t pid = launcher().game->id();
        harness->repaints.clear();
        harness->frame();
        EXPECT_EQ(launcher().play_message, "before");
        ASSERT_FALSE(harness->repaints.empty());
        EXPECT_EQ(harness->repaints.back(), std::chrono::milliseconds(100));
        // The temporary stream creates the file and closes it at the end of the statement, which
        // lets the child exit.
        std::ofstream(gate) << "go";
        // The frame never waits: frames run until the end is noticed.
        for (int i = 0; i < 2000 && launcher().game; ++i) {
            harness->frame();
            // 2000 rounds of at least 5 ms give the child 10 seconds or more, so a missed end
            // fails the test instead of hanging it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(launcher().game);
        EXPECT_EQ(launcher().play_message,
                  status == 0 ? "" : "The game stopped with an error (exit status: 1). Its log: " +
                                         (library / "logs" / "game.log").string());
        // `try_wait` must have collected the exit status; otherwise the ended child would still be
        // listed with state Z.
        EXPECT_FALSE(zombie(pid));
        harness->repaints.clear();
        harness->frame();
        EXPECT_TRUE(harness->repaints.empty());
    }
}

TEST(LauncherPlay, WithoutALibraryFolderPlaySaysSo) {
    // `play` needs no context, so the launcher is built without a window and no frame is run.
    Launcher launcher({}, std::nullopt);
    launcher.play();
    EXPECT_EQ(launcher.play_message, "no library folder");
    EXPECT_FALSE(launcher.game);
    EXPECT_EQ(launcher.page, Page::Setup);
}

}  // namespace

namespace {

TEST_F(LauncherWindow, TheSelectedAndHoveredTabsStretchTheirArtOrFallBackToPaintedShapes) {
    make_ready();
    start();
    // Without art: the selected tab's glow, gradient, outline and diamonds.
    const gui::Rect play_tab = tab_items()[0].rect;
    // A diamond is known by four corners, its colour and a first point on the tab's middle line;
    // the last test keeps other polygons out of the count.
    std::size_t diamonds = 0;
    for (const auto& s : harness->recorder.shapes) {
        if (s.kind == gui::ShapeKind::ConvexPolygon && s.points.size() == 4 &&
            s.colours[0] == gui::Rgba{246, 227, 176, 255} && s.points[0].x == (play_tab.min.x + play_tab.max.x) / 2) {
            ++diamonds;
        }
    }
    EXPECT_EQ(diamonds, 2u);

    zvk_testing::TempDir art_dir;
    // Only these two pictures are supplied, each 64 by 64 with four samples a pixel, all 200.
    for (const char* name : {"tab_selected", "backdrop"}) {
        art_dir.write(std::string(name) + ".png",
                      zvk_testing::write_png({64, 64, 6, 8, std::vector<std::uint16_t>(64 * 64 * 4, 200)}));
    }
    // `ui` loads the art on the first frame only, so this replacement stays for the frames that
    // follow.
    launcher().art = zvk_style::ornate::Art::load(harness->context(), art_dir.path());
    const gui::Rect online_tab = tab_items()[1].rect;
    // The middle of the second tab, so it is hovered while the first stays selected and both kinds
    // of stretch show in one frame.
    harness->input.pointer = gui::Vec2{(online_tab.min.x + online_tab.max.x) / 2, (online_tab.min.y + online_tab.max.y) / 2};
    harness->frame();
    // Both stretches are three-slice meshes of six columns over the tab.
    std::vector<gui::Shape> stretches;
    // Six columns of two points make the 12. The top edge lies at 84 - 48.75 = 35.25, which tells
    // these meshes from others such as the backdrop.
    for (const auto& s : harness->recorder.shapes) {
        if (s.kind == gui::ShapeKind::Mesh && s.points.size() == 12 && s.points[0].y == 84 - 48.75f) stretches.push_back(s);
    }
    ASSERT_EQ(stretches.size(), 2u);
    EXPECT_EQ(stretches[0].points[0].x, play_tab.min.x);
    EXPECT_EQ(stretches[0].colours[0], (gui::Rgba{255, 255, 255, 255}));
    EXPECT_EQ(stretches[1].points[0].x, online_tab.min.x);
    // The hovered tab uses the same picture fainter: 89 of 255 is about 0.35, in the colour
    // channels as well as in alpha. The selected one above is drawn at full strength.
    EXPECT_EQ(stretches[1].colours[0], (gui::Rgba{89, 89, 89, 89}));
    // The second point is the lower end of the first column. It reaches 5.25 below the bar's
    // height of 84, so the stretch is 54 high in all.
    EXPECT_EQ(stretches[1].points[1].y, 84 + 5.25f);
}

}  // namespace
