/*
 * Tests the layout with a made-up font of simple widths, so expected positions can be worked out
 * by hand. The cases build texts from small unit lists with units(), colour() and cat(), lay them
 * out through run() with one known icon, and compare each segment's start, count, x and y in
 * expect_lines(). Further tests cover the limit on marks, codes cut off by the text's end, texts
 * beyond 16-bit positions and a parsed bitmap font.
 */
#include "zvk_vrell/layout.hpp"

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "testing/ffn_writer.hpp"
#include "zvk_formats/ffn.hpp"

namespace {

using namespace zvk_vrell::layout;

// Every code 10 wide except "s" (the space width) 6, "i" 9, "W" 50 and "z" 0;
// "A" after "V" closes up by 3. Lines are 12 high.
struct Font final : Metrics {
    std::int32_t advance(std::uint16_t c) const override {
        return c == 's' ? 6 : c == 'i' ? 9 : c == 'W' ? 50 : c == 'z' ? 0 : 10;
    }
    std::int32_t kern(std::uint16_t current, std::uint16_t previous) const override {
        return current == 'A' && previous == 'V' ? -3 : 0;
    }
    std::int32_t line_height() const override { return 12; }
};

// One unit per character, so "\t" and "\n" in a string become the control codes 9 and 10.
std::vector<std::uint16_t> units(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<std::uint16_t> colour(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a) {
    return {8, r, g, b, a};
}

std::vector<std::uint16_t> cat(std::initializer_list<std::vector<std::uint16_t>> parts) {
    std::vector<std::uint16_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Params box(std::uint16_t width, std::uint32_t flags = 0) {
    Params p;
    p.wrap_width = width;
    p.flags = flags;
    return p;
}

// Only icon 7 exists, 8 wide.
const IconLookup kIcons = [](std::uint32_t id) -> std::optional<float> {
    if (id == 7) return 8.0f;
    return std::nullopt;
};

Layout run(const std::vector<std::uint16_t>& text, const Params& params) {
    return layout(text, Font{}, kIcons, params);
}

struct Seg {
    std::uint16_t start, count;
    float x, y;
};

void expect_lines(const Layout& l, const std::vector<Seg>& want, const char* name) {
    ASSERT_EQ(l.lines.size(), want.size()) << name;
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(l.lines[k].start, want[k].start) << name << " line " << k;
        EXPECT_EQ(l.lines[k].count, want[k].count) << name << " line " << k;
        EXPECT_EQ(l.lines[k].x, want[k].x) << name << " line " << k;
        EXPECT_EQ(l.lines[k].y, want[k].y) << name << " line " << k;
    }
}

}  // namespace

// The last two numbers of a case are the layout's width and height. Width is the furthest right
// edge of the closed segments, so right-aligned text gives the whole box: 100 of text at x 200
// makes 300.
TEST(Layout, SegmentsOfThePartsCases) {
    Params tabs = box(500);
    // The tab in "ABCDE\tF" comes at 50, past the stop at 40, so F goes to 60.
    tabs.tabs[0] = 40;
    tabs.tabs[1] = 60;
    Params one_tab = box(500);
    // Empty stops are passed over and 40 is already behind, so F stays at 50.
    one_tab.tabs[3] = 40;
    struct Case {
        const char* name;
        std::vector<std::uint16_t> text;
        Params params;
        std::vector<Seg> lines;
        std::uint16_t width, height;
    };
    // In "two spaces" the second space is noted at unit 3 with the pen at 26. C would reach 42 in
    // a box of 40, so the first line keeps the three units before that space and the next starts
    // at unit 4. In "odd half", a room of 300 - 99 = 201 halves to 100 by integer division.
    const Case cases[] = {
        {"empty left", {}, box(100), {{0, 0, 0, 0}}, 0, 12},
        {"empty right", {}, box(100, kStartRight), {{0, 0, 100, 0}}, 100, 12},
        {"long word breaks", units("ABCDE"), box(35), {{0, 3, 0, 0}, {3, 2, 0, 12}}, 30, 24},
        {"ending at the width wraps", units("ABCDE"), box(30), {{0, 2, 0, 0}, {2, 2, 0, 12}, {4, 1, 0, 24}}, 20, 36},
        {"one wide unit overflows", units("WA"), box(35), {{0, 1, 0, 0}, {1, 1, 0, 12}}, 50, 24},
        {"two spaces", units("AB  CD"), box(40), {{0, 3, 0, 0}, {4, 2, 0, 12}}, 26, 24},
        {"space at 0 is no break", units(" ABCD"), box(30), {{0, 3, 0, 0}, {3, 2, 0, 12}}, 26, 24},
        {"right", units("ABCDEFGHIJ"), box(300, kStartRight), {{0, 10, 200, 0}}, 300, 12},
        {"centred", units("ABCDEFGHIJ"), box(300, kStartCentred), {{0, 10, 100, 0}}, 200, 12},
        {"odd half", units("ABCDEFGHIi"), box(300, kStartCentred), {{0, 10, 100, 0}}, 199, 12},
        {"kerned", units("VA"), box(300), {{0, 2, 0, 0}}, 17, 12},
        {"tab to 60", units("ABCDE\tF"), tabs, {{0, 5, 0, 0}, {6, 1, 60, 0}}, 70, 12},
        {"tab without a stop", units("ABCDE\tF"), one_tab, {{0, 5, 0, 0}, {6, 1, 50, 0}}, 60, 12},
        {"left line feed continues", units("A\nBB"), box(100), {{0, 4, 0, 0}}, 20, 24},
        {"centred line feed", units("A\nBB"), box(100, kStartCentred), {{0, 1, 45, 0}, {2, 2, 40, 12}}, 60, 24},
        {"back to left", cat({units("AB"), {1}, units("C")}), box(100, kStartRight), {{0, 2, 80, 0}, {3, 1, 0, 0}}, 100,
         12},
        {"centre at start", cat({{2}, units("AB")}), box(100), {{0, 3, 40, 0}}, 60, 12},
        // The closed segment takes the new alignment; the pen runs on.
        {"right after a word", cat({units("AB"), {3}, units("C")}), box(100), {{0, 2, 80, 0}, {3, 1, 70, 0}}, 100, 12},
        {"skipped codes", cat({units("A"), {4, 5, 6, 7, 12, 14, 15}, units("B")}), box(100), {{0, 9, 0, 0}}, 20, 12},
        {"zero ends", cat({units("AB"), {0}, units("CD")}), box(100), {{0, 2, 0, 0}}, 20, 12},
        {"unknown icon", cat({units("A"), {11, 0, 5}, units("B")}), box(100), {{0, 5, 0, 0}}, 20, 12},
        {"icon splits", cat({units("A"), {11, 0, 7}, units("B")}), box(100), {{0, 1, 0, 0}, {4, 1, 18, 0}}, 28, 12},
    };
    for (const Case& c : cases) {
        const Layout l = run(c.text, c.params);
        expect_lines(l, c.lines, c.name);
        EXPECT_EQ(l.width, c.width) << c.name;
        EXPECT_EQ(l.height, c.height) << c.name;
    }
}

TEST(Layout, ColourMarksSplitAndColour) {
    // The code fills units 0 to 4 with nothing placed before it, so the one segment moves its
    // start to 5 and takes the colour.
    const Layout first = run(cat({colour(255, 0, 0, 255), units("AB")}), box(100));
    expect_lines(first, {{5, 2, 0, 0}}, "first");
    EXPECT_EQ(first.lines[0].coloured, 1u);
    EXPECT_EQ(first.lines[0].colour, (std::array<float, 4>{1, 0, 0, 1}));

    // The code stands at unit 3 with the pen at 10 + 10 + 6 = 26; the text after it starts at unit
    // 3 + 5 = 8.
    const Layout split = run(cat({units("AB "), colour(0, 255, 0, 255), units("CD")}), box(100));
    expect_lines(split, {{0, 3, 0, 0}, {8, 2, 26, 0}}, "split");
    EXPECT_EQ(split.lines[0].coloured, 0u);
    EXPECT_EQ(split.lines[1].colour, (std::array<float, 4>{0, 1, 0, 1}));

    // Two marks on one segment: the second moves to the first's new segment.
    const Layout two = run(cat({units("A"), colour(255, 0, 0, 255), units("B"), colour(0, 0, 255, 255), units("C")}),
                           box(100));
    // The second mark is 20 from the start of the text, or 10 from the first mark's segment at 10,
    // so C lands at 20.
    expect_lines(two, {{0, 1, 0, 0}, {6, 1, 10, 0}, {12, 1, 20, 0}}, "two");
    EXPECT_EQ(two.lines[2].colour, (std::array<float, 4>{0, 0, 1, 1}));
}

TEST(Layout, SeventeenthColourCodeSplitsNothing) {
    std::vector<std::uint16_t> text = units("A");
    // The red component is the code's number, which shows below whose colour a segment carries.
    for (int k = 0; k < 17; ++k) text = cat({text, colour(static_cast<std::uint16_t>(k), 0, 0, 255), units("B")});
    text = cat({text, units("\tC")});
    Params p = box(1000);
    const Layout l = run(text, p);
    // The first segment, one per recorded mark, and the tab's segment.
    ASSERT_EQ(l.lines.size(), 18u);
    EXPECT_EQ(l.lines[16].count, 7u);  // the 16th mark's segment runs over the 17th code
    EXPECT_EQ(l.lines[17].coloured, 1u);
    EXPECT_EQ(l.lines[17].colour[0], 16.0f / 255.0f);
}

TEST(Layout, IconsAreKeptAndPlaced) {
    Params p = box(100);
    p.icon_drop = 2.5f;
    const Layout start = run(cat({{11, 0, 7}, units("AB")}), p);
    expect_lines(start, {{3, 2, 8, 0}}, "icon first");
    ASSERT_EQ(start.placed.size(), 1u);
    EXPECT_EQ(start.placed[0], (Placed{7, 0.0f, 2.5f}));
    const Layout mid = run(cat({units("A"), {11, 0, 7}, units("B")}), p);
    ASSERT_EQ(mid.placed.size(), 1u);
    EXPECT_EQ(mid.placed[0], (Placed{7, 10.0f, 2.5f}));
}

TEST(Layout, CodesCutByTheEndStayInsideTheText) {
    // Each id is found, so an icon code with missing id units is recorded as well and has to be
    // cut to fit.
    const IconLookup any = [](std::uint32_t) -> std::optional<float> { return 4.0f; };
    const std::vector<std::vector<std::uint16_t>> texts = {
        cat({units("AB"), {8}}), cat({units("AB"), {8, 200}}), {8}, {11}, cat({units("A"), {11, 0}}),
        cat({{8, 1, 2}}),        cat({units("AB"), {8, 1, 2, 3, 4}, units("C"), {8}})};
    for (const auto& text : texts) {
        const Layout l = layout(text, Font{}, any, box(100));
        ASSERT_FALSE(l.lines.empty());
        for (const Line& line : l.lines) {
            EXPECT_LE(std::size_t{line.start} + line.count, text.size()) << text.size() << " units";
        }
    }
    // Of the five units of a colour code one exists, so the segment gives up that one and is left
    // empty at 1.
    const Layout lone = layout(std::vector<std::uint16_t>{8}, Font{}, any, box(100));
    expect_lines(lone, {{1, 0, 0, 0}}, "lone");
}

TEST(Layout, LongTextsStopAtTheLastSixteenBitUnit) {
    // Units of width 0 keep the pen at 0, so no wrap splits the text and one segment reaches the
    // limit.
    const std::vector<std::uint16_t> text(70000, 'z');
    const Layout l = run(text, box(100));
    expect_lines(l, {{0, 65535, 0, 0}}, "long");
}

TEST(Layout, BitmapFontsMeasureThroughMetrics) {
    auto font = zvk_formats::ffn::Ffn::parse(zvk_testing::ffn::write(zvk_testing::ffn::face()));
    ASSERT_TRUE(font);
    const FfnMetrics metrics(*font);
    EXPECT_EQ(metrics.kern('A', 'V'), -1);
    EXPECT_EQ(metrics.line_height(), 6);
    // An empty lookup is allowed: icon codes would then count as unknown.
    const Layout l = layout(units("VA 12"), metrics, nullptr, box(100));
    // A adds 3 instead of 4, its advance less the kern of 1 after V; the third term is the space.
    EXPECT_EQ(l.width, 4 + 3 + 4 + 4 + 4);
}
