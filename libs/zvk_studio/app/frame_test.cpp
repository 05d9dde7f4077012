// The studio's frame driven through the headless harness as a user's hand
// would: the modes' keys, the titles, the menus, the toolbar and header.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gui/menus.hpp"
#include "gui/widgets.hpp"
#include "testing/gui_harness.hpp"
#include "testing/pack_writer.hpp"
#include "testing/png_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_studio/app/editor.hpp"

namespace zvk_studio::app {
namespace {

namespace fs = std::filesystem;
using gui::Key;

// Two elements at the top level, the second locked.
zvk_hud::Scene two_elements() {
    zvk_hud::Scene scene;
    zvk_hud::Element free;
    free.name = "free";
    free.position = {100, 100};
    zvk_hud::Element locked = free;
    locked.name = "locked";
    locked.locked = true;
    scene.elements = {free, locked};
    return scene;
}

// A test may set up files first, then calls start(), which builds editor and harness; nothing that
// reads either works before that. The harness calls back into this fixture on every frame, so a
// test can change editor's fields directly and see the result after the next frame().
class StudioFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // Unsets one variable and points the other at a folder the fixture never creates, so that
        // values set on the machine running the tests do not reach the editor.
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_LIBRARY", (tmp.path() / "no-library").string());
        vfs.emplace(std::move(*zvk_assets::vfs::Vfs::open(tmp.path())));
        // start() opens this file by the name "match", so it has to exist before Editor::create
        // runs. The titles and the "match copy" name expected below come from it too.
        tmp.write("scenes/match.ron", *two_elements().to_ron());
    }

    void start(Mode mode = Mode::Hud) {
        editor.emplace(Editor::create(*vfs, tmp.path() / "scenes", "match", {}, {}, mode));
        auto made = zvk_testing::Harness::start_frames(
            [this](gui::Context& c) {
                editor->ui(c);
                // A text field of its own, to hold the keyboard.
                gui::floating_window(c, {"probe", false, {220, 80}}, probe_open,
                                     [&] { gui::text_field(c, "##probe", probe_text); });
            },
            {1600, 960});
        ASSERT_TRUE(made) << made.error();
        harness = std::move(*made);
        // The pointer rests on the canvas, near the middle of the 1600 x 960 window. Exactly one
        // title has been sent by the end of the two frames, which the title test counts from.
        harness->input.pointer = gui::Vec2{800, 500};
        harness->frame();
        harness->frame();
    }

    // One frame with `keys` pressed and those modifiers held.
    void keys(std::vector<Key> pressed, bool command = false, bool shift = false) {
        harness->input.keys_pressed = std::move(pressed);
        // ctrl and command go together: the shortcut functions read command alone. The modifiers
        // are put back after the frame, or the next plain frame() would still run with them held.
        harness->input.modifiers = {.ctrl = command, .shift = shift, .command = command};
        harness->frame();
        harness->input.modifiers = {};
    }

    // Set probe_open and run a frame before calling this, or the field is not there to click. The
    // last check matters most: wants_keyboard() is the very condition that silences the shortcut
    // functions.
    void focus_probe() {
        ASSERT_TRUE(harness->click("##probe"));
        harness->frame();
        ASSERT_TRUE(harness->context().wants_keyboard());
    }

    // Clicks `menu` open; its entries are in the widget log.
    void open_menu(const std::string& menu) {
        // Starts from no open menu, whatever the test did before. The frame after the click draws
        // the entries, so that item() and click() can find them.
        close_menus();
        ASSERT_TRUE(harness->click(menu)) << menu;
        harness->frame();
    }
    // A click on the status bar, where it selects nothing (the canvas would).
    void close_menus() {
        // Six pixels above the window's bottom edge. The button is down for one frame and up for
        // the next, which together make the click.
        harness->input.pointer = gui::Vec2{800, 954};
        harness->input.buttons[0] = true;
        harness->frame();
        harness->input.buttons[0] = false;
        harness->frame();
    }

