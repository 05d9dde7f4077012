// The built-in scenes: their texts against the scenes built here as records
// from the tables they were written from, and what they draw by default.

#include "zvk_hud/built_in.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "zvk_hud/frame.hpp"
#include "zvk_hud/values.hpp"

namespace zvk_hud {
namespace {

// The note comes before the hint and range so that most calls can stop at the note. The range then
// stays 0 to 1, and scores, the clock and counts must pass their own.
Param param(std::string name, Value value, std::string note, Hint hint = {}, Vec2 range = {0, 1}) {
    return Param{std::move(name), std::move(value), range, std::move(hint), std::move(note)};
}
Value scalar(float x) { return Value{Value::Scalar{x}}; }
Value flag(bool b) { return Value{Value::Flag{b}}; }
Value text(std::string s) { return Value{Value::Text{std::move(s)}}; }
Value white() { return Value{Value::Colour{{1, 1, 1, 1}}}; }
Hint team() { return Hint{Hint::Team{}}; }
Hint texture() { return Hint{Hint::Texture{}}; }
Hint team_colour_of(std::string p) { return Hint{Hint::TeamColour{std::move(p)}}; }

// Both anchors on one point make the axis unstretched in Scene::evaluate, so position is an offset
// from that point and size is a real width and height.
Anchors at(float x, float y) { return Anchors{{x, y}, {x, y}}; }
// Anchors on opposite corners stretch the element over its parent. Position and size then act as
// insets from the near and far edges, so zeros in both fill the parent exactly.
Anchors full() { return Anchors{{0, 0}, {1, 1}}; }

// Fields not passed here keep Element's own defaults. Callers set scale, pivot, alignment, drivers
// and show_if afterwards, and each one counts in the comparison with the parsed text.
Element element(std::string name, Kind kind, Anchors anchors, Vec2 position, Vec2 size, std::uint32_t layer) {
    Element e;
    e.name = std::move(name);
    e.kind = std::move(kind);
    e.anchors = anchors;
    e.position = position;
    e.size = size;
    e.layer = layer;
    return e;
}

Image image(std::string texture, Rect uv = {0, 0, 1, 1}) {
    Image im;
    im.texture = std::move(texture);
    im.uv = uv;
    return im;
}

// Each key pairs an input with the amount to add to the property, not with its final value, so the
// element's starting value matters as much as the keys.
Driver driver(std::string value, Property property, std::vector<Vec2> keys) {
    return Driver{std::move(value), property, std::move(keys)};
}

Number number(std::string value, Vec2 glyph, float step) {
    Number n;
    n.value = std::move(value);
    n.glyph = glyph;
    n.step = step;
    return n;
}

// Both sides share one set of home coordinates inside the 640-wide top bar. Any position changed
// here moves the home part and its mirrored away twin together.
Element side(bool home) {
    const std::string s = home ? "left" : "right";
    Element g = element(home ? "Home" : "Away", Group{}, full(), {0, 0}, {0, 0}, 52);
    // A scale of -1 about the middle turns x into 640 - x, so the box's left edge at 64.4 becomes
    // a right edge at 575.6. Pictures that must not read backwards need their own flip below.
    if (!home) g.scale = {-1, 1};

    // Layer 50 puts the tinted fill beneath the power bar on 51 and the frame on 52, whatever
    // their order in the child list.
    Element fill = element("Box fill", image("topbar_white_alpha", {0, 0, 0.5546875f, 0.671875f}), at(0, 0),
                           {64.4f, 47.2f}, {113.1f, 38.9f}, 50);
    fill.tint = "colour." + s;
    Element frame =
        element("Box frame", image("topbar", {0, 0, 0.25f, 0.78125f}), at(0, 0), {64.4f, 47.2f}, {113.1f, 38.9f}, 52);

    // The track gives the bar, the half and the glow a common width, so one power value can set
    // both the bar's length and the place of its tip.
    Element track = element("Track", Group{}, at(0, 0), {177.5f, 55.6f}, {226.78125f, 18.6f}, 51);
    Image bar_image = image("teams/{team." + s + "}/ZVK_GUI_WhisketBar", {0, 0, 0.7421875f, 0.75f});
    // The driver adds the power to this starting fill, so it has to be 0 for a power of 0.35 to
    // fill 0.35 of the track.
    bar_image.fill = 0;
    Element bar = element("Bar", bar_image, full(), {0, 0}, {0, 0}, 51);
    bar.drivers = {driver("power." + s, Property::Fill, {{0, 0}, {1, 1}})};
    Image half_image = image(home ? "ZVK_GUI_WhisketLeft" : "ZVK_GUI_WhisketRight");
    // The flip swaps the texture's sides once and the mirrored group swaps them again, so the away
    // half shows the picture the way the texture holds it.
    if (!home) half_image.flip = {true, false};
    Element half = element("Whisket half", half_image, at(0, 0), {home ? -5.821875f : -8.409375f, -16.7f},
                           {41.4f, 52}, 54);
    half.show_if = "!seeker_game";
    // Moving the anchor by the power keeps the half on the bar's tip: 0.35 of 226.78125 is about
    // 79.37, so the home half starts near 177.5 + 79.37 - 5.82 = 251.05.
    half.drivers = {driver("power." + s, Property::AnchorX, {{0, 0}, {1, 1}})};
    Element glow = element("Whisket glow", image("whisket_glow"), at(0, 0), {-22.890625f, -42.7f}, {104, 104}, 53);
    // This is the opposite of the half's condition, so the tip carries either the half or the glow
    // and not both.
    glow.show_if = "seeker_game";
    // The opacity keys take away rather than set: seeker.glow at 1 leaves the opacity as it is,
    // 0.25 takes off 0.75 and 0 takes off a whole 1.
    glow.drivers = {driver("power." + s, Property::AnchorX, {{0, 0}, {1, 1}}),
                    driver("seeker.glow", Property::Opacity, {{0, -1}, {1, 0}})};
    track.children = {bar, half, glow};

    // The step is shorter than the glyph is wide, so neighbouring digits overlap. Three digits run
    // 44.7 + 2 * 34.3 = 113.3 wide, just over the 113.1 box.
    Number score_number = number("score." + s, {44.7f, 40.9f}, 34.3f);
    Element score = element("Score", score_number, at(0, 0), {64.4f, 44.35f}, {113.1f, 40.9f}, 54);

    Element moves = element("Moves", Group{}, at(0, 0), {64.4f, 90.1f}, {92, 28}, 54);
    moves.show_if = "cards." + s;
    const char* names[] = {"Dodge", "Rammet", "Special"};
    for (int slot = 0; slot < 3; ++slot) {
        // Slots count inwards from the outer edge, which on the away side is the right. Reversing
        // the cards there leaves card 0 leftmost in the window on both sides.
        const int card = home ? slot : 2 - slot;
        Image im = image("{card." + s + "." + std::to_string(card) + "}");
        if (!home) im.flip = {true, false};
        moves.children.push_back(element(names[card], im, at(0, 0), {32.0f * slot, 0}, {28, 28}, 54));
    }
    g.children = {fill, frame, track, score, moves};
    return g;
}

// The gauges are not mirrored by scale. Anchor, alignment and offset change sides instead, which
// puts the away gauge at 640 - 16 - 48 = 576 in a 640-wide view.
Element gauge(bool home) {
    const std::string s = home ? "left" : "right";
    Element g = element(home ? "Home gauge" : "Away gauge", Group{}, at(home ? 0 : 1, 0.5f), {home ? 16.0f : -16.0f, 6},
                        {48, 192}, 53);
    g.alignment = {home ? 0.0f : 1.0f, 0.5f};
    // The pivot on the bottom edge makes the gauge grow upwards. With seeker.appear at 0.5 the
    // vertical scale is 1 - 0.5, so the 192-high gauge stands 96 high on the same base.
    g.pivot = {0.5f, 1};
    g.show_if = "race";
    g.drivers = {driver("seeker.appear", Property::ScaleY, {{0, -1}, {1, 0}}),
                 driver("seeker.appear", Property::Opacity, {{0, -1}, {1, 0}})};
    Image level_image = image("{seeker." + s + ".bar}");
    level_image.fill = 0;
    level_image.fill_from = Edge::Bottom;
    // Without cropping, the whole texture is squeezed into the filled part. A level of 0.6 draws
    // it 72 high at the bottom of the 120-high space.
    level_image.crop = false;
    Element level = element("Level", level_image, at(0, 0), {12, 3}, {13.5f, 120}, 54);
    level.drivers = {driver("seeker." + s + ".level", Property::Fill, {{0, 0}, {1, 1}})};
    g.children = {element("Frame", image("seeker_power_indicator"), at(0, 0), {0, 0}, {48, 192}, 53), level};
    return g;
}

// The default values serve two tests: they must equal those in the text, and they decide what
// MatchDrawsBothSidesWithItsDefaults finds drawn. Changing one means changing the text and often
// the expected counts.
Scene match_records() {
    Scene scene;
    scene.params = {
        param("power.left", scalar(0.35f), "The home team's power (its bar's fill)"),
        param("power.right", scalar(0.25f), "The away team's power"),
        param("seeker_game", flag(false), "Whether the Seeker game is on (the bars met)"),
        param("score.left", scalar(40), "The home team's score", {}, {0, 999}),
        param("score.right", scalar(10), "The away team's score", {}, {0, 999}),
        param("team.left", text("England"), "The home team's folder (teams/<folder>)", team()),
        param("team.right", text("France"), "The away team's folder", team()),
        param("colour.left", white(), "The home team's colour, from its bar", team_colour_of("team.left")),
        param("colour.right", white(), "The away team's colour", team_colour_of("team.right")),
        param("cards.left", flag(true), "Whether the home team's moves show (a human team, outside the Seeker game)"),
        param("cards.right", flag(false), "Whether the away team's moves show"),
        param("card.left.0", text("dodge_button_active"),
              "The home dodge's card: lit when ready, else STO_buttons_empty", texture()),
        param("card.left.1", text("STO_buttons_empty"),
              "The home Rammet move's card (rammet_button_active when ready)", texture()),
        param("card.left.2", text("STO_buttons_empty"),
              "The home special move's card (specialmove_button_active when ready)", texture()),
        param("card.right.0", text("STO_buttons_empty"), "The away dodge's card", texture()),
        param("card.right.1", text("STO_buttons_empty"), "The away Rammet move's card", texture()),
        param("card.right.2", text("STO_buttons_empty"), "The away special move's card", texture()),
        param("race", flag(false), "Whether the Seeker race is on (the seekers' gauges show)"),
        param("seeker.left.level", scalar(0.6f), "The home seeker's boost"),
        param("seeker.left.bar", text("seeker_power_bar_green"),
              "Its gauge's fill: seeker_power_bar_green, or _red below the minimum boost", texture()),
        param("seeker.right.level", scalar(0.4f), "The away seeker's boost"),
        param("seeker.right.bar", text("seeker_power_bar_red"), "Its gauge's fill", texture()),
        param("seeker.appear", scalar(1),
              "The Seeker game's start: the power bars draw back as the gauges grow in (0 to 1)"),
        param("seeker.glow", scalar(1), "The bar tips' glows, fading once the bars are back"),
    };
    // Anchor and alignment are both at the middle, so the 640-wide bar stays centred when the view
    // is wider: in a view 840 wide it starts at 420 - 320 = 100.
    Element top = element("Top bar", Group{}, at(0.5f, 0), {0, 0}, {640, 120}, 52);
    top.alignment = {0.5f, 0};
    top.children = {side(true), side(false)};
    scene.elements = {top, gauge(true), gauge(false)};
    return scene;
}

Scene challenge_records() {
    Scene scene;
    scene.params.push_back(
        param("passes", scalar(8), "The passes the challenge needs: a button each, 12 at most", {}, {0, 12}));
    const char* colours[] = {"green", "green", "yellow", "green", "red"};
    // All twelve buttons get a parameter although passes starts at 8, so raising the count to its
    // limit still finds a texture for each copy. Only the first five have a colour, hence the
    // bound on i.
    for (int i = 0; i < 12; ++i) {
        const std::string button = std::string("Challenge_button_") + (i < 5 ? colours[i] : "empty");
        const std::string note =
            i == 0 ? "Pass 1's button: Challenge_button_green, _yellow or _red by how it went, _empty before it"
                   : "Pass " + std::to_string(i + 1) + "'s button";
        scene.params.push_back(param("button." + std::to_string(i), text(button), note, texture()));
    }
    scene.params.push_back(param("clock", scalar(87), "The challenge's clock, in seconds", {}, {0, 999}));
    scene.params.push_back(param("counting", flag(false), "The countdown before the start is on"));
    scene.params.push_back(param("countdown", scalar(3), "The countdown's number: 3, 2, 1", {}, {1, 3}));

    // Each copy puts its index in place of the #, so copy 3 reads button.3, and moves 34 to the
    // right per index, to 16 + 3 * 34 = 118.
    Element passes = element("Passes", image("{button.#}"), at(0, 0), {16, 12}, {30, 30}, 54);
    passes.repeat = Repeat{"passes", 12, {34, 0}};
    // Alignment 1 sets the right edge 14 in from the view's right side. The box is exactly as wide
    // as three digits, 54.4 + 2 * 37.4 = 129.2.
    Element clock = element("Clock", number("clock", {54.4f, 54.4f}, 37.4f), at(1, 0), {-14, 2}, {129.2f, 54.4f}, 54);
    clock.alignment = {1, 0};
    Element countdown =
        element("Countdown", number("countdown", {128, 128}, 0), at(0.5f, 0.5f), {0, 0}, {128, 128}, 54);
    // With a step of 0 further digits would land on top of one another, so the count must be one.
    // std::get throws if the kind is no longer a Number.
    std::get<Number>(countdown.kind).digits = 1;
    countdown.alignment = {0.5f, 0.5f};
    countdown.show_if = "counting";
    scene.elements = {passes, clock, countdown};
    return scene;
}

// Equal records show that the text parses to the right scene, and the write-back shows that its
// spelling and layout are the ones to_ron gives. An edit by hand must satisfy both.
TEST(BuiltIn, TextsAreTheTabledScenesAndWriteBackByteForByte) {
    const std::pair<const char*, Scene> cases[] = {{"match", match_records()}, {"challenge", challenge_records()}};
    for (const auto& [name, records] : cases) {
        SCOPED_TRACE(name);
        const auto text = built_in(name);
        ASSERT_TRUE(text);
        auto scene = Scene::from_ron(*text);
        ASSERT_TRUE(scene) << scene.error();
        EXPECT_TRUE(*scene == records);
        EXPECT_EQ(scene->to_ron().value(), *text);
    }
    EXPECT_FALSE(built_in("Match"));
    EXPECT_FALSE(built_in("match.ron"));
}

// The name must be one built_in knows, since the optional is dereferenced unchecked. At 640 by 480
// the scale comes out as 1, so the tests can expect the tables' own numbers as pixels.
Frame evaluate_built_in(const char* name) {
    const Scene scene = Scene::from_ron(*built_in(name)).value();
    return scene.evaluate({640, 480}, Values::defaults(scene), false);
}

// The pointers go into f.draws, so the frame must outlive them unchanged. Matching is by part of a
// name: "topbar" also finds "topbar_white_alpha". Results keep the drawing order.
std::vector<const Draw*> draws_of(const Frame& f, std::string_view texture_part) {
    std::vector<const Draw*> out;
    for (const Draw& d : f.draws)
        if (d.texture.find(texture_part) != std::string::npos) out.push_back(&d);
    return out;
}

// The digits drawn on one side of the window, left to right.
std::string digits_on(const Frame& f, bool left) {
    std::vector<const Draw*> ds;
    for (const Draw* d : draws_of(f, "ZVK_GUI_Numerals"))
        if ((d->rect[2] <= 320) == left) ds.push_back(d);
    std::sort(ds.begin(), ds.end(), [](const Draw* a, const Draw* b) { return a->rect[0] < b->rect[0]; });
    std::string out;
    for (const Draw* d : ds) out += d->texture;
    return out;
}

TEST(BuiltIn, MatchDrawsBothSidesWithItsDefaults) {
    const Frame f = evaluate_built_in("match");

    const auto home_bar = draws_of(f, "teams/England/ZVK_GUI_WhisketBar");
    ASSERT_EQ(home_bar.size(), 1u);
    EXPECT_NEAR(home_bar[0]->rect[0], 177.5f, 1e-3f);
    EXPECT_NEAR(home_bar[0]->rect[2] - home_bar[0]->rect[0], 0.35f * 226.78125f, 1e-3f);
    // The bar is cropped as well as shortened, so the texture's right limit shrinks by the same
    // 0.35.
    EXPECT_NEAR(home_bar[0]->uv[2], 0.35f * 0.7421875f, 1e-6f);

    const auto away_bar = draws_of(f, "teams/France/ZVK_GUI_WhisketBar");
    ASSERT_EQ(away_bar.size(), 1u);
    // The mirrored bar keeps its outer end at 462.5 and grows towards the middle, so its left edge
    // is near 462.5 - 56.7 = 405.8.
    EXPECT_NEAR(away_bar[0]->rect[2], 640 - 177.5f, 1e-3f);
    EXPECT_NEAR(away_bar[0]->rect[2] - away_bar[0]->rect[0], 0.25f * 226.78125f, 1e-3f);
    EXPECT_GT(away_bar[0]->uv[0], away_bar[0]->uv[2]);  // mirrored

    const auto frames = draws_of(f, "topbar");
    ASSERT_EQ(frames.size(), 4u);  // fill and frame on each side
    // Sorting by layer brings both fills (50) ahead of both frames (52), and home precedes away
    // within a layer, so the first entry is the home fill.
    EXPECT_NEAR(frames[0]->rect[0], 64.4f, 1e-3f);
    EXPECT_EQ(frames[0]->texture, "topbar_white_alpha");
    ASSERT_EQ(draws_of(f, "ZVK_GUI_WhisketLeft").size(), 1u);
    ASSERT_EQ(draws_of(f, "ZVK_GUI_WhisketRight").size(), 1u);
    EXPECT_TRUE(draws_of(f, "whisket_glow").empty());

    // Scores are padded with zeros to three digits, so 40 is drawn as 040. The away 10 must also
    // read left to right as 010 in spite of its mirrored group.
    EXPECT_EQ(digits_on(f, true),
              "ZVK_GUI_Numerals0_execversionZVK_GUI_Numerals4_execversionZVK_GUI_Numerals0_execversion");
    EXPECT_EQ(digits_on(f, false),
              "ZVK_GUI_Numerals0_execversionZVK_GUI_Numerals1_execversionZVK_GUI_Numerals0_execversion");

    const auto lit = draws_of(f, "dodge_button_active");
    const auto empty = draws_of(f, "STO_buttons_empty");
    ASSERT_EQ(lit.size(), 1u);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_NEAR(lit[0]->rect[0], 64.4f, 1e-3f);
    EXPECT_NEAR(empty[0]->rect[0], 96.4f, 1e-3f);
    EXPECT_NEAR(empty[1]->rect[0], 128.4f, 1e-3f);

    EXPECT_TRUE(draws_of(f, "seeker_power").empty());
    // Each side draws a fill, a frame, a bar, a half and three digits, which is seven, and the
    // home side adds three cards.
    EXPECT_EQ(f.draws.size(), 17u);  // 10 at home, 7 away (no away cards)
}

TEST(BuiltIn, ChallengeDrawsItsButtonsAndClock) {
    const Frame f = evaluate_built_in("challenge");
    const auto buttons = draws_of(f, "Challenge_button_");
    ASSERT_EQ(buttons.size(), 8u);
    const char* expected[] = {"green", "green", "yellow", "green", "red", "empty", "empty", "empty"};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Whole numbers of this size are exact in a float at scale 1, so the rectangles can be
        // compared for equality.
        EXPECT_EQ(buttons[i]->rect, (Rect{16 + 34.0f * i, 12, 46 + 34.0f * i, 42}));
        EXPECT_EQ(buttons[i]->texture, std::string("Challenge_button_") + expected[i]);
    }
    EXPECT_EQ(digits_on(f, false),
              "ZVK_GUI_Numerals0_execversionZVK_GUI_Numerals8_execversionZVK_GUI_Numerals7_execversion");
    // Eight buttons and three clock digits make eleven.
    EXPECT_EQ(f.draws.size(), 11u);  // no countdown
}

}  // namespace
}  // namespace zvk_hud
