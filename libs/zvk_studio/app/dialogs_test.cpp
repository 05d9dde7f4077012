// The close and name dialogs and the checkpoint, driven through the
// headless harness as a user's hand would.

#include <cstring>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/gui_harness.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_studio/app/editor.hpp"

namespace zvk_studio::app {
namespace {

namespace fs = std::filesystem;
using zvk_testing::text_of;

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_LIBRARY", (tmp.path() / "no-library").string());
        vfs.emplace(std::move(*zvk_assets::vfs::Vfs::open(tmp.path())));
    }

    // The editor's frame as far as these dialogs go: the name dialog in the
    // HUD mode, then the close dialog, then the checkpoint.
    void start(std::optional<fs::path> dir, std::string name = "match") {
        editor.emplace(Editor::create(*vfs, std::move(dir), std::move(name), {}, {}, Mode::Hud));
        harness = std::move(*zvk_testing::Harness::start_frames(
            [this](gui::Context& c) {
                editor->name_dialog(c);
                editor->close_dialog(c);
                editor->commit(c);
            },
            {640, 480}));
        harness->input.pointer = gui::Vec2{1, 1};
        harness->frame();
    }

    // A close request; true when the window closed at once.
    bool request_close() {
        harness->input.close_requested = true;
        harness->frame();
        if (harness->done())
            return true;
        settle();
        return false;
    }

    // A modal that just opened sizes itself over its first frames.
    void settle() {
        for (int i = 0; i < 3; ++i)
            harness->frame();
    }

    const gui::Item* item(const std::string& text) const { return harness->recorder.find(text); }

    zvk_testing::TempDir tmp;
    zvk_testing::ScopedEnv env;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    std::optional<Editor> editor;
    std::unique_ptr<zvk_testing::Harness> harness;
};

TEST_F(Dialogs, CloseAsksAboutTheDirtyDocumentsAndCancelAsksAgain) {
    start(tmp.path() / "scenes");
    EXPECT_TRUE(request_close()) << "nothing changed: the window closes at once";

    start(tmp.path() / "scenes");
    editor->scene.elements.push_back({});
    request_close();
    EXPECT_FALSE(harness->done());
    EXPECT_TRUE(item("Save match.ron before closing?"));
    editor->packs.tuning.script = {"/nonexistent/zvk-tuning.txt", "edited", ""};  // a save that cannot be written
    harness->frame();
    EXPECT_TRUE(item("Save match.ron and the pack's manifest before closing?"));

    // Escape does nothing; Cancel closes the dialog and keeps the window.
    harness->input.keys_pressed = {gui::Key::Escape};
    harness->frame();
    harness->frame();
    EXPECT_TRUE(editor->closing);
    ASSERT_TRUE(harness->click("Cancel"));
    harness->frame();
    EXPECT_FALSE(editor->closing);
    EXPECT_FALSE(harness->done());
    EXPECT_FALSE(item("Save match.ron and the pack's manifest before closing?"));
    request_close();
    EXPECT_FALSE(harness->done());
    EXPECT_TRUE(item("Save match.ron and the pack's manifest before closing?"));

    // Don't save closes and writes nothing.
    ASSERT_TRUE(harness->click("Don't save"));
    EXPECT_TRUE(harness->done());
    EXPECT_TRUE(editor->may_close);
    EXPECT_FALSE(editor->closing);
    EXPECT_FALSE(fs::exists(tmp.path() / "scenes"));
}

TEST_F(Dialogs, SaveClosesOnlyWhenEverySaveWent) {
    // A write that fails keeps the window open, and the next close asks again.
    tmp.write("plain", "x");
    const fs::path blocked = tmp.path() / "plain" / "scenes";
    start(blocked);
    editor->scene.elements.push_back({});
    request_close();
    ASSERT_TRUE(harness->click("Save"));
    EXPECT_FALSE(harness->done());
    EXPECT_FALSE(editor->may_close);
    EXPECT_EQ(editor->status, fmt::format("{}: {}", (blocked / "match.ron").string(), std::strerror(ENOTDIR)));
    request_close();
    EXPECT_FALSE(harness->done());
    EXPECT_TRUE(item("Save match.ron before closing?"));

    // So does a scene with no folder to go to.
    start(std::nullopt);
    editor->scene.elements.push_back({});
    request_close();
    ASSERT_TRUE(harness->click("Save"));
    EXPECT_FALSE(harness->done());
    EXPECT_EQ(editor->status, "Not saved: no pack: turn one on, or make one, in the Packs mode");

    // A scene file that did not open stays as it was.
    const std::string broken = "(elements: [(";
    const fs::path mine = tmp.write("scenes/match.ron", broken);
    start(tmp.path() / "scenes");
    editor->scene.elements.push_back({});
    request_close();
    ASSERT_TRUE(harness->click("Save"));
    EXPECT_FALSE(harness->done());
    EXPECT_EQ(text_of(mine), broken);

    // A save that goes closes the window.
    fs::remove(mine);
    start(tmp.path() / "scenes");
    editor->scene.elements.push_back({});
    request_close();
    ASSERT_TRUE(harness->click("Save"));
    EXPECT_TRUE(harness->done());
    EXPECT_TRUE(text_of(mine) == *editor->scene.to_ron());
}