    // Ctrl and a click open a number field for typing; Enter takes it.
    void type_number(const std::string& id, const std::string& text) {
        // Each stage needs a frame of its own: hover, Ctrl and press, release, text, Enter. The
        // text is sent only after the click has turned the field into a text box, and a last frame
        // lets the editor draw with the new value.
        ASSERT_TRUE(harness->hover(id)) << id;
        harness->frame();
        harness->input.modifiers.ctrl = true;
        harness->input.buttons[0] = true;
        harness->frame();
        harness->input.buttons[0] = false;
        harness->input.modifiers.ctrl = false;
        harness->frame();
        harness->input.text = text;
        harness->frame();
        harness->input.keys_pressed = {Key::Enter};
        harness->frame();
        harness->frame();
    }

    // Null when no widget in the log has this text, which is how the tests tell that something is
    // not shown.
    const gui::Item* item(const std::string& text) const { return harness->recorder.find(text); }
    // A missing entry fails the test here. Without that, the false returned for it would let
    // EXPECT_FALSE(enabled(...)) pass for an entry that was never drawn.
    bool enabled(const std::string& text) const {
        const gui::Item* i = item(text);
        EXPECT_TRUE(i) << text;
        return i && i->enabled;
    }
    // Reads the element's box against the scene's design size, so the arrow tests compare where
    // the element ends up and not how the move is stored.
    float left_edge(std::size_t at) const {
        return editor->scene.elements.at(at).local_box(editor->scene.design)[0];
    }

    // Each member leans on those above it: tmp's folder holds what vfs and editor open, and the
    // harness's callback draws editor. Destruction runs from the bottom up, so the harness goes
    // before the editor, and the editor before the vfs it was created with.
    zvk_testing::TempDir tmp;
    zvk_testing::ScopedEnv env;
    // Optional because SetUp() and start() fill these in, the editor only once a test has chosen
    // its mode.
    std::optional<zvk_assets::vfs::Vfs> vfs;
    std::optional<Editor> editor;
    std::unique_ptr<zvk_testing::Harness> harness;
    // Off by default, so that the probe window covers nothing and takes no focus in tests that do
    // not ask for it.
    bool probe_open = false;
    std::string probe_text;
};

TEST_F(StudioFrame, HudKeysWaitForTheFieldButDropsDoNot) {
    zvk_testing::PngPicture picture{.width = 40, .height = 30};
    // 4800 samples, four for each of the 1200 pixels.
    picture.samples.assign(40 * 30 * 4, 90);
    const fs::path png = tmp.write("elsewhere/under.png", zvk_testing::write_png(picture));
    const fs::path scene = tmp.write("elsewhere/other.ron", "(design: (100.0, 50.0))");
    start();
    editor->scene.elements.pop_back();
    // This frame lets the editor notice the removal and record an undo step. Without a step to
    // undo, the Ctrl+Z check below would pass even if the key got through.
    harness->frame();
    probe_open = true;
    harness->frame();
    focus_probe();
    // Ctrl+Z and a dropped picture in one frame.
    harness->input.dropped = {png};
    keys({Key::Z}, true);
    // One element means the key was ignored; an undo would have brought back the second.
    EXPECT_EQ(editor->scene.elements.size(), 1u) << "Ctrl+Z with a field focused undid";
    ASSERT_TRUE(editor->background) << editor->status;
    EXPECT_EQ(editor->background->name, "under.png");

    // The probe still has the keyboard here. The scene takes its name from the file's stem, and
    // the last check shows that opening it did not move the focus.
    harness->input.dropped = {scene};
    harness->frame();
    EXPECT_EQ(editor->name, "other");
    EXPECT_TRUE(harness->context().wants_keyboard());
}

