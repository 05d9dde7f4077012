// Element boxes and the editing operations that keep them in place.

#include <gtest/gtest.h>

#include "zvk_hud/scene.hpp"

namespace zvk_hud {
namespace {

// Checks box arithmetic, copies of repeated elements and path lookup without evaluating a scene.
// The element built here occupies 10, 20, 110, 70 in the 640 by 480 parent, and the first test
// keeps coming back to that box after changing anchors or alignment.
Element worked_example() {
    Element e;
    e.position = {10, 20};
    e.size = {100, 50};
    return e;
}

constexpr Vec2 parent{640, 480};

TEST(Geometry, KeepingTheBoxWhileAnchorsAndAlignmentChange) {
    Element e = worked_example();
    EXPECT_EQ(e.local_box(parent), (Rect{10, 20, 110, 70}));

    Element stretched = e;
    stretched.set_anchors_keeping_box(Anchors{{0, 0}, {1, 1}}, parent);
    EXPECT_EQ(stretched.position, (Vec2{10, 20}));
    // Size now holds the insets from the right and bottom: 640 - 110 = 530 and 480 - 70 = 410.
    EXPECT_EQ(stretched.size, (Vec2{530, 410}));
    EXPECT_EQ(stretched.local_box(parent), (Rect{10, 20, 110, 70}));

    // Stretched axes keep position and size but store the alignment.
    Element aligned_stretched = stretched;
    aligned_stretched.set_alignment_keeping_box({0.5f, 0.5f}, parent);
    EXPECT_EQ(aligned_stretched.position, stretched.position);
    EXPECT_EQ(aligned_stretched.size, stretched.size);
    EXPECT_EQ(aligned_stretched.alignment, (Vec2{0.5f, 0.5f}));

    // Back to a point anchor: the size is the box again.
    Element pointed = stretched;
    pointed.set_anchors_keeping_box(Anchors{{0.5f, 0}, {0.5f, 0}}, parent);
    EXPECT_EQ(pointed.size, (Vec2{100, 50}));
    EXPECT_EQ(pointed.local_box(parent), (Rect{10, 20, 110, 70}));

    Element centred = e;
    centred.set_alignment_keeping_box({0.5f, 0.5f}, parent);
    // Position now names the middle of the box: 10 + 50 = 60 and 20 + 25 = 45.
    EXPECT_EQ(centred.position, (Vec2{60, 45}));
    EXPECT_EQ(centred.size, (Vec2{100, 50}));
    EXPECT_EQ(centred.local_box(parent), (Rect{10, 20, 110, 70}));

    // A zero parent: anchors contribute nothing.
    Element far = e;
    far.anchors = Anchors{{1, 1}, {1, 1}};
    EXPECT_EQ(far.local_box({0, 0}), (Rect{10, 20, 110, 70}));
}

TEST(Geometry, CopiesOfARepeatedElement) {
    Element e;
    // "#" is put both in texts that must change and in those that must stay: the name, the
    // numerals pattern and the child's repeat count.
    e.name = "Button #";
    e.position = {16, 12};
    e.repeat = Repeat{"passes", 12, {34, 0}};
    e.show_if = "on.# && #";
    e.tint = "tint.#";
    e.kind = Image{"{button.#}"};
    Element child;
    child.kind = Number{"score.#", 3, "N{d}#"};
    child.drivers = {Driver{"drive.#", Property::X, {}}};
    child.repeat.count = "count.#";
    e.children = {child};

    const Element c3 = e.copy(3);
    // Three steps of 34 from 16 give 118.
    EXPECT_EQ(c3.position, (Vec2{118, 12}));
    EXPECT_EQ(c3.size, e.size);
    EXPECT_TRUE(c3.repeat == Repeat{});
    EXPECT_EQ(std::get<Image>(c3.kind).texture, "{button.3}");

    Element stretched = e;
    stretched.anchors = Anchors{{0, 0}, {1, 0}};
    // Stretched on x, so the right inset drops by 3 * 34 = 102 and the copy keeps its width. The y
    // axis has a point anchor and keeps its size.
    EXPECT_EQ(stretched.copy(3).size[0], e.size[0] - 102);
    EXPECT_EQ(stretched.copy(3).size[1], e.size[1]);

    const Element c11 = e.copy(11);
    // Both marks are replaced, with a two-digit index.
    EXPECT_EQ(c11.show_if, "on.11 && 11");
    EXPECT_EQ(c11.tint, "tint.11");
    EXPECT_EQ(c11.name, "Button #");

    const Element c0 = e.copy(0);
    // Indexing reaches the children too.
    const Element& child0 = c0.children.at(0);
    EXPECT_EQ(child0.drivers.at(0).value, "drive.0");
    EXPECT_EQ(std::get<Number>(child0.kind).value, "score.0");
    EXPECT_EQ(std::get<Number>(child0.kind).numerals, "N{d}#");
    // The count stays as written, because index leaves repeat fields alone.
    EXPECT_EQ(child0.repeat.count, "count.#");
}

TEST(Geometry, PathsAndParameters) {
    Scene scene;
    scene.elements.resize(2);
    scene.elements[1].children.resize(3);
    scene.elements[1].children[2].name = "deep";
    scene.params.resize(2);
    scene.params[0].name = "a";
    // The same name twice: the note tells which of the two a lookup returned.
    scene.params[1].name = "a";
    scene.params[1].note = "second";

    using P = std::vector<std::size_t>;
    EXPECT_EQ(scene.get(P{}), nullptr);
    // One past the end at the root; the next line does the same one level down.
    EXPECT_EQ(scene.get(P{2}), nullptr);
    EXPECT_EQ(scene.get(P{1, 3}), nullptr);
    ASSERT_NE(scene.get(P{1, 2}), nullptr);
    EXPECT_EQ(scene.get(P{1, 2})->name, "deep");

    // The last index may lie beyond the list, but in the next line it is the parent, 5, that does
    // not exist, and the result is null.
    EXPECT_EQ(scene.siblings_mut(P{5}), &scene.elements);
    EXPECT_EQ(scene.siblings_mut(P{5, 0}), nullptr);
    EXPECT_EQ(scene.siblings_mut(P{}), nullptr);
    EXPECT_EQ(scene.siblings_mut(P{1, 7}), &scene.elements[1].children);

    ASSERT_NE(scene.param("a"), nullptr);
    // The empty note belongs to the first of the two parameters.
    EXPECT_EQ(scene.param("a")->note, "");
    EXPECT_EQ(scene.param("b"), nullptr);
}

}  // namespace
}  // namespace zvk_hud
