// The tab button: gold fill and dark text when selected, clear otherwise.
#include "zvk_style/tab.hpp"

#include <gtest/gtest.h>

#include "gui/layout.hpp"
#include "gui/panels.hpp"
#include "testing/gui_harness.hpp"

namespace {

TEST(StyleTab, SelectedAndUnselectedLooks) {
    // -1 is no tab's number, so the later check for 1 can pass only after Two reports a click.
    int clicked = -1;
    auto h = zvk_testing::Harness::start_frames(
        [&](gui::Context& context) {
            gui::central_panel(context, {}, [&](gui::Rect) {
                gui::horizontal(context, [&] {
                    if (zvk_style::tab(context, true, "One", 17, "first").clicked) clicked = 0;
                    if (zvk_style::tab(context, false, "Two", 17).clicked) clicked = 1;
                });
            });
        },
        {400, 200});
    ASSERT_TRUE(h) << h.error();
    (*h)->frame();
    const gui::Item* one = (*h)->recorder.find("One");
    const gui::Item* two = (*h)->recorder.find("Two");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->selected, true);
    EXPECT_EQ(two->selected, false);
    EXPECT_EQ(one->text_colour, (gui::Rgba{21, 16, 11, 255}));
    EXPECT_EQ(two->text_colour, (gui::Rgba{246, 227, 176, 255}));
    // The tabs share a row: One's right edge may pass Two's left edge by less than one unit.
    EXPECT_LT(one->rect.max.x, two->rect.min.x + 1);
    int gold = 0;
    // Adds 1 for a filled rectangle in the selected gold with rounding 4; a total of 1 shows that
    // the unselected tab records no such fill.
    for (const gui::Shape& s : (*h)->recorder.shapes)
        gold += s.kind == gui::ShapeKind::RectFilled && s.colours.front() == gui::Rgba{212, 166, 74, 255} && s.rounding == 4;
    EXPECT_EQ(gold, 1);

    ASSERT_TRUE((*h)->click("Two"));
    EXPECT_EQ(clicked, 1);
    // Two was given no hover text, so the tooltip found below comes from One; the loop keeps the
    // last one recorded.
    ASSERT_TRUE((*h)->hover("One"));
    const gui::Item* tip = nullptr;
    for (const gui::Item& i : (*h)->recorder.items)
        if (i.kind == gui::ItemKind::Tooltip) tip = &i;
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text, "first");
}

}  // namespace