TEST_F(StudioFrame, HudKeys) {
    start();
    // Undo, and Ctrl+Shift+Z to redo.
    editor->scene.elements.pop_back();
    // The edit was made straight on the scene, so a frame has to pass before there is a step to
    // undo.
    harness->frame();
    keys({Key::Z}, true);
    EXPECT_EQ(editor->scene.elements.size(), 2u);
    keys({Key::Z}, true, true);
    EXPECT_EQ(editor->scene.elements.size(), 1u);
    keys({Key::Y}, true);
    EXPECT_EQ(editor->scene.elements.size(), 1u) << "nothing left to redo";
    // Checks the order within a frame: undo gives 2 elements, then redo gives 1. The other way
    // round, redo would find nothing and undo would leave 2.
    keys({Key::Z, Key::Y}, true);
    EXPECT_EQ(editor->scene.elements.size(), 1u) << "undone, then redone in one frame";
    keys({Key::Z}, true);
    ASSERT_EQ(editor->scene.elements.size(), 2u);

    // F fits; Ctrl+F does not.
    editor->view.zoom = 2.0f;
    editor->view.pan = {5, 5};
    keys({Key::F}, true);
    EXPECT_EQ(editor->view.zoom, 2.0f);
    keys({Key::F});
    // Fitted is stored as no zoom at all, not as a number, with the pan back at zero.
    EXPECT_FALSE(editor->view.zoom);
    EXPECT_EQ(editor->view.pan, (std::array<float, 2>{0, 0}));

    // Escape ends a pick with nothing selected.
    editor->pick = Pick{};
    keys({Key::Escape});
    EXPECT_FALSE(editor->pick);

    // Arrows: 1 unit, 10 with Shift; a locked element stays.
    editor->selection = zvk_hud::Path{0};
    const float x = left_edge(0);
    keys({Key::Left}, false, true);
    EXPECT_EQ(left_edge(0), x - 10);
    // Shift+Left took 10 off, and this puts 1 back: x - 10 + 1 is x - 9.
    keys({Key::Right});
    EXPECT_EQ(left_edge(0), x - 9);
    editor->selection = zvk_hud::Path{1};
    const float locked = left_edge(1);
    keys({Key::Left}, false, true);
    EXPECT_EQ(left_edge(1), locked);

    // Delete takes the selection away.
    keys({Key::Delete});
    // The selection is still the locked element, so a lock holds off the arrows but not Delete.
    EXPECT_EQ(editor->scene.elements.size(), 1u);
    EXPECT_FALSE(editor->selection);
}

TEST_F(StudioFrame, LookKeysStepThroughTheSnapshots) {
    start(Mode::Looks);
    const zvk_render::remaster::Settings before = editor->looks.settings;
    zvk_render::remaster::Settings older = before;
    older.sun += 1;
    // The snapshot is put into the list by hand. It differs from the current settings in sun
    // alone, so comparing whole settings tells which of the two is in force.
    editor->looks.undo = {older};
    keys({Key::Z});
    EXPECT_EQ(editor->looks.undo.size(), 1u) << "Z without Ctrl";
    keys({Key::Z}, true);
    EXPECT_TRUE(editor->looks.settings == older);
    // Undo makes the two change places: the snapshot becomes current, and the settings it replaced
    // wait in redo for Ctrl+Shift+Z.
    EXPECT_EQ(editor->looks.redo.size(), 1u);
    EXPECT_TRUE(editor->looks.dirty());
    EXPECT_EQ(harness->titles.back(), "ZVK HUD editor: 's look *");
    keys({Key::Z}, true, true);
    EXPECT_TRUE(editor->looks.settings == before);
    EXPECT_EQ(editor->looks.undo.size(), 1u);
    EXPECT_TRUE(editor->looks.redo.empty());
}

