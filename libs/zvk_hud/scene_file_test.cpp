// The scene file: defaults of absent fields, the fields the writer leaves
// out, the two variant forms, and errors with their place.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "zvk_hud/scene.hpp"

namespace zvk_hud {
namespace {

// Parses text that the test expects to be valid. EXPECT_TRUE records a failure with the parser's
// message but lets the test run on, so an empty Scene is returned instead of dereferencing a
// result that holds an error.
Scene read(std::string_view text) {
    auto scene = Scene::from_ron(text);
    EXPECT_TRUE(scene) << scene.error();
    return scene ? *scene : Scene{};
}

// The reverse of read(): a parse that succeeds is the failure. It then returns an empty string, in
// which a search for a non-empty message finds nothing, so the caller's own check fails too.
std::string error_of(std::string_view text) {
    auto scene = Scene::from_ron(text);
    EXPECT_FALSE(scene) << text;
    return scene ? std::string() : scene.error();
}

std::string write(const Scene& scene) {
    auto text = scene.to_ron();
    EXPECT_TRUE(text) << text.error();
    return text ? *text : std::string();
}

TEST(SceneFile, AbsentFieldsTakeTheirDefaults) {
    const Scene empty = read("()");
    EXPECT_EQ(empty.design, (Vec2{640, 480}));
    EXPECT_EQ(empty.scale, ScaleRule::ShortestSide);
    EXPECT_TRUE(empty.params.empty());
    EXPECT_TRUE(empty.elements.empty());

    const Scene s = read(R"(#![enable(unwrap_variant_newtypes)]
(elements: [(), (name: "Box", kind: Image(texture: "t")), (name: "N", kind: Number())], params: [()]))");
    // ASSERT, because the indexing below would run past the end of the empty scene that read()
    // returns on failure.
    ASSERT_EQ(s.elements.size(), 3u);
    EXPECT_TRUE(s.elements[0] == Element{});
    EXPECT_EQ(s.elements[0].name, "Element");
    const Element& box = s.elements[1];
    EXPECT_EQ(box.size, (Vec2{100, 100}));
    EXPECT_EQ(box.layer, 52u);
    EXPECT_TRUE(box.anchors == Anchors{});
    EXPECT_TRUE(box.repeat == (Repeat{"", 12, {0, 0}}));
    ASSERT_TRUE(std::holds_alternative<Image>(box.kind));
    EXPECT_TRUE(std::get<Image>(box.kind).crop);
    // Empty parentheses after a variant name are a struct with every field absent, so the result
    // equals a default Number.
    EXPECT_TRUE(std::get<Number>(s.elements[2].kind) == Number{});
    EXPECT_TRUE(s.params[0] == Param{});
}

TEST(SceneFile, DefaultElementWritesOnlyItsFixedFields) {
    Scene scene;
    scene.elements.push_back(Element{});
    // Compares the whole text, so indentation, field order and the final newline are all pinned.
    // Position, layer and anchors appear even at their default values, while fields such as locked
    // and opacity do not appear at all.
    EXPECT_EQ(write(scene), R"(#![enable(unwrap_variant_newtypes)]
(
    design: (640.0, 480.0),
    scale: ShortestSide,
    params: [],
    elements: [
        (
            name: "Element",
            kind: Group,
            anchors: (
                min: (0.0, 0.0),
                max: (0.0, 0.0),
            ),
            position: (0.0, 0.0),
            size: (100.0, 100.0),
            layer: 52,
        ),
    ],
)
)");
}

TEST(SceneFile, LeftOutFieldsComeBackAndOthersAreKept) {
    Element image_el;
    image_el.kind = Image{};
    Element repeated;
    // Changing one field of repeat brings the whole struct into the text: the search for "count"
    // below finds the empty count written beside max.
    repeated.repeat.max = 5;
    Element odd;
    odd.locked = true;
    odd.opacity = 0.35f;
    odd.alignment = {-0.0f, 0};  // numerically both 0: left out
    odd.kind = Number{};
    Param p;
    p.hint.data = Hint::TeamColour{"team.left"};
    // The last component checks that a small float is written as plain decimals, 0.00001, and not
    // with an exponent.
    p.value.data = Value::Colour{{0.1f, 0.2f, 0.3f, 1e-5f}};
    Scene scene;
    scene.design = {1e20f, -0.0f};
    scene.scale = ScaleRule::Stretch;
    scene.params = {p};
    scene.elements = {image_el, repeated, odd};

    const std::string text = write(scene);
    // Inside a kind, a default is still written: image_el holds an untouched Image, and its crop
    // appears.
    EXPECT_NE(text.find("            crop: true,\n"), std::string::npos);
    EXPECT_NE(text.find("count: \"\",\n                max: 5,"), std::string::npos);
    EXPECT_NE(text.find("value: Colour(0.1, 0.2, 0.3, 0.00001),"), std::string::npos);
    EXPECT_NE(text.find("hint: TeamColour(\"team.left\"),"), std::string::npos);
    EXPECT_NE(text.find("locked: true,"), std::string::npos);
    EXPECT_EQ(text.find("alignment"), std::string::npos);
    EXPECT_EQ(text.find("flip"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    const Scene back = read(text);
    EXPECT_TRUE(back == scene);
    // Writing the parsed scene again catches differences that == hides, since equality treats 0.0
    // and -0.0 as the same number.
    EXPECT_EQ(write(back), text);

    Scene unlocked = back;
    // Element 2 is the one built with locked set. Clearing only that flag must break equality,
    // which shows that the round-trip comparison above really looks at it.
    unlocked.elements[2].locked = false;
    EXPECT_FALSE(unlocked == back);
}

TEST(SceneFile, FloatsCompareNumerically) {
    Element a, b;
    a.position = {0.0f, 1};
    b.position = {-0.0f, 1};
    EXPECT_TRUE(a == b);
    // NaN is unequal to itself, and so is an element holding it. A comparison by bytes, or a
    // shortcut for identical addresses, would fail here.
    a.opacity = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(a == a);
}

TEST(SceneFile, BothVariantFormsReadAlike) {
    // With the extension, a variant's struct or tuple shares the variant's own parentheses;
    // without it, the payload keeps its own pair, as in Colour((...)). Scalar and TeamColour look
    // the same in both texts because they wrap a single plain value.
    const Scene with = read(R"(#![enable(unwrap_variant_newtypes)]
(params: [(name: "c", value: Colour(1.0, 0.5, 0.0, 1.0), hint: TeamColour("t")), (value: Scalar(2.5))],
 elements: [(kind: Image(texture: "x", fill_from: Bottom)), (kind: Number(digits: 2))]))");
    const Scene without = read(R"((params: [(name: "c", value: Colour((1.0, 0.5, 0.0, 1.0)), hint: TeamColour("t")),
 (value: Scalar(2.5))], elements: [(kind: Image((texture: "x", fill_from: Bottom))), (kind: Number((digits: 2)))]))");
    EXPECT_TRUE(with == without);
    EXPECT_EQ(std::get<Image>(with.elements[0].kind).fill_from, Edge::Bottom);
    EXPECT_EQ(std::get<Number>(with.elements[1].kind).digits, 2u);
}

TEST(SceneFile, UnknownFieldsAreSkipped) {
    // Skipping still has to parse the unknown value to find its end: a list holding a tuple, and a
    // bare identifier. The layer that follows proves reading resumed at the right spot.
    const Scene s = read("(elements: [(name: \"a\", sparkle: [1, (2, 3)], layer: 7)], extra: Huge)");
    EXPECT_EQ(s.elements.at(0).layer, 7u);
}

TEST(SceneFile, ErrorsNameTheirPlaceAndWhatWasExpected) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each expected text is a fragment, searched for anywhere in the message. Places are
    // line:column counted from 1 and point at the start of the offending value: in the first case
    // column 23 is the parenthesis that opens the anchors struct. For a lone "(" the place is
    // column 2, just past the end.
    const Case cases[] = {
        {"(elements: [(anchors: (min: (0.0, 0.0)))])", "1:23: missing field `max` in struct Anchors"},
        {"(scale: Huge)",
         "1:9: unknown variant `Huge` of enum ScaleRule, expected one of `ShortestSide`, `LongestSide`, `Width`, "
         "`Height`, `Fit`, `Fill`, `Stretch`"},
        {"(elements: [(anchors: 3)])", "expected struct Anchors"},
        {"(params: [(value: 3)])", "expected enum Value"},
        {"(params: [(value: Scalar)])", "expected enum Value"},
        {"(params: [(hint: \"Team\")])", "expected enum Hint"},
        {"(elements: [(repeat: [])])", "expected struct Repeat"},
        {"(elements: [(kind: \"Group\")])", "expected enum Kind"},
        {"(elements: [(kind: Image((fill_from: 1)))])", "expected enum Edge"},
        {"(elements: [(drivers: [(property: Sideways)])])", "unknown variant `Sideways` of enum Property"},
        {"(elements: [(layer: -1)])", "expected u32"},
        {"(elements: [(name: \"a\", name: \"b\")])", "duplicate field `name`"},
        {"(design: (1.0, 2.0, 3.0))", "1:10:"},
        {"(params: [(value: Colour(1.0, 1.0, 1.0, 1.0))])", "expected enum Value"},  // needs the extension
        {"(elements: [(kind: Image(texture: 5))])", "expected enum Kind"},
        {"(", "1:2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NE(error_of(c.text).find(c.expected), std::string::npos) << error_of(c.text);
    }
}

// An element tree `levels` deep, as a scene.
Scene nested(int levels) {
    Scene scene;
    Element e;
    // Starts at 1 because e is already one level, so nested(1) is a single element without
    // children. Each pass wraps the tree so far in a new parent, moving it instead of copying the
    // whole subtree.
    for (int i = 1; i < levels; ++i) {
        Element parent;
        parent.children.push_back(std::move(e));
        e = std::move(parent);
    }
    scene.elements.push_back(std::move(e));
    return scene;
}

TEST(SceneFile, NestingIsLimitedOnBothSides) {
    std::string deep;
    for (int i = 0; i < 129; ++i) deep += '[';
    // The brackets are closed again so that depth is the only thing wrong with the text. The lists
    // sit under an unknown field, so the limit holds for skipped values too.
    for (int i = 0; i < 129; ++i) deep += ']';
    EXPECT_NE(error_of("(x: " + deep + ")").find("128"), std::string::npos);

    // Scene and list, two levels per element, two for its anchors: 62 fit.
    const Scene fits = nested(62);
    // 2 + 2 * 62 + 2 = 128, exactly the limit, and the reader accepts what the writer let through.
    // One more element makes 130, which the writer refuses below.
    auto text = fits.to_ron();
    ASSERT_TRUE(text) << text.error();
    EXPECT_TRUE(read(*text) == fits);

    auto refused = nested(63).to_ron();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "nesting deeper than 128 levels");
}

}  // namespace
}  // namespace zvk_hud
