// Hover texts and drags of the kit's widgets, read from the widget log.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/menus.hpp"
#include "gui/numbers.hpp"
#include "gui/panels.hpp"
#include "gui/widgets.hpp"
#include "testing/gui_harness.hpp"

namespace {

using gui::ItemKind;
using gui::Response;
using gui::Vec2;
using zvk_testing::Harness;

// Opens the harness without a panel and leaves the frames to the caller, so press can set the tick
// before its own. A failure marks the test failed and returns null. The callback usually captures
// the test's locals by reference, so these are declared before the harness.
std::unique_ptr<Harness> start(std::function<void(gui::Context&)> fn, Vec2 screen = {600, 900}) {
    auto made = Harness::start_frames(std::move(fn), screen);
    EXPECT_TRUE(made) << made.error();
    return made ? std::move(*made) : nullptr;
}

// Counts instead of finding the first, so that a tooltip drawn twice in one frame shows up as 2.
std::size_t tooltips(const gui::Recorder& r, const std::string& text) {
    return std::count_if(r.items.begin(), r.items.end(),
                         [&](const gui::Item& i) { return i.kind == ItemKind::Tooltip && i.text == text; });
}

// Hover texts are attached in two ways: to the widget just drawn, or to the Response it returned.
// Two widgets are disabled, since a disabled one must still explain itself.
TEST(GuiWidgetResponses, EveryWidgetKindShowsAndRecordsItsHoverTextEnabledOrNot) {
    bool flag = false, on = true;
    std::string text = "abc", lines = "a\nb";
    double number = 1, amount = 0.5;
    std::array<float, 3> rgb{1, 0, 0};
    std::array<float, 4> rgba{0, 1, 0, 1};
    auto h = start([&](gui::Context& c) {
        gui::central_panel(c, {}, [&](gui::Rect) {
            gui::label(c, "Anchors");
            gui::on_hover_text(c, "tip label");
            gui::on_hover_text(c, gui::selectable_label(c, false, "pick"), "tip selectable");
            gui::on_hover_text(c, gui::toggle(c, on, "Record keys"), "tip toggle");
            gui::on_hover_text(c, gui::small_button(c, "x", {false}), "tip small disabled");
            gui::on_hover_text(c, gui::check_box(c, flag, "Crop"), "tip check");
            gui::on_hover_text(c, gui::radio(c, false, "Second"), "tip radio");
            gui::on_hover_text(c, gui::text_field(c, "##texture", text, {200, "texture name"}), "tip field");
            gui::on_hover_text(c, gui::text_area(c, "##notes", lines, 3, 200), "tip area");
            gui::drag_value(c, "##snap", number, {0.25, 0, 64});
            gui::on_hover_text(c, "tip drag");
            gui::slider(c, "##amount", amount, {0, 1});
            gui::on_hover_text(c, "tip slider");
            gui::on_hover_text(c, gui::combo(c, "##rule", 160, "Fit", nullptr), "tip combo");
            gui::on_hover_text(c, gui::colour_button(c, "##swatch", {1, 1, 0, 1}, {20, 20}), "tip swatch");
            gui::on_hover_text(c, gui::colour_rgb(c, "##tint", rgb, false), "tip rgb disabled");
            gui::on_hover_text(c, gui::colour_rgba(c, "##fill", rgba), "tip rgba");
            gui::on_hover_text(c, gui::image(c, "thumb", 1, {32, 32}), "tip image");
        });
    });
    h->frame();
    h->frame();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Anchors", "tip label"},        {"pick", "tip selectable"},   {"Record keys", "tip toggle"},
        {"x", "tip small disabled"},     {"Crop", "tip check"},        {"Second", "tip radio"},
        {"##texture", "tip field"},      {"##notes", "tip area"},      {"##snap", "tip drag"},
        {"##amount", "tip slider"},      {"##rule", "tip combo"},      {"##swatch", "tip swatch"},
        {"##tint", "tip rgb disabled"},  {"##fill", "tip rgba"},       {"thumb", "tip image"},
    };
    // With no widget hovered yet, every text must already be in its item's log entry while no
    // tooltip is on screen.
    for (const auto& [item, tip] : cases) {
        const gui::Item* found = h->recorder.find(item);
        ASSERT_TRUE(found) << item;
        EXPECT_EQ(found->hover_text, tip) << "recorded before it is hovered";
        EXPECT_EQ(tooltips(h->recorder, tip), 0u) << item;
    }
    for (const auto& [item, tip] : cases) {
        ASSERT_TRUE(h->hover(item)) << item;
        h->frame();
        EXPECT_EQ(tooltips(h->recorder, tip), 1u) << item;
        std::size_t shown = 0;
        // Sums over all the texts, so a tooltip left behind by the previously hovered widget would
        // raise the total to 2.
        for (const auto& [_, other] : cases) shown += tooltips(h->recorder, other);
        EXPECT_EQ(shown, 1u) << "only the hovered one's, over " << item;
    }
    // Confirms that these two really were disabled while they showed their tooltips.
    EXPECT_FALSE(h->recorder.find("x")->enabled);
    EXPECT_FALSE(h->recorder.find("##tint")->enabled);
}