TEST_F(Dialogs, SaveAsOverAnotherSceneTakesTwoOks) {
    const fs::path theirs = tmp.write("scenes/challenge.ron", "(design: (1.0, 2.0))");
    const std::string before = text_of(theirs);
    start(tmp.path() / "scenes");
    editor->scene.elements.push_back({});
    editor->naming = "challenge";
    editor->naming_new = false;
    settle();
    EXPECT_TRUE(item("Save as"));
    EXPECT_TRUE(item(fmt::format("<name>.ron in {}", (tmp.path() / "scenes").string())));
    ASSERT_TRUE(harness->click("OK"));
    harness->frame();
    EXPECT_TRUE(text_of(theirs) == before);
    EXPECT_TRUE(editor->naming);
    EXPECT_TRUE(item("challenge.ron is there already: OK again replaces it"));
    ASSERT_TRUE(harness->click("OK"));
    EXPECT_FALSE(editor->naming);
    EXPECT_TRUE(text_of(theirs) == *editor->scene.to_ron());
    EXPECT_EQ(editor->name, "challenge");
    EXPECT_FALSE(editor->dirty());
}

TEST_F(Dialogs, BadNamesLeaveOkDisabledAndEnterDoesNothing) {
    start(tmp.path() / "scenes");
    for (const char* bad : {"hud.two", "a/b", "a\\b", "   "}) {
        editor->naming = bad;
        editor->naming_new = true;
        settle();
        const gui::Item* ok = item("OK");
        ASSERT_TRUE(ok) << bad;
        EXPECT_FALSE(ok->enabled) << bad;
        harness->input.keys_pressed = {gui::Key::Enter};
        harness->frame();
        harness->frame();
        harness->click("OK");
        EXPECT_EQ(editor->naming, std::optional<std::string>(bad));
        EXPECT_EQ(editor->name, "match") << bad;

        // Escape closes the dialog without a new scene.
        harness->input.keys_pressed = {gui::Key::Escape};
        harness->frame();
        harness->frame();
        EXPECT_FALSE(editor->naming) << bad;
        EXPECT_EQ(editor->name, "match");
    }

    // Enter takes a typed name, trimmed.
    editor->naming = "";
    settle();
    EXPECT_FALSE(item("OK")->enabled);
    ASSERT_TRUE(harness->type("##scene name", "  hud two "));
    EXPECT_EQ(editor->naming, std::optional<std::string>("  hud two "));
    EXPECT_TRUE(item("OK")->enabled);
    EXPECT_TRUE(item("New scene"));
    harness->input.keys_pressed = {gui::Key::Enter};
    harness->frame();
    harness->frame();
    EXPECT_FALSE(editor->naming);
    EXPECT_EQ(editor->name, "hud two");
    EXPECT_EQ(editor->status, "New scene hud two: Save writes it");
    EXPECT_TRUE(editor->scene == zvk_hud::Scene{});
}

TEST_F(Dialogs, NoCheckpointWhileTheButtonIsHeld) {
    start(std::nullopt, "empty");
    harness->input.buttons[0] = true;
    harness->frame();
    editor->scene.design[0] = 10;
    harness->frame();
    harness->frame();
    EXPECT_TRUE(editor->undo_list.empty());
    harness->input.buttons[0] = false;
    harness->frame();
    ASSERT_EQ(editor->undo_list.size(), 1u);
    EXPECT_EQ(editor->committed.design[0], 10.0f);
}

}  // namespace
}  // namespace zvk_studio::app