TEST_F(StudioFrame, PacksCtrlSSavesADirtyPackWhateverHasTheKeyboard) {
    const fs::path folder = zvk_testing::write_pack(tmp.path() / "work" / "edit", {.id = "test.edit"});
    start(Mode::Packs);
    EXPECT_FALSE(item("Play it")) << "no pack, no build tab";
    editor->packs.open(folder);
    ASSERT_TRUE(editor->packs.pack) << editor->packs.status;
    editor->packs.tab = zvk_studio::packs::Tab::Build;
    probe_open = true;
    harness->frame();
    EXPECT_EQ(harness->titles.back(), "ZVK Studio: Test pack");
    EXPECT_TRUE(item("Play it")) << "the workbench's build tab";

    focus_probe();
    // A marker text: a save writes its own message to status, so finding this one unchanged shows
    // that no save ran. The probe has the keyboard from here to the end of the test.
    editor->packs.status = "untouched";
    keys({Key::S}, true);
    EXPECT_EQ(editor->packs.status, "untouched") << "a clean pack is not saved";

    editor->packs.manifest.name = "Renamed";
    harness->frame();
    // The title keeps the name the pack was saved under and adds the mark; the new name shows only
    // after the save.
    EXPECT_EQ(harness->titles.back(), "ZVK Studio: Test pack *");
    keys({Key::S}, true);
    EXPECT_EQ(editor->packs.status, fmt::format("Saved {}.", (folder / "pack.ron").string()));
    EXPECT_FALSE(editor->packs.dirty());
    EXPECT_EQ(harness->titles.back(), "ZVK Studio: Renamed");
}

TEST_F(StudioFrame, TitlesFollowTheModeAndTheMarkAndAreSentOnChange) {
    start();
    ASSERT_EQ(harness->titles, std::vector<std::string>{"ZVK HUD editor: match.ron"});
    editor->scene.elements.pop_back();
    harness->frame();
    // The second frame has nothing new to tell. If titles were sent every frame, the count below
    // would be 3 and not 2.
    harness->frame();
    EXPECT_EQ(harness->titles.back(), "ZVK HUD editor: match.ron *");
    EXPECT_EQ(harness->titles.size(), 2u);

    ASSERT_TRUE(harness->click("Resource packs"));
    EXPECT_EQ(editor->mode, Mode::Packs);
    // No frame() is needed first: click() runs frames itself, so the new mode's title is already
    // out when it returns.
    EXPECT_EQ(harness->titles.back(), "ZVK Studio: no pack");
    EXPECT_EQ(editor->title, "ZVK Studio: no pack");
    EXPECT_EQ(harness->titles.size(), 3u);

    ASSERT_TRUE(harness->click("Front-end screens"));
    EXPECT_EQ(harness->titles.back(), "ZVK HUD editor: the front end's screens");
    // A session made by hand with one hidden object is enough to differ from the saved state and
    // earn the mark.
    editor->screens.session.emplace().current[1].objects.push_back({.id = 7, .hidden = true});
    harness->frame();
    EXPECT_EQ(harness->titles.back(), "ZVK HUD editor: the front end's screens *");
    for (int i = 0; i < 3; ++i)
        harness->frame();
    // The five are: match.ron, match.ron with the mark, no pack, the screens, and the screens with
    // the mark.
    EXPECT_EQ(harness->titles.size(), 5u) << "a title is sent only when it changes";

    // Each mode keeps its state.
    ASSERT_TRUE(harness->click("HUD scenes"));
    EXPECT_EQ(editor->scene.elements.size(), 1u);
    EXPECT_EQ(harness->titles.back(), "ZVK HUD editor: match.ron *");
    EXPECT_TRUE(editor->screens.dirty());
}