// The widgets press can build; they all carry the label "Move", so one lookup serves each kind.
enum class Kind { Button, Selectable, CheckBox, Image };

// What one scripted press left behind: a Response per frame, from the press on, and the check
// box's final value.
struct Script {
    std::vector<Response> seen;
    bool checked = false;
};

// A press at the middle of one widget, moved `by` in `steps` frames of
// `tick` seconds, then released.
Script press(Kind kind, Vec2 by, int steps, double tick = 1.0 / 60.0) {
    Script s;
    auto h = start([&](gui::Context& c) {
        gui::central_panel(c, {}, [&](gui::Rect) {
            switch (kind) {
                case Kind::Button: s.seen.push_back(gui::button(c, "Move", {true, Vec2{100, 40}})); break;
                case Kind::Selectable: s.seen.push_back(gui::selectable_label(c, false, "Move")); break;
                case Kind::CheckBox: s.seen.push_back(gui::check_box(c, s.checked, "Move")); break;
                case Kind::Image: s.seen.push_back(gui::image(c, "Move", 1, {100, 40})); break;
            }
        });
    });
    // Set before the first frame. A long tick turns a few frames into a long hold without any
    // waiting.
    h->tick = tick;
    h->frame();
    h->frame();
    const gui::Item* item = h->recorder.find("Move");
    EXPECT_TRUE(item);
    if (!item) return s;
    // Whole points: ImGui rounds the pointer down.
    const Vec2 at{std::floor(item->rect.min.x + 5), std::floor((item->rect.min.y + item->rect.max.y) / 2)};
    // The pointer rests on the widget for a frame before the button goes down. That frame's
    // responses are then dropped, so seen begins with the press.
    h->input.pointer = at;
    h->frame();
    s.seen.clear();
    h->input.buttons[0] = true;
    h->frame();
    // Walks the pointer in equal parts: 7 points in 3 steps lie at 2.33, 4.67 and 7 from the
    // press. With `by` zero it stays put and only time passes.
    for (int i = 1; i <= steps; ++i) {
        h->input.pointer = Vec2{at.x + by.x * float(i) / float(steps), at.y + by.y * float(i) / float(steps)};
        h->frame();
    }
    // The first frame sees the release; the second would reveal a click or drag end that was
    // reported again.
    h->input.buttons[0] = false;
    h->frame();
    h->frame();
    for (Response& r : s.seen) {
        if (r.drag_started) {
            // Compared exactly, which is why the press has to lie on whole points.
            EXPECT_EQ(r.press_origin, at);
        }
    }
    return s;
}

// Takes the flag as a member pointer, so one helper counts any of them. The result is a number of
// frames: 1 means the event was reported in exactly one.
int count(const Script& s, bool Response::*flag) {
    return static_cast<int>(std::count_if(s.seen.begin(), s.seen.end(), [&](const Response& r) { return r.*flag; }));
}

TEST(GuiWidgetResponses, WidgetsTellClicksFromDragsByTheSixPointRuleAndTheHold) {
    for (Kind kind : {Kind::Button, Kind::Selectable, Kind::CheckBox, Kind::Image}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Four points stay under the limit of six, so the small slip is still a click.
        const Script small = press(kind, {4, 0}, 2);
        EXPECT_EQ(count(small, &Response::clicked), 1);
        EXPECT_EQ(count(small, &Response::drag_started), 0);
        if (kind == Kind::CheckBox) {
            EXPECT_TRUE(small.checked);
        }

        // Seven points pass the limit: the drag starts and stops once each, and no click follows
        // the release.
        const Script moved = press(kind, {7, 0}, 3);
        EXPECT_EQ(count(moved, &Response::clicked), 0);
        EXPECT_EQ(count(moved, &Response::drag_started), 1);
        EXPECT_EQ(count(moved, &Response::drag_stopped), 1);
        EXPECT_GE(count(moved, &Response::dragged), 1);
        // Only the direction of the sum is checked, which leaves open how much of the movement
        // before the limit counts towards the drag.
        Vec2 travelled{};
        for (const Response& r : moved.seen) travelled = {travelled.x + r.drag_delta.x, travelled.y + r.drag_delta.y};
        EXPECT_GT(travelled.x, 0) << "the pointer's movement while dragged";
        if (kind == Kind::CheckBox) {
            EXPECT_FALSE(moved.checked) << "a drag is no click";
        }

        // No movement at all, but four frames of 0.3 seconds keep the button down for about 1.2
        // seconds. The hold alone must turn the press into a drag.
        const Script held = press(kind, {0, 0}, 4, 0.3);
        EXPECT_EQ(count(held, &Response::clicked), 0);
        EXPECT_EQ(count(held, &Response::drag_started), 1);
    }
}

