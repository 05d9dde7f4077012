// Scroll areas paint their visible rows; modals block what lies behind.

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/containers.hpp"
#include "gui/panels.hpp"
#include "gui/widgets.hpp"
#include "testing/gui_harness.hpp"

namespace {

using gui::ItemKind;
using gui::Vec2;
using zvk_testing::Harness;

// Runs small GUIs in the harness, one `frame()` a step, and judges them by the recorded items and
// by what the container calls returned. Each test gives `start` a frame function that captures its
// results by reference, then sets `h->input` between frames. A harness that cannot be made is
// recorded as a failure and comes back as null.
std::unique_ptr<Harness> start(std::function<void(gui::Context&)> fn) {
    auto made = Harness::start_frames(std::move(fn), {400, 300});
    EXPECT_TRUE(made) << made.error();
    return made ? std::move(*made) : nullptr;
}

TEST(GuiContainers, AScrollAreaOfTenThousandRowsPaintsTheVisibleOnesAndReachesTheLast) {
    gui::VisibleRows visible;
    auto h = start([&visible](gui::Context& c) {
        gui::central_panel(c, {}, [&](gui::Rect) {
            visible = gui::scroll_rows(c, {"rows"}, 10000, 18,
                                       [&c](std::size_t i) { gui::label(c, "row " + std::to_string(i)); });
        });
    });
    // ImGui gives the wheel to the window under the pointer, so the pointer has to rest over the
    // rows.
    h->input.pointer = Vec2{200, 150};
    const auto rows = [&] {
        std::size_t n = 0;
        for (const auto& item : h->recorder.items) n += item.kind == ItemKind::Label;
        return n;
    };
    h->frame();
    h->frame();
    // Rows 18 points high in a screen of 300 leave room for about 17, so 100 is a loose bound that
    // still fails if all 10000 are painted.
    EXPECT_LT(rows(), 100u);
    EXPECT_TRUE(h->recorder.find("row 0"));
    for (int i = 0; i < 3; ++i) {
        // The rows are 10000 * 18 = 180000 points high, so a million points downwards runs into
        // the end of the scroll range.
        h->input.scroll = {0, -1e6f};
        h->frame();
    }
    h->frame();
    EXPECT_LT(rows(), 100u);
    EXPECT_TRUE(h->recorder.find("row 9999"));
    EXPECT_FALSE(h->recorder.find("row 0"));
    EXPECT_EQ(visible.end, 10000u);
    EXPECT_GT(visible.first, 9900u);
}

TEST(GuiContainers, AModalReportsEscapeAndBackdropClicksAndStaysOpenUntilItsCallerCloses) {
    bool open = true;
    int behind = 0;
    gui::ModalResponse seen;
    auto h = start([&](gui::Context& c) {
        // The button is 380 by 60 near the top of a 400 by 300 screen, so (20, 20) falls on it and
        // outside the small centred modal. `behind` counts its clicks.
        gui::central_panel(c, {}, [&](gui::Rect) { behind += gui::button(c, "Behind", {true, Vec2{380, 60}}).clicked; });
        if (open) seen = gui::modal(c, "confirm", [&c] { gui::label(c, "Sure?"); });
    });
    const auto click = [&](Vec2 at) {
        h->input.pointer = at;
        // The pointer gets a frame of its own before the press, and press and release get one
        // each, because an ImGui button by default counts as clicked on release.
        h->frame();
        h->input.buttons[0] = true;
        h->frame();
        h->input.buttons[0] = false;
        h->frame();
    };
    h->frame();
    h->frame();
    ASSERT_TRUE(h->recorder.find("Sure?"));
    h->input.keys_pressed = {gui::Key::Escape};
    h->frame();
    EXPECT_TRUE(seen.escape);
    // The key is not pressed again, so the flag has to fall back while the modal stays up.
    h->frame();
    EXPECT_FALSE(seen.escape);
    EXPECT_TRUE(h->recorder.find("Sure?")) << "still open";
    // The button behind lies under the backdrop at (20, 20).
    bool backdrop = false;
    h->input.pointer = Vec2{20, 20};
    h->frame();
    h->input.buttons[0] = true;
    h->frame();
    // Read between press and release: the flag holds for the frame of the press only, and the next
    // call overwrites `seen`.
    backdrop = seen.backdrop_clicked;
    h->input.buttons[0] = false;
    h->frame();
    EXPECT_TRUE(backdrop);
    EXPECT_EQ(behind, 0) << "the click reached nothing behind";
    // From here modal() is no longer called, which is what closes it. `seen` keeps its last value.
    open = false;
    h->frame();
    h->frame();
    EXPECT_FALSE(h->recorder.find("Sure?"));
    click({20, 20});
    EXPECT_EQ(behind, 1) << "with the modal closed";
}

}  // namespace