TEST_F(StudioFrame, SceneMenu) {
    start();
    open_menu("Scene");
    EXPECT_FALSE(enabled("Revert")) << "just opened";
    close_menus();
    editor->scene.elements[0].position[0] += 5;
    harness->frame();
    open_menu("Scene");
    EXPECT_TRUE(enabled("Revert"));
    close_menus();
    keys({Key::Z}, true);
    open_menu("Scene");
    // Revert follows dirty(), which goes by whether the scene differs from the opened one, not by
    // whether edits were made; a redo step is still waiting here.
    EXPECT_FALSE(enabled("Revert")) << "undone back to the opened scene";

    // Copy as RON.
    ASSERT_TRUE(harness->click("Copy as RON"));
    EXPECT_EQ(harness->clipboard, *editor->scene.to_ron());
    EXPECT_EQ(editor->status, "Copied the scene as RON");
    harness->frame();
    EXPECT_FALSE(item("Revert")) << "the menu closed";

    // A scene the writer refuses: 70 groups, one inside the other.
    zvk_hud::Element deep;
    // Each pass wraps the element so far in a new one. Seventy groups are enough to pass the
    // writer's 128 levels because a group takes up more than one level in the text.
    for (int i = 0; i < 70; ++i) {
        zvk_hud::Element outer;
        outer.children.push_back(std::move(deep));
        deep = std::move(outer);
    }
    editor->scene.elements = {deep};
    harness->clipboard = "kept";
    open_menu("Scene");
    ASSERT_TRUE(harness->click("Copy as RON"));
    EXPECT_EQ(harness->clipboard, "kept");
    // The writer's own error text becomes the status, and the clipboard keeps the marker set
    // above.
    EXPECT_EQ(editor->status, "nesting deeper than 128 levels");

    // New... and Save as... open the name dialog.
    open_menu("Scene");
    ASSERT_TRUE(harness->click("Save as..."));
    // Save as... offers the current name with " copy" added. naming_new is what tells it from
    // New..., as both fill the same naming.
    EXPECT_EQ(editor->naming, "match copy");
    EXPECT_FALSE(editor->naming_new);
}

TEST_F(StudioFrame, EditMenuWantsASelection) {
    start();
    open_menu("Edit");
    // The first three are grey for want of a selection, Undo because nothing has been edited yet.
    for (const char* entry : {"Duplicate    Ctrl+D", "Mirrored copy    Ctrl+M", "Delete    Del", "Undo    Ctrl+Z"})
        EXPECT_FALSE(enabled(entry)) << entry;
    // Adding needs no selection; with one, the new element can go inside it, as the end of this
    // test shows.
    for (const char* entry : {"Group", "Image...", "Number"})
        EXPECT_TRUE(enabled(entry)) << entry;
    close_menus();
    editor->selection = zvk_hud::Path{0};
    open_menu("Edit");
    ASSERT_TRUE(enabled("Duplicate    Ctrl+D"));
    ASSERT_TRUE(harness->click("Mirrored copy    Ctrl+M"));
    EXPECT_EQ(editor->scene.elements.size(), 3u);
    open_menu("Edit");
    ASSERT_TRUE(harness->click("Group"));
    // The mirrored copy went in at index 1 and was selected, so the new group lands inside it at
    // {1, 0} and the top level stays at three.
    EXPECT_EQ(editor->scene.elements.size(), 3u);
    EXPECT_EQ(editor->selection, (zvk_hud::Path{1, 0})) << "into the selected group";
    EXPECT_EQ(editor->scene.get(*editor->selection)->name, "Group");
}

TEST_F(StudioFrame, ViewMenuBackgroundRow) {
    zvk_testing::PngPicture picture{.width = 40, .height = 30};
    picture.samples.assign(40 * 30 * 4, 90);
    const fs::path png = tmp.write("pics/x.png", zvk_testing::write_png(picture));
    start();
    editor->view.zoom = 3.0f;
    open_menu("View");
    // With no background, menus() leaves out its name, slider and button altogether instead of
    // greying them.
    EXPECT_FALSE(item("No background"));
    EXPECT_FALSE(item("opacity"));
    ASSERT_TRUE(harness->click("Actual pixels"));
    EXPECT_EQ(editor->view.zoom, 1.0f);

    // Blanks, then quotes, come off.
    editor->background_path = fmt::format("  \"{}\"  ", png.string());
    open_menu("View");
    ASSERT_TRUE(harness->click("Load"));
    ASSERT_TRUE(editor->background) << editor->status;
    EXPECT_EQ(editor->background->name, "x.png");
    EXPECT_TRUE(item("No background")) << "the menu stays open";
    EXPECT_TRUE(item("opacity"));
    ASSERT_TRUE(harness->click("No background"));
    EXPECT_FALSE(editor->background);

    // show_boxes starts out on, so one click turns it off. The menu stays open after it, which
    // lets the next click reach Fit without opening the menu again.
    ASSERT_TRUE(harness->click("Every element's box"));
    EXPECT_FALSE(editor->show_boxes);
    ASSERT_TRUE(harness->click("Fit    F"));
    EXPECT_FALSE(editor->view.zoom);
}

