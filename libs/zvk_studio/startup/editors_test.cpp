// The editors' set-up in the headless harness, where the shell has no GPU.
#include "zvk_studio/startup/editors.hpp"

#include <gtest/gtest.h>

#include "testing/game_data/game_data.hpp"
#include "testing/gui_harness.hpp"
#include "testing/temp_dir.hpp"
#include "gui/panels.hpp"
#include "gui/widgets.hpp"
#include "zvk_studio/app/keys.hpp"
#include "zvk_studio/app/editor.hpp"

namespace {
namespace fs = std::filesystem;
using zvk_studio::app::Mode;

// Opened on first use and kept for the rest of the process, which meets Start's demand that `vfs`
// outlive the editors. Without a data folder a path that does not exist is opened instead, so the
// failure is reported by both expectations.
const zvk_assets::vfs::Vfs& game_data() {
    static const auto vfs = [] {
        const auto& folder = zvk_testing::game_data::shared_folder();
        EXPECT_TRUE(folder) << folder.error();
        auto opened = zvk_assets::vfs::Vfs::open(folder ? *folder : fs::path("/nonexistent"));
        EXPECT_TRUE(opened) << opened.error().text();
        return std::make_unique<zvk_assets::vfs::Vfs>(std::move(*opened));
    }();
    return *vfs;
}

// Starts the editors at the window's size and runs one frame, so that a test finds something drawn
// to look up or click. A failed start gives null, which each caller must check before going on.
std::unique_ptr<zvk_testing::Harness> started(zvk_studio::startup::Start start) {
    auto harness = zvk_testing::Harness::start(zvk_studio::startup::editors(std::move(start)), {1600, 960});
    EXPECT_TRUE(harness) << harness.error();
    if (!harness) return nullptr;
    (*harness)->frame();
    // The harness sits inside a Result, so returning it needs the explicit move; a unique_ptr
    // cannot be copied.
    return std::move(*harness);
}

TEST(StudioEditors, EveryModeOpensWithoutAGpu) {
    zvk_studio::startup::Start start;
    start.vfs = &game_data();
    start.scene = "match";
    start.screen = "boot";
    start.look = "stadium1";
    // The path need not exist: the test checks only that it reaches the screens editor unchanged.
    start.exe_candidates = {"/x/ZVK.exe"};
    start.mode = Mode::Looks;
    auto h = started(std::move(start));
    ASSERT_TRUE(h);
    // The cast to a reference throws when the application is of another type, which fails the test
    // at once.
    auto& app = dynamic_cast<zvk_studio::app::EditorApp&>(h->app()).editor;
    // No GPU render state: no exact painter, no preview.
    EXPECT_FALSE(app.screens.exact);
    EXPECT_FALSE(app.looks.render_state);
    EXPECT_EQ(app.screens.start, "boot");
    EXPECT_EQ(app.screens.exes, std::vector<fs::path>{"/x/ZVK.exe"});
    EXPECT_EQ(app.looks.stadium, "stadium1");
    EXPECT_EQ(app.mode, Mode::Looks);

    // In the order of Mode's values, since the loop compares the index with the mode: tab 0 must
    // give mode 0. A mode moved or added must be moved or added here as well.
    const std::vector<std::pair<std::string, std::string>> tabs = {
        {"HUD scenes", "The match's and the challenges' HUD (zvk-hud scenes)"},
        {"Front-end screens", "The menus, run by their own scripts: move or hide their objects"},
        {"Stadium looks", "Each stadium's remastered lighting and colour grade, over a live match"},
        {"Resource packs", "Make or change a pack: its contents, models, shaders; build and play it"},
    };
    // The editors start in Looks, tab 2, so every click in the loop changes the mode, the first
    // one included.
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        SCOPED_TRACE(tabs[i].first);
        ASSERT_TRUE(h->click(tabs[i].first));
        // One more frame, so that the recorder's items and shapes are read from a picture drawn
        // after the click.
        h->frame();
        EXPECT_EQ(static_cast<std::size_t>(app.mode), i);
        const gui::Item* tab = h->recorder.find(tabs[i].first);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->hover_text, tabs[i].second);
        EXPECT_EQ(tab->selected, true);
        // The selected tab alone has the gold fill.
        int gold = 0;
        for (const gui::Shape& shape : h->recorder.shapes)
            gold += shape.kind == gui::ShapeKind::RectFilled && shape.colours.front() == gui::Rgba{212, 166, 74, 255};
        // A count of 2 would mean that another tab had kept its fill, 0 that the chosen one had
        // not got it.
        EXPECT_EQ(gold, 1);
    }
}

TEST(StudioEditors, OpenWithoutAPackTellsWhyInThePacksStatus) {
    const zvk_testing::TempDir dir;
    zvk_studio::startup::Start start;
    start.vfs = &game_data();
    // The folder is empty, so there is no pack.ron to read and the opening must fail.
    start.open = dir.path();
    start.mode = Mode::Packs;
    auto h = started(std::move(start));
    ASSERT_TRUE(h);
    auto& app = dynamic_cast<zvk_studio::app::EditorApp&>(h->app()).editor;
    EXPECT_EQ(app.mode, Mode::Packs);
    EXPECT_FALSE(app.packs.pack);
    const std::string prefix = (dir.path() / "pack.ron").string() + ": ";
    EXPECT_EQ(app.packs.status.rfind(prefix, 0), 0u) << app.packs.status;
    // Something must follow the path as the reason, but its wording is left open. The next check
    // makes sure that the status is also shown, not merely stored.
    EXPECT_GT(app.packs.status.size(), prefix.size());
    EXPECT_NE(h->recorder.find(app.packs.status), nullptr);
}

TEST(StudioEditors, KeyPollsReadTheFrameUnlessAWidgetTypes) {
    std::optional<zvk_studio::app::HudKeys> hud;
    std::optional<zvk_studio::app::ScreenKeys> screens;
    std::string text;
    // Both results are overwritten in every frame, so after a frame they hold that frame's poll
    // alone. The field is drawn before the keys are polled.
    auto h = zvk_testing::Harness::start_frames(
        [&](gui::Context& context) {
            gui::central_panel(context, {}, [&](gui::Rect) { gui::text_field(context, "field", text); });
            hud = zvk_studio::app::hud_keys(context);
            screens = zvk_studio::app::screen_keys(context);
        },
        {640, 480});
    ASSERT_TRUE(h) << h.error();
    (*h)->frame();
    (*h)->input.keys_pressed = {gui::Key::Z, gui::Key::Delete, gui::Key::Plus};
    (*h)->input.modifiers.command = true;
    (*h)->frame();
    // An engaged optional means the keys were polled. Keys that were not pressed must then read
    // false, as y, shift and minus do below.
    ASSERT_TRUE(hud);
    ASSERT_TRUE(screens);
    EXPECT_TRUE(hud->command);
    EXPECT_TRUE(hud->z);
    EXPECT_TRUE(hud->del);
    EXPECT_FALSE(hud->y);
    EXPECT_FALSE(hud->shift);
    EXPECT_TRUE(screens->z);
    EXPECT_TRUE(screens->plus);
    EXPECT_FALSE(screens->minus);

    // While the field takes typed text the shortcuts are not polled.
    ASSERT_TRUE((*h)->click("field"));
    (*h)->input.keys_pressed = {gui::Key::Z};
    (*h)->frame();
    // The click gave the field the keyboard, so the same Z that counted as a shortcut before now
    // yields no poll at all, rather than one with z false.
    EXPECT_FALSE(hud);
    EXPECT_FALSE(screens);
}

}  // namespace
