// Evaluation: scale rules, repeats, digit runs, fills, mirroring, layers,
// the placement cap and the helpers around drawing.

#include <cmath>
#include <functional>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zvk_hud/frame.hpp"
#include "zvk_hud/values.hpp"

namespace zvk_hud {
namespace {

using testing::FloatNear;
using testing::Pointwise;

// Runs Scene::evaluate on small hand-built scenes and compares the Frame it returns with numbers
// worked out by hand. The helpers below build values, elements and scenes. The first test is a
// table in which a scene, a window, the values and the hidden flag go into evaluate, and the Frame
// goes to the case's own check function. The remaining tests cover the driver curve, the cap on
// placed elements and the two free functions for team colour and texture path.
Value scalar(float x) { return Value{Value::Scalar{x}}; }

// Fields not set here keep Element's defaults. With anchors and alignment at 0, `position` is the
// box's top left corner inside its parent.
Element box(Kind kind, Vec2 position, Vec2 size) {
    Element e;
    e.kind = std::move(kind);
    e.position = position;
    e.size = size;
    return e;
}

Image image(std::string texture) {
    Image im;
    im.texture = std::move(texture);
    return im;
}

// Glyph width and step are both 20, so neighbouring digits touch without overlapping and their
// rects are easy to predict.
Number digits(std::string value, std::uint32_t count, Vec2 glyph = {20, 20}, float step = 20) {
    Number n;
    n.value = std::move(value);
    n.digits = count;
    n.glyph = glyph;
    n.step = step;
    n.justify = 0;
    return n;
}

Scene scene_of(std::vector<Element> elements, ScaleRule rule = ScaleRule::ShortestSide) {
    Scene s;
    s.scale = rule;
    s.elements = std::move(elements);
    return s;
}

// The digit characters drawn, in draw order.
std::string digit_text(const Frame& f) {
    std::string out;
    for (const Draw& d : f.draws) {
        // The digit is the character right after the eight letters of "Numerals", where the
        // default `numerals` pattern has its {d}. Draws without that word, such as plain images,
        // are skipped.
        const auto at = d.texture.find("Numerals");
        if (at != std::string::npos) out += d.texture[at + 8];
    }
    return out;
}

Element repeated(std::string count) {
    Element e = box(image("b.#"), {0, 0}, {10, 10});
    // The step equals the element's width, so copies sit side by side, and the limit of 12 caps
    // large counts.
    e.repeat = Repeat{std::move(count), 12, {10, 0}};
    return e;
}

TEST(Evaluate, CasesOfTheRules) {
    struct Case {
        const char* name;
        Scene scene;
        Vec2 window;
        std::vector<std::pair<std::string, Value>> values;
        bool honour_hidden;
        std::function<void(const Frame&)> check;
    };
    // A scale of -1 on x turns the group about its default pivot, the middle at x = 100. A child
    // edge at x therefore lands at 200 - x.
    Element mirrored = box(Group{}, {0, 0}, {200, 100});
    mirrored.scale = {-1, 1};
    mirrored.children = {box(image("arrow"), {10, 0}, {50, 100}), box(digits("n", 2), {0, 0}, {200, 20})};
    Element low = box(image("low"), {0, 0}, {10, 10});
    // Below the default layer of 52, so this element is drawn first even though the scene lists it
    // second.
    low.layer = 50;
    Element hidden = box(image("h"), {0, 0}, {10, 10});
    hidden.hidden = true;
    Image quarter = image("q");
    // With cropping, a fill of 0.25 on a 100 wide box keeps x from 0 to 25 and cuts u to 0.25.
    // Without it the quad is just as narrow but shows the whole texture, u from 0 to 1.
    quarter.fill = 0.25f;
    Image squeezed = quarter;
    squeezed.crop = false;
    // On the 853.33 wide view the left edge is 426.67 - 320 = 106.67 units, or 240 pixels, and the
    // right edge is 1680. Left and right margins match when the two edges add up to 1920.
    Element centred = box(Group{}, {0, 0}, {640, 120});
    centred.anchors = {{0.5f, 0}, {0.5f, 0}};
    centred.alignment = {0.5f, 0};
    Element wide = box(image("w"), {10, 0}, {10, 10});
    // Stretched on x, so position and size act as insets: the box runs from 10 to 640 - 10 = 630.
    wide.anchors = {{0, 0}, {1, 0}};
    Element fading = box(image("f"), {0, 0}, {10, 10});
    // The expected alphas fit an output that is added to the opacity of 1: input 0 gives 1 - 1 =
    // 0, and input 1 gives 1 + 0 = 1.
    fading.drivers = {Driver{"o", Property::Opacity, {{0, -1}, {1, 0}}}};

    const auto scale_is = [](Vec2 s) {
        // The inner lambda captures by value because it is stored in the case and runs after this
        // call has returned.
        return [s](const Frame& f) { EXPECT_THAT(f.scale, Pointwise(FloatNear(1e-5f), s)); };
    };
    // A count of 3.5 gives four copies, 20 and infinity stop at the limit of 12, and -1 or an
    // absent value gives none.
    const auto copies = [](std::size_t n) {
        return [n](const Frame& f) {
            EXPECT_EQ(f.placed.size(), n);
            // Copies are numbered from 0, so the fourth one carries index 3 in place of "#".
            if (n == 4) {
                EXPECT_EQ(f.draws.at(3).texture, "b.3");
            }
        };
    };
    // The expected texts show values held to what fits: 1234 in three digits becomes 999, -5
    // becomes 000, 7.5 in one digit rounds to 8, and 1e30 stops at nine nines although twelve
    // digits are allowed.
    const auto shows = [](const char* text) { return [text](const Frame& f) { EXPECT_EQ(digit_text(f), text); }; };
    // Against the default 640 by 480 design, hd has the ratios 1920 / 640 = 3 and 1080 / 480 =
    // 2.25. The window vga has ratio 1, so its expected pixels equal design units.
    const Vec2 hd{1920, 1080}, vga{640, 480};

    Case cases[] = {
        {"shortest side", scene_of({}), hd, {}, false,
         [](const Frame& f) {
             EXPECT_THAT(f.scale, Pointwise(FloatNear(1e-5f), Vec2{2.25f, 2.25f}));
             // The view is the window in design units: 1920 / 2.25 = 853.33 and 1080 / 2.25 = 480.
             EXPECT_NEAR(f.view[0], 853.33f, 0.01f);
             EXPECT_NEAR(f.view[1], 480, 1e-3f);
         }},
        {"fit", scene_of({}, ScaleRule::Fit), hd, {}, false, scale_is({2.25f, 2.25f})},
        {"fill", scene_of({}, ScaleRule::Fill), hd, {}, false, scale_is({3, 3})},
        {"stretch", scene_of({}, ScaleRule::Stretch), hd, {}, false, scale_is({3, 2.25f})},
        {"longest side", scene_of({}, ScaleRule::LongestSide), hd, {}, false, scale_is({3, 3})},
        {"height", scene_of({}, ScaleRule::Height), hd, {}, false, scale_is({2.25f, 2.25f})},
        {"centred on a wide window", scene_of({centred}), hd, {}, false,
         [](const Frame& f) { EXPECT_NEAR(f.placed.at(0).rect[0] + f.placed.at(0).rect[2], 1920, 1e-2f); }},
        {"stretched on x", scene_of({wide}), vga, {}, false,
         [](const Frame& f) {
             EXPECT_EQ(f.draws.at(0).rect[0], 10);
             EXPECT_EQ(f.draws.at(0).rect[2], 630);
         }},
        {"repeat 3.5", scene_of({repeated("n")}), vga, {{"n", scalar(3.5f)}}, false, copies(4)},
        {"repeat 20", scene_of({repeated("n")}), vga, {{"n", scalar(20)}}, false, copies(12)},
        {"repeat -1", scene_of({repeated("n")}), vga, {{"n", scalar(-1)}}, false, copies(0)},
        {"repeat inf", scene_of({repeated("n")}), vga, {{"n", scalar(std::numeric_limits<float>::infinity())}},
         false, copies(12)},
        {"repeat absent", scene_of({repeated("n")}), vga, {}, false, copies(0)},
        {"digits 1234", scene_of({box(digits("n", 3), {0, 0}, {100, 20})}), vga, {{"n", scalar(1234)}}, false,
         shows("999")},
        {"digits -5", scene_of({box(digits("n", 3), {0, 0}, {100, 20})}), vga, {{"n", scalar(-5)}}, false,
         shows("000")},
        {"digits 0 acts as 1", scene_of({box(digits("n", 0), {0, 0}, {100, 20})}), vga, {{"n", scalar(7.5f)}},
         false, shows("8")},
        {"digits 1e30 and 10", scene_of({box(digits("n", 12), {0, 0}, {300, 20})}), vga, {{"n", scalar(1e30f)}},
         false, shows("999999999")},
        {"crop quarter", scene_of({box(quarter, {0, 0}, {100, 100})}), vga, {}, false,
         [](const Frame& f) {
             EXPECT_EQ(f.draws.at(0).rect, (Rect{0, 0, 25, 100}));
             EXPECT_EQ(f.draws.at(0).uv, (Rect{0, 0, 0.25f, 1}));
         }},
        {"squeezed quarter", scene_of({box(squeezed, {0, 0}, {100, 100})}), vga, {}, false,
         [](const Frame& f) {
             EXPECT_EQ(f.draws.at(0).rect, (Rect{0, 0, 25, 100}));
             EXPECT_EQ(f.draws.at(0).uv, (Rect{0, 0, 1, 1}));
         }},
        {"mirrored group", scene_of({mirrored}), vga, {{"n", scalar(12)}}, false,
         [](const Frame& f) {
             // One quad for the arrow and two for the digits. The group draws nothing but still
             // takes placement record 0, which is why the arrow's record is at index 1.
             ASSERT_EQ(f.draws.size(), 3u);
             // The arrow spans 10 to 60 before mirroring, so it lands on 200 - 60 = 140 to 200 -
             // 10 = 190. The rect stays ordered and the u values swap instead.
             EXPECT_EQ(f.draws[0].rect, (Rect{140, 0, 190, 100}));
             EXPECT_EQ(f.draws[0].uv, (Rect{1, 0, 0, 1}));
             EXPECT_EQ(f.placed.at(1).rect, (Rect{140, 0, 190, 100}));
             EXPECT_EQ(digit_text(f), "12");
             // The run moves to the right end of the box, yet "1" stays left of "2", so a mirrored
             // number can still be read.
             EXPECT_EQ(f.draws[1].rect, (Rect{160, 0, 180, 20}));
             EXPECT_EQ(f.draws[2].rect, (Rect{180, 0, 200, 20}));
         }},
        {"layers", scene_of({box(image("high"), {0, 0}, {10, 10}), low}), vga, {}, false,
         [](const Frame& f) {
             ASSERT_EQ(f.draws.size(), 2u);
             EXPECT_EQ(f.draws[0].texture, "low");
             // Draws are sorted by layer while placement records keep scene order, so the first
             // draw points at record 1.
             EXPECT_EQ(f.draws[0].placed, 1u);
         }},
        {"hidden ignored", scene_of({hidden}), vga, {}, false,
         [](const Frame& f) { EXPECT_EQ(f.draws.size(), 1u); }},
        {"hidden honoured", scene_of({hidden}), vga, {}, true,
         [](const Frame& f) {
             EXPECT_TRUE(f.draws.empty());
             // A hidden element loses its quads but keeps its record, marked as not visible.
             EXPECT_FALSE(f.placed.at(0).visible);
         }},
        {"opacity driver at 0", scene_of({fading}), vga, {{"o", scalar(0)}}, false,
         [](const Frame& f) { EXPECT_EQ(f.draws.at(0).colour[3], 0); }},
        {"opacity driver at 1", scene_of({fading}), vga, {{"o", scalar(1)}}, false,
         [](const Frame& f) { EXPECT_EQ(f.draws.at(0).colour[3], 1); }},
        {"zero width window", scene_of({mirrored}), {0, 1080}, {{"n", scalar(12)}}, false,
         [](const Frame& f) {
             EXPECT_TRUE(f.placed.empty());
             EXPECT_TRUE(f.draws.empty());
         }},
        {"zero height window", scene_of({mirrored}), {1920, 0}, {}, false,
         [](const Frame& f) { EXPECT_TRUE(f.placed.empty()); }},
        {"flat digits draw nothing", scene_of({box(digits("n", 3, {20, 0}), {0, 0}, {100, 20})}), vga, {}, false,
         [](const Frame& f) { EXPECT_TRUE(f.draws.empty()); }},
        {"NaN glyph draws nothing",
         scene_of({box(digits("n", 3, {std::numeric_limits<float>::quiet_NaN(), 20}), {0, 0}, {100, 20})}), vga,
         {}, false, [](const Frame& f) { EXPECT_TRUE(f.draws.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values values;
        // The Values object is new for each case. A value left over from an earlier case would
        // break "repeat absent", which needs "n" to be missing.
        for (const auto& [name, value] : c.values) values.set(name, value);
        c.check(c.scene.evaluate(c.window, values, c.honour_hidden));
    }
}

TEST(Evaluate, DriverCurves) {
    const Driver d{"v", Property::X, {{0, -1}, {1, 0}}};
    const Driver reversed{"v", Property::X, {{1, 0}, {0, -1}}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Input 0.5 lies halfway between the keys and gives -0.5. Inputs -3 and 7 take the output of
    // the nearest end key, and NaN takes that of the last key.
    const std::pair<float, float> cases[] = {{0, -1}, {1, 0}, {0.5f, -0.5f}, {-3, -1}, {7, 0}, {nan, 0}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(d.at(in), out) << in;
        EXPECT_EQ(reversed.at(in), out) << in;
    }
    // Sorting happens in a copy, so the driver still holds its keys in the order given.
    EXPECT_EQ(reversed.keys.front(), (Vec2{1, 0}));
    // Without keys the curve is 0. With a single key it is constant, on both sides of that key.
    EXPECT_EQ((Driver{"v", Property::X, {}}.at(5)), 0);
    EXPECT_EQ((Driver{"v", Property::X, {{2, 9}}}.at(5)), 9);
    EXPECT_EQ((Driver{"v", Property::X, {{2, 9}}}.at(1)), 9);
    // Equal inputs: the step is taken at once.
    EXPECT_EQ((Driver{"v", Property::X, {{0, 0}, {1, 5}, {1, 7}, {2, 7}}}.at(1)), 5);
    // No slope can be worked out towards a NaN input, so 0.5 takes the output of the NaN key.
    EXPECT_EQ((Driver{"v", Property::X, {{0, 0}, {nan, 4}}}.at(0.5f)), 4);
    // +0 then -0 is in order by number: the keys stay as given.
    const Driver zeros{"v", Property::X, {{0.0f, 3}, {-0.0f, 5}}};
    // Sorting by total order would put -0 first and swap these two answers.
    EXPECT_EQ(zeros.at(0), 3);
    EXPECT_EQ(zeros.at(1), 5);
}

TEST(Evaluate, NestedRepeatsStopAtTheCap) {
    Element e;
    for (int level = 0; level < 3; ++level) {
        Element r;
        r.size = {1, 1};
        // The limit is the largest 32-bit value, so `max` does not hold back the count of 1e9 and
        // max_placed has to end the placing.
        r.repeat = Repeat{"n", 4294967295u, {1, 1}};
        // At level 0 `e` is still a blank element, so the innermost repeat gets no child. Later
        // levels wrap what has been built so far.
        if (level > 0) r.children = {e};
        e = r;
    }
    Values values;
    values.set("n", scalar(1e9f));
    const Frame f = scene_of({e}).evaluate({640, 480}, values, false);
    EXPECT_EQ(f.placed.size(), max_placed);
    EXPECT_EQ(max_placed, 65536u);
}

TEST(Evaluate, TeamColourAndTexturePath) {
    // The buffer ends right after the blue byte of column 95, row 8. This is the smallest size
    // that is accepted, as alpha is not needed.
    std::vector<std::uint8_t> pixels((8 * 96 + 95) * 4 + 3, 0);
    pixels[(8 * 96 + 95) * 4] = 255;
    // 51 / 255 = 0.2, the expected blue.
    pixels[(8 * 96 + 95) * 4 + 2] = 51;
    const auto c = team_colour(pixels, 96);
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, (std::array<float, 3>{1, 0, 0.2f}));
    // One byte less cuts off blue, and the result is empty.
    pixels.pop_back();
    EXPECT_FALSE(team_colour(pixels, 96));
    // Narrow rows would put column 95 in a later row.
    EXPECT_FALSE(team_colour(std::vector<std::uint8_t>(100000, 7), 95));
    EXPECT_FALSE(team_colour(std::vector<std::uint8_t>(100000, 7), 0));

    // A name with a folder is kept as a path and gets the extension; a bare name is also put under
    // root/HUD.
    EXPECT_EQ(texture_path("teams/England/ZVK_GUI_WhisketBar"), "teams/England/ZVK_GUI_WhisketBar.fsh");
    EXPECT_EQ(texture_path("topbar"), "root/HUD/topbar.fsh");
}

}  // namespace
}  // namespace zvk_hud