TEST_F(StudioFrame, ScreensMenuSavesOnceThereIsAChange) {
    start(Mode::Screens);
    // Starts with an empty session made by hand, which has no changes, so Save is grey.
    editor->screens.session.emplace();
    open_menu("Screens");
    EXPECT_FALSE(enabled("Save    Ctrl+S"));
    // In this mode menus() draws its one menu and returns before the scene editor's three.
    EXPECT_FALSE(item("Scene"));
    EXPECT_FALSE(item("Edit"));
    editor->screens.session->current[1].objects.push_back({.id = 7, .hidden = true});
    harness->frame();
    EXPECT_TRUE(enabled("Save    Ctrl+S"));
    editor->screens.status = "before";
    ASSERT_TRUE(harness->click("Save    Ctrl+S"));
    // Checks only that save() put some text in status, whether it reports success or failure.
    EXPECT_NE(editor->screens.status, "before") << "the session's save text";
}

TEST_F(StudioFrame, ScreenKeys) {
    start(Mode::Screens);
    screens::Session& session = editor->screens.session.emplace();
    session.selection = screens::Selection{1, 7};
    // Looks the object's change up afresh for every check, so each one sees the state after the
    // latest key.
    const auto object = [&] { return session.change(1, 7); };
    keys({Key::Right}, false, true);
    EXPECT_EQ(object().offset, (std::pair<float, float>{10, 0}));
    keys({Key::Up});
    // Up is a negative y: the offset grows downwards.
    EXPECT_EQ(object().offset, (std::pair<float, float>{10, -1}));
    keys({Key::Plus});
    EXPECT_FLOAT_EQ(object().scale, 1.01f);
    keys({Key::Minus}, false, true);
    // 0.918 agrees with 1.01 / 1.1, which is 0.91818, rounded to three decimals.
    EXPECT_FLOAT_EQ(object().scale, 0.918f);

    // The four key presses above make up a single undo step: one Ctrl+Z takes the offset from {10,
    // -1} straight back to {0, 0}, and one redo brings it all back.
    keys({Key::Z}, true);
    EXPECT_EQ(object().offset, (std::pair<float, float>{0, 0})) << "the uncommitted edits undone";
    keys({Key::Z}, true, true);
    EXPECT_EQ(object().offset, (std::pair<float, float>{10, -1}));
    keys({Key::Z}, true);
    keys({Key::Y}, true);
    EXPECT_EQ(object().offset, (std::pair<float, float>{10, -1}));

    keys({Key::Escape});
    EXPECT_FALSE(session.selection);
    keys({Key::Left});
    EXPECT_EQ(object().offset, (std::pair<float, float>{10, -1})) << "nothing selected, nothing moves";

    // The keys wait while a field has the keyboard.
    session.selection = screens::Selection{1, 7};
    probe_open = true;
    harness->frame();
    focus_probe();
    keys({Key::Left});
    EXPECT_EQ(object().offset, (std::pair<float, float>{10, -1}));
}

