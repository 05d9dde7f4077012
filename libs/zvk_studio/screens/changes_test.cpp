// The changes list: its summaries, and its buttons in the headless harness
// over a session on a copy of the synthetic game data.
#include "zvk_studio/screens/changes.hpp"

#include <gtest/gtest.h>

#include "gui/panels.hpp"
#include "testing/gui_harness.hpp"
#include "testing/screen_session.hpp"

namespace zvk_studio::screens {
namespace {

namespace layouts = zvk_frontend::layouts;

// The layer hash of "bg", which the tests below edit and which has no listed changes at the start.
constexpr std::uint32_t kBg = 0x841DFDDE;

// Checks the wording of `summary` alone, without a session or a window.
TEST(ScreenChanges, SummariesInTheirOrder) {
    struct Case {
        layouts::ObjectLayout object;
        std::string want;
    };
    // The cases cover the order of the parts, an offset that rounds to +0.0 but still counts as
    // moved, and the cut of long text. The accented text must come through whole though it takes
    // two bytes a letter, and a line feed must turn into a blank. The last four pair the pin kinds
    // so that each axis is seen to use its own words.
    const Case cases[] = {
        {{.offset = {12, -3.5f}, .hidden = true, .scale = 1.5f}, "hidden, moved +12.0, -3.5, x1.5"},
        {{.offset = {0, 0.04f}}, "moved +0.0, +0.0"},
        {{.text = "Twenty-eight characters long"}, "\"Twenty-eight chara...\""},
        {{.text = "Eighteen\ncharacte"}, "\"Eighteen characte\""},
        {{.text = "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
         "\"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\""},
        {{.image = "crop:moon"}, "picture crop:moon"},
        {{.image = "images/badge.1.png"}, "picture badge.1"},
        {{.scale = 2, .pin_x = layouts::Edge::start(), .pin_y = layouts::Edge::end()}, "x2, left, bottom"},
        {{.pin_x = layouts::Edge::end(), .pin_y = layouts::Edge::fraction(0.25f)}, "right, anchored 0.25 down"},
        {{.pin_x = layouts::Edge::fraction(1), .pin_y = layouts::Edge::stretch()}, "anchored 1 across, stretched down"},
        {{.pin_x = layouts::Edge::stretch(), .pin_y = layouts::Edge::start()}, "stretched across, top"},
    };
    for (const Case& c : cases) EXPECT_EQ(summary(c.object), c.want);
}

// Runs the real list in a headless window over a session on copied data, so saving writes only to
// the copy.
class ScreenChangesList : public ::testing::Test {
protected:
    // The frame function reads `screens` anew each time, so the session can be started after the
    // harness. The extra frame then fills the recorder with the list the tests look at.
    void SetUp() override {
        auto made = zvk_testing::Harness::start_frames([this](gui::Context& c) {
            gui::central_panel(c, {}, [&](gui::Rect) { changes(c, screens); });
        }, {900, 700});
        ASSERT_TRUE(made) << made.error();
        harness = std::move(*made);
        zvk_testing::ScreenData::running(screens);
        harness->frame();
    }

    // A missing item fails the test and also returns false, so an expectation of "not enabled"
    // cannot pass quietly on a misspelt label.
    bool enabled(const std::string& item) {
        const gui::Item* found = harness->recorder.find(item);
        EXPECT_TRUE(found) << item;
        return found && found->enabled;
    }

    // The order of these members matters: `screens` is made from `data`, and `harness`, whose
    // frame function uses `screens`, is destroyed first.
    zvk_testing::ScreenData data;
    Screens screens = data.make();
    std::unique_ptr<zvk_testing::Harness> harness;
};

// Follows one session through edit, select, save, further edit, revert and undo. Each action is
// followed by a frame, because the recorder holds what the last drawn frame showed.
TEST_F(ScreenChangesList, ListsEditsAtOnceAndSavesAndReverts) {
    Session& s = *screens.session;
    EXPECT_FALSE(enabled("Save    Ctrl+S"));
    EXPECT_FALSE(enabled("Revert"));
    EXPECT_EQ(harness->recorder.find("Revert")->hover_text, "Back to the files as saved");
    ASSERT_TRUE(harness->recorder.find(
        "Saved to " + data.own().string() +
        " (one file per layer, the crops, the PNGs in images/): what the packs under it do not have already. The game "
        "reads them again when they change."));
    // The packs' own layouts are listed, the title's pictures among them.
    EXPECT_TRUE(harness->recorder.find("title"));
    EXPECT_TRUE(harness->recorder.find("  + Badge (badge)"));
    // "bg" has nothing to list yet, so its heading must be absent; it appears below once it is
    // edited.
    EXPECT_FALSE(harness->recorder.find("bg"));

    // All writes through `edit` come before the next `object_mut`, which may add an object to the
    // same layer.
    layouts::ObjectLayout& edit = s.object_mut(kBg, 0x65);
    edit.hidden = true;
    edit.offset = {12, -3.5f};
    edit.scale = 1.5f;
    s.object_mut(kBg, 0x66).text = "Twenty-eight characters long";
    // There was no `apply` before this frame: list and buttons must follow the table alone.
    harness->frame();
    EXPECT_TRUE(harness->recorder.find("bg"));
    const std::string row = "  Sprite 00000065: hidden, moved +12.0, -3.5, x1.5";
    ASSERT_TRUE(harness->recorder.find(row));
    EXPECT_TRUE(harness->recorder.find("  Sprite 00000066: \"Twenty-eight chara...\""));
    EXPECT_TRUE(enabled("Save    Ctrl+S"));
    EXPECT_TRUE(enabled("Revert"));

    ASSERT_TRUE(harness->click(row));
    harness->frame();
    // The click on the row must give the pair of layer hash and object id that the rest of the
    // mode works on.
    EXPECT_EQ(s.selection, (Selection{kBg, 0x65}));
    EXPECT_EQ(harness->recorder.find(row)->selected, true);

    ASSERT_TRUE(harness->click("Save    Ctrl+S"));
    harness->frame();
    EXPECT_EQ(screens.status, "Saved " + (data.own() / "bg.ron").string());
    EXPECT_FALSE(enabled("Save    Ctrl+S"));

    // Revert after a further edit: back to what was saved, both off again.
    s.object_mut(kBg, 0x65).hidden = false;
    // Removing a crop as well shows that Revert brings back the crops and not just the layout
    // table.
    s.crops.erase("moon");
    s.apply();
    harness->frame();
    ASSERT_TRUE(harness->click("Revert"));
    harness->frame();
    EXPECT_TRUE(s.change(kBg, 0x65).hidden);
    EXPECT_TRUE(s.crops.contains("moon"));
    // Looks into the running host, not the table: this holds only if Revert also applied what it
    // restored.
    EXPECT_TRUE(s.flow.host.adjustments.at({kBg, 0x65}).hidden);
    EXPECT_FALSE(enabled("Save    Ctrl+S"));
    EXPECT_FALSE(enabled("Revert"));
    // The revert is one undo step.
    s.commit_now();
    // The list never commits by itself, so the call above stands for the end of the gesture.
    s.undo_step();
    EXPECT_FALSE(s.change(kBg, 0x65).hidden);
}

TEST_F(ScreenChangesList, WithoutAPackItSaysSo) {
    // The session is restarted after the pack is dropped so that it is built without one.
    screens.pack.reset();
    screens.restart();
    harness->frame();
    EXPECT_TRUE(harness->recorder.find(
        "No pack is on to save into: turn one on, or make one, in the Packs mode; without one the screens are the "
        "original's."));
    // Without a session `changes` returns before its heading, so not even the title may be drawn.
    screens.session.reset();
    harness->frame();
    EXPECT_FALSE(harness->recorder.find("Changes"));
}

}  // namespace
}  // namespace zvk_studio::screens
