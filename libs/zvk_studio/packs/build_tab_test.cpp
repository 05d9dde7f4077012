/*
 * Drives the tab through a GUI harness and checks what each frame logged: which items exist,
 * whether they are enabled, and their colours. The fixture's open builds the editor, then a
 * harness whose callback polls and draws as the packs mode does. Tests change the editor directly
 * or click, draw a frame, and look the items up by their text. A running build only ends for the
 * editor when a further frame polls it, so the waiting loops keep drawing until build_slot is
 * empty or two minutes have passed.
 */
#include "zvk_studio/packs/build_tab.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "gui/panels.hpp"
#include "testing/gui_harness.hpp"
#include "testing/pack_writer.hpp"
#include "testing/studio_packs.hpp"
#include "zvk_studio/packs/build_and_play.hpp"

namespace zvk_studio::packs {
namespace {
namespace fs = std::filesystem;

// The packs mode's frame as far as this tab goes: the poll, then the tab.
struct BuildTab : ::testing::Test {
    // Members are destroyed in reverse order: the harness, whose callback uses the editor, goes
    // first, and the temporary library last.
    zvk_testing::PackLibrary library;
    fs::path work = library.temp.path() / "work";
    std::optional<PackEditor> editor;
    std::unique_ptr<zvk_testing::Harness> harness;

    void open(const fs::path& folder) {
        editor.emplace(PackEditor::create(zvk_testing::studio_game_data(), folder));
        ASSERT_TRUE(editor->pack) << editor->status;
        auto started = zvk_testing::Harness::start_frames(
            [this](gui::Context& context) {
                poll_frame(context, *editor);
                gui::central_panel(context, {}, [&](gui::Rect) { build(context, *editor); });
            },
            {1200, 700});
        ASSERT_TRUE(started) << started.error();
        harness = std::move(*started);
        // One frame is drawn at once, so that tests can look up and click items straight away.
        harness->frame();
    }
    // Null when no item of that text was logged, which is how tests check that something is
    // absent.
    const gui::Item* item(const std::string& text) const { return harness->recorder.find(text); }
};

TEST_F(BuildTab, BuildsOnlyWhenSavedAndShowsTheOutcomeOnceTaken) {
    open(zvk_testing::write_pack(work / "good", {.id = "test.good", .version = "2.0.0"}));
    // An edit that is not saved makes the editor dirty, and this alone disables Build. Install
    // stays enabled, as it depends only on errors.
    editor->manifest.name = "Edited";
    harness->frame();
    ASSERT_TRUE(item("Build"));
    EXPECT_FALSE(item("Build")->enabled);
    EXPECT_TRUE(item("Save first (Ctrl+S)."));
    EXPECT_TRUE(item("Install into my library and play")->enabled);

    editor->save();
    harness->frame();
    EXPECT_FALSE(item("Save first (Ctrl+S)."));
    ASSERT_TRUE(harness->click("Build"));
    // The frame after the click is the first to draw Build as disabled, which the loop below
    // checks straight away.
    harness->frame();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool saw_running = false;
    while (editor->build_slot && std::chrono::steady_clock::now() < deadline) {
        saw_running = true;
        EXPECT_FALSE(item("Build")->enabled);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Cleared first, so that a 100 ms request found below was made by this frame and not by an
        // earlier one.
        harness->repaints.clear();
        harness->frame();
        // The frame just drawn may have taken the outcome, and then it asks for no further
        // repaint.
        if (editor->build_slot) {
            EXPECT_NE(std::find(harness->repaints.begin(), harness->repaints.end(), std::chrono::milliseconds(100)),
                      harness->repaints.end());
        }
    }
    (void)saw_running;  // a fast build may end before the second frame
    ASSERT_FALSE(editor->build_slot);
    const fs::path archive = work / "test.good-2.0.0.zvkpack";
    EXPECT_EQ(editor->status, fmt::format("Built {}.", archive.string()));
    harness->frame();
    EXPECT_TRUE(item("Build")->enabled);
    const gui::Item* line = item(archive_line(archive, fs::file_size(archive)));
    ASSERT_TRUE(line);
    // The value of all_clear_green, written out so that a change to the constant is noticed.
    EXPECT_EQ(line->text_colour, (gui::Rgba{134, 201, 127, 255}));
    EXPECT_TRUE(item("Show it in its folder"));
}

TEST_F(BuildTab, ErrorFindingsDisableBuildAndInstall) {
    open(zvk_testing::write_pack(work / "good", {.id = "test.good"}));
    // Findings are put in by hand: of the two only the error counts, hence "1 problem(s)".
    editor->findings = {{zvk_packs::Severity::Warning, "a warning"}, {zvk_packs::Severity::Error, "an error"}};
    harness->frame();
    const gui::Item* count = item("1 problem(s) to fix first (on the left)");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text_colour, (gui::Rgba{227, 108, 92, 255}));
    EXPECT_FALSE(item("Build")->enabled);
    EXPECT_FALSE(item("Install into my library and play")->enabled);
    // The pack lies in the work folder outside the library, so this button is not drawn at all.
    EXPECT_FALSE(item("Turn it on, at the top, and play"));
}

TEST_F(BuildTab, WarningsShowInAmberUnderTheResult) {
    const fs::path folder = zvk_testing::write_pack(work / "good", {.id = "test.good"});
    zvk_testing::write_file(folder, "notes/readme.txt", "not read by the game");
    open(folder);
    ASSERT_EQ(error_count(*editor), 0u);
    ASSERT_TRUE(harness->pickers.answers.empty());
    // The queued answer stands in for the folder dialog that Browse... would open.
    harness->pickers.answers.push_back(std::vector<fs::path>{work});
    ASSERT_TRUE(harness->click("Browse..."));
    EXPECT_EQ(editor->build_folder, work.string());
    // Started directly rather than by a click; the frames below take the outcome all the same.
    start_build(*editor);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (editor->build_slot && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        harness->frame();
    }
    harness->frame();
    ASSERT_TRUE(editor->build_result && *editor->build_result);
    ASSERT_FALSE((*editor->build_result)->warnings.empty());
    for (const auto& warning : (*editor->build_result)->warnings) {
        const gui::Item* shown = item(warning);
        ASSERT_TRUE(shown) << warning;
        EXPECT_EQ(shown->text_colour, (gui::Rgba{232, 187, 92, 255}));
    }
}

}  // namespace
}  // namespace zvk_studio::packs