// The button goes down on the widget, the widget vanishes for a frame, and the release comes while
// it is gone. Neither that release nor the widget's return may complete the old press.
TEST(GuiWidgetResponses, APressOnAWidgetThatWasHiddenBeforeItsReleaseIsNoClick) {
    bool shown = true;
    int clicks = 0;
    auto h = start([&](gui::Context& c) {
        gui::central_panel(c, {}, [&](gui::Rect) {
            if (shown) clicks += gui::button(c, "Delete", {true, Vec2{100, 40}}).clicked;
        });
    });
    h->frame();
    h->frame();
    ASSERT_TRUE(h->hover("Delete"));
    h->input.buttons[0] = true;
    h->frame();
    shown = false;
    h->frame();
    h->input.buttons[0] = false;
    h->frame();
    shown = true;
    // Two frames with the widget back give a press that was wrongly remembered the chance to fire.
    h->frame();
    h->frame();
    EXPECT_EQ(clicks, 0);
    ASSERT_TRUE(h->click("Delete"));
    EXPECT_EQ(clicks, 1) << "and the next press is a click again";
}

TEST(GuiWidgetResponses, NumberWidgetsAnswerTheirDragsAndStayInTheirRange) {
    double snap = 8, amount = 2;
    std::vector<Response> snaps, amounts;
    auto h = start([&](gui::Context& c) {
        gui::central_panel(c, {}, [&](gui::Rect) {
            // One Response serves both widgets in turn, so it is copied into snaps before the
            // slider takes it over.
            Response r;
            gui::drag_value(c, "##snap", snap, {0.25, 0, 64}, r);
            snaps.push_back(r);
            gui::slider(c, "##amount", amount, {0, 10}, r);
            amounts.push_back(r);
        });
    });
    h->frame();
    h->frame();
    // Drops the idle frames, so that the counts cover the drag alone.
    snaps.clear();
    ASSERT_TRUE(h->drag("##snap", {40, 0}, 8));
    // The braces build a Script around a copy of the vector, because count reads only its seen
    // field.
    EXPECT_EQ(count({snaps}, &Response::drag_started), 1);
    EXPECT_EQ(count({snaps}, &Response::drag_stopped), 1);
    EXPECT_EQ(count({snaps}, &Response::clicked), 0);
    EXPECT_GE(count({snaps}, &Response::changed), 1);
    EXPECT_GT(snap, 8);
    // 40 points at 0.25 a point add at most 10, so 18 is the ceiling. The exact value is left
    // open, as ImGui may use up the first points to recognise the drag.
    EXPECT_LE(snap, 8 + 40 * 0.25);
    EXPECT_EQ(h->recorder.find("##snap")->value, snap);

    // Not a second click soon after the first: that would open its text field.
    h->tick = 1;
    // A single frame of one second outlasts ImGui's double-click time; the normal tick returns
    // right after it.
    h->frame();
    h->tick = 1.0 / 60.0;
    // From at most 18, reaching 0 takes 72 points, so 95 runs well past the lower end.
    ASSERT_TRUE(h->drag("##snap", {-95, 0}, 8));
    EXPECT_EQ(snap, 0) << "dragging stops at the range";

    amounts.clear();
    // Goes far to the right of the slider's end, so the value must stop at exactly 10.
    ASSERT_TRUE(h->drag("##amount", {400, 0}, 4));
    EXPECT_EQ(amount, 10);
    EXPECT_EQ(count({amounts}, &Response::drag_stopped), 1);
    amounts.clear();
    // A press without movement is a click on a slider as well.
    ASSERT_TRUE(h->click("##amount"));
    EXPECT_EQ(count({amounts}, &Response::clicked), 1);
}

}  // namespace