TEST_F(StudioFrame, Toolbar) {
    start();
    // The combo's text is a preset's label when the size matches one, else the bare numbers. It is
    // empty if the combo is not drawn.
    const auto shown = [&] { return item("##screen") ? item("##screen")->text : std::string(); };
    EXPECT_EQ(shown(), "1920 x 1080 (16:9)");
    editor->screen = {1000, 700};
    harness->frame();
    EXPECT_EQ(shown(), "1000 x 700");

    type_number("##width", "30");
    // The field's range is 64 to 8192, so 30 comes up to 64 and 9000 down to 8192.
    EXPECT_EQ(editor->screen[0], 64u);
    type_number("##width", "9000");
    EXPECT_EQ(editor->screen[0], 8192u);
    type_number("##height", "1080");
    EXPECT_EQ(editor->screen[1], 1080u);

    editor->screen = {1920, 1080};
    editor->view.zoom = 2.0f;
    editor->view.pan = {3, 4};
    harness->frame();
    ASSERT_TRUE(harness->click("Swap"));
    EXPECT_EQ(editor->screen, (std::array<std::uint32_t, 2>{1080, 1920}));
    // The combo is drawn before the Swap button, so a frame has to pass before its text is sure to
    // show the new size.
    harness->frame();
    EXPECT_EQ(shown(), "1080 x 1920");
    EXPECT_FALSE(editor->view.zoom);
    EXPECT_EQ(editor->view.pan, (std::array<float, 2>{0, 0}));

    ASSERT_TRUE(harness->click("1:1"));
    EXPECT_EQ(editor->view.zoom, 1.0f);
    ASSERT_TRUE(harness->click("Fit"));
    EXPECT_FALSE(editor->view.zoom);
    EXPECT_TRUE(item("Zoom 100%"));

    // A preset from the list.
    ASSERT_TRUE(harness->click("##screen"));
    harness->frame();  // the list sizes itself
    ASSERT_TRUE(harness->click("640 x 480 (4:3, the original's)"));
    EXPECT_EQ(editor->screen, (std::array<std::uint32_t, 2>{640, 480}));

    // Record keys: the colour of its dot.
    const auto dot = [&] {
        // Finds the dot by its radius, which the recorder keeps as the x of a circle's second
        // point. The 5 has to match the radius the toolbar paints with.
        for (const gui::Shape& s : harness->recorder.shapes)
            if (s.kind == gui::ShapeKind::CircleFilled && s.points.at(1).x == 5) return s.colours.front();
        return gui::Rgba{};
    };
    // The same numbers as the toolbar's recording colour; change the two together.
    EXPECT_NE(dot(), (gui::Rgba{227, 108, 92, 255}));
    ASSERT_TRUE(harness->click("     Record keys"));
    EXPECT_TRUE(editor->record_keys);
    // The toolbar picks the colour before it draws the toggle, so the click shows in the dot one
    // frame later.
    harness->frame();
    EXPECT_EQ(dot(), (gui::Rgba{227, 108, 92, 255}));
}

TEST_F(StudioFrame, HeaderHelpAndStatusBar) {
    start();
    ASSERT_TRUE(harness->click("Help"));
    EXPECT_TRUE(editor->help_open);
    ASSERT_TRUE(harness->click("Help"));
    EXPECT_TRUE(editor->help_open) << "Help never closes the window";
    bool keys_sentence = false;
    // The whole help text is one label, so the sentence is searched for inside each item. The line
    // breaks at both ends check that it stands as its own paragraph.
    for (const gui::Item& i : harness->recorder.items)
        keys_sentence |= i.text.find("\n\nKeys: Ctrl+S save, Ctrl+Z / Ctrl+Y undo and redo, Ctrl+D duplicate, Ctrl+M "
                                     "mirrored copy, Del delete, arrows nudge (Shift: 10 units), Esc deselect.\n\n") !=
                         std::string::npos;
    EXPECT_TRUE(keys_sentence);

    zvk_hud::Scene scene;
    scene.design = {640, 480};
    scene.scale = zvk_hud::ScaleRule::ShortestSide;
    // The scale follows the shorter side: 1080 / 480 is 2.25 pixels a unit, so 1920 pixels make
    // 853.3 units across, shown as 853.
    editor->frame = scene.evaluate({1920, 1080}, editor->values, true);
    harness->frame();
    EXPECT_TRUE(item("canvas 853 x 480 units, 2.250 px a unit"));
    EXPECT_TRUE(item(editor->status)) << editor->status;
    editor->view.pointer = std::array<float, 2>{45, 9};
    harness->frame();
    // Pixels divided by the scale: 45 / 2.25 is 20 and 9 / 2.25 is 4.
    EXPECT_TRUE(item("   45.0     9.0 px     20.0     4.0 units"));
}

}  // namespace
}  // namespace zvk_studio::app
