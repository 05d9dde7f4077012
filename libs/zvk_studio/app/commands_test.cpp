// The element commands on a small tree, the mirrored copy, the side swap
// and the arrow-key nudge.

#include <functional>

#include <gtest/gtest.h>

#include "zvk_assets/vfs.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_studio/app/editor.hpp"
#include "zvk_studio/app/swap_sides.hpp"

namespace zvk_studio::app {
namespace {

using zvk_hud::Element;
using zvk_hud::Path;

// The children go in whatever the kind is, so a caller that passes children must also pass true
// for the group flag, or the parent ends up an image.
Element named(std::string name, bool group = false, std::vector<Element> children = {}) {
    Element e;
    e.name = std::move(name);
    e.kind = group ? zvk_hud::Kind{zvk_hud::Group{}} : zvk_hud::Kind{zvk_hud::Image{}};
    e.children = std::move(children);
    return e;
}

// The tree as "A,G(B,C),D".
std::string shape(const std::vector<Element>& list) {
    std::string out;
    for (const auto& e : list) {
        // The comma goes in front of an entry once something has been written, so the list ends
        // without one.
        if (!out.empty())
            out += ",";
        // An empty group prints as its bare name, just like an image: outdenting B out of G(B)
        // gives "G,B".
        out += e.name;
        if (!e.children.empty())
            out += "(" + shape(e.children) + ")";
    }
    return out;
}

// A test takes a fresh editor from make(), sets the selection, runs a command and reads back the
// scene, the selection and the status.
class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment is set before the Vfs is opened and an editor is made, so the settings
        // of the machine running the test are already replaced by then.
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_LIBRARY", (tmp.path() / "no-library").string());
        vfs.emplace(std::move(*zvk_assets::vfs::Vfs::open(tmp.path())));
    }
    Editor make() {
        // With no scene folder, save() refuses, so these tests write no scene file.
        Editor e = Editor::create(*vfs, std::nullopt, "nowhere", {}, {}, Mode::Hud);
        // A, G(B), H(C, D), E: groups G and H; the rest images.
        e.scene.elements = {named("A"), named("G", true, {named("B")}), named("H", true, {named("C"), named("D")}),
                            named("E")};
        // Opening leaves a message in the status, and the cases compare the status with an empty
        // string.
        e.status.clear();
        return e;
    }

    zvk_testing::TempDir tmp;
    zvk_testing::ScopedEnv env;
    // An Editor keeps a pointer to this object, so it has to outlive the editors a test makes from
    // it.
    std::optional<zvk_assets::vfs::Vfs> vfs;
};

TEST_F(Commands, EachCaseLeavesTheTreeSelectionAndStatus) {
    // A path holds child indices from the top level down: in A,G(B),H(C,D),E, Path{2, 1} is D.
    // `selection` is set before the command, `selected` is expected after it.
    struct Case {
        const char* what;
        std::optional<Path> selection;
        std::function<void(Editor&)> command;
        std::string tree;
        std::optional<Path> selected;
        std::string status;
    };
    // This must match the tree that make() builds; cases that expect no change compare against it.
    const std::string start = "A,G(B),H(C,D),E";
    const std::string only_group = "Only a group just above takes an element in";
    // An added element becomes the last child of a selected group or the next sibling of a
    // selected image; with no usable selection it goes to the end of the top level. Outdenting
    // puts a child straight after its old parent, so B at {1, 0} lands at {2} and H moves on to 3.
    // A stale selection is cleared by delete but kept by a refused indent.
    const std::vector<Case> cases = {
        {"add into a group", Path{1}, [](Editor& e) { e.add(named("N")); }, "A,G(B,N),H(C,D),E", Path{1, 1}, ""},
        {"add after an image", Path{2, 0}, [](Editor& e) { e.add(named("N")); }, "A,G(B),H(C,N,D),E", Path{2, 1}, ""},
        {"add without a selection", std::nullopt, [](Editor& e) { e.add(named("N")); }, start + ",N", Path{4}, ""},
        {"add with a stale selection", Path{9, 9}, [](Editor& e) { e.add(named("N")); }, start + ",N", Path{4}, ""},
        {"delete a group", Path{2}, [](Editor& e) { e.remove(); }, "A,G(B),E", std::nullopt, ""},
        {"delete a stale selection", Path{7}, [](Editor& e) { e.remove(); }, start, std::nullopt, ""},
        {"indent under a group", Path{2}, [](Editor& e) { e.indent(); }, "A,G(B,H(C,D)),E", Path{1, 1}, ""},
        {"indent the first", Path{0}, [](Editor& e) { e.indent(); }, start, Path{0}, only_group},
        {"indent below an image", Path{1}, [](Editor& e) { e.indent(); }, start, Path{1}, only_group},
        {"indent a stale selection", Path{8}, [](Editor& e) { e.indent(); }, start, Path{8}, only_group},
        {"indent nothing", std::nullopt, [](Editor& e) { e.indent(); }, start, std::nullopt, ""},
        {"outdent an only child", Path{1, 0}, [](Editor& e) { e.outdent(); }, "A,G,B,H(C,D),E", Path{2}, ""},
        {"outdent a later child", Path{2, 1}, [](Editor& e) { e.outdent(); }, "A,G(B),H(C),D,E", Path{3}, ""},
        {"outdent a top-level element", Path{1}, [](Editor& e) { e.outdent(); }, start, Path{1}, ""},
        {"reorder down", Path{0}, [](Editor& e) { e.reorder(1); }, "G(B),A,H(C,D),E", Path{1}, ""},
        {"reorder a child up", Path{2, 1}, [](Editor& e) { e.reorder(-1); }, "A,G(B),H(D,C),E", Path{2, 0}, ""},
        {"reorder the first up", Path{0}, [](Editor& e) { e.reorder(-1); }, start, Path{0}, ""},
        {"reorder the last down", Path{3}, [](Editor& e) { e.reorder(1); }, start, Path{3}, ""},
        {"duplicate a group", Path{2}, [](Editor& e) { e.duplicate(false); }, "A,G(B),H(C,D),H copy(C,D),E", Path{3},
         ""},
        {"duplicate mirrored", Path{0}, [](Editor& e) { e.duplicate(true); }, "A,A (mirrored),G(B),H(C,D),E", Path{1},
         ""},
        {"duplicate nothing", std::nullopt, [](Editor& e) { e.duplicate(false); }, start, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // The commands change the tree in place, so a shared editor would carry one case's result
        // into the next.
        Editor e = make();
        e.selection = c.selection;
        c.command(e);
        EXPECT_EQ(shape(e.scene.elements), c.tree) << c.what;
        EXPECT_EQ(e.selection, c.selected) << c.what;
        EXPECT_EQ(e.status, c.status) << c.what;
    }
}

TEST_F(Commands, MirroredCopiesReflectAcrossTheParent) {
    Editor e = make();
    Element& point = e.scene.elements[0];
    // The x anchors coincide at 0.2, so this element is a point horizontally and reflects to 1 -
    // 0.2 = 0.8. The y anchors differ, to show that the vertical axis is left alone.
    point.anchors = {{0.2f, 0.4f}, {0.2f, 0.6f}};
    point.alignment = {0.25f, 0.5f};
    point.position = {30, 9};
    point.tint = "colour.left";
    e.selection = Path{0};
    e.duplicate(true);
    const Element& p = e.scene.elements[1];
    EXPECT_FLOAT_EQ(p.anchors.min[0], 0.8f);
    EXPECT_FLOAT_EQ(p.anchors.max[0], 0.8f);
    EXPECT_EQ(p.anchors.min[1], 0.4f);
    EXPECT_EQ(p.anchors.max[1], 0.6f);
    EXPECT_FLOAT_EQ(p.alignment[0], 0.75f);
    EXPECT_EQ(p.alignment[1], 0.5f);
    // With a single x anchor the offset just changes sign, 30 to -30, and the negative x scale
    // flips the picture itself.
    EXPECT_EQ(p.position, (zvk_hud::Vec2{-30, 9}));
    EXPECT_EQ(p.scale, (zvk_hud::Vec2{-1, 1}));
    EXPECT_EQ(p.tint, "colour.right");

    // H was at index 2; the mirrored copy of A inserted at 1 has pushed it to 3, and its own copy
    // will be at 4.
    Element& stretched = e.scene.elements[3];
    stretched.anchors = {{0.1f, 0}, {0.3f, 1}};
    stretched.position = {5, 2};
    stretched.size = {7, 4};
    stretched.scale = {-2, 1};
    e.selection = Path{3};
    e.duplicate(true);
    const Element& s = e.scene.elements[4];
    // Reflection also exchanges the two edges: the new minimum is 1 - 0.3 = 0.7 and the new
    // maximum is 1 - 0.1 = 0.9, so the minimum stays the smaller one.
    EXPECT_FLOAT_EQ(s.anchors.min[0], 0.7f);
    EXPECT_FLOAT_EQ(s.anchors.max[0], 0.9f);
    // On a stretched axis, position and size act as the insets from the two edges, so mirroring
    // trades them: 5 and 7 become 7 and 5. The y values 2 and 4 stay.
    EXPECT_EQ(s.position, (zvk_hud::Vec2{7, 2}));
    EXPECT_EQ(s.size, (zvk_hud::Vec2{5, 4}));
    EXPECT_EQ(s.alignment, stretched.alignment);
    // The x scale is negated, not set to -1, so mirroring an element that is already flipped turns
    // it back: -2 becomes 2.
    EXPECT_EQ(s.scale, (zvk_hud::Vec2{2, 1}));
    EXPECT_EQ(s.name, "H (mirrored)");
    EXPECT_EQ(shape(s.children), "C,D");
}

TEST(SwapSides, SwapsValueNamesAndOnlyTexturePlaceholders) {
    struct Case {
        std::string in, out;
    };
    // The words are matched inside longer ones and case counts. "leftright" needs a single pass:
    // replacing left first and right afterwards would give "leftleft".
    for (const auto& [in, out] : std::vector<Case>{{"power.left", "power.right"},
                                                   {"rightmost", "leftmost"},
                                                   {"race", "race"},
                                                   {"leftright", "rightleft"},
                                                   {"Left", "Left"},
                                                   {"", ""}})
        EXPECT_EQ(swap_text(in), out) << in;
    // A side is swapped only between an opening brace and its closing one. Text outside the
    // braces, such as the "_left" ending, is part of a file name and stays, and so does a brace
    // that is never closed.
    for (const auto& [in, out] : std::vector<Case>{{"teams/{team.left}/{side}_left", "teams/{team.right}/{side}_left"},
                                                   {"left/{right}/left", "left/{left}/left"},
                                                   {"left}{left", "left}{left"},
                                                   {"{left", "{left"},
                                                   {"a{left}b{right}c", "a{right}b{left}c"}})
        EXPECT_EQ(swap_placeholders(in), out) << in;

    Element e;
    e.name = "left bar";
    e.tint = "tint.left";
    e.show_if = "race";
    e.drivers.push_back({"speed.right", zvk_hud::Property::X, {{0, 0}, {1, 1}}});
    // The repeat count names a side too, yet it is expected to come through unchanged, unlike the
    // tint and the driver's value.
    e.repeat.count = "laps.left";
    Element child;
    zvk_hud::Number number;
    number.value = "score.left";
    // The word lies outside the braces here, so the placeholder rule leaves it, while the value
    // next to it is swapped.
    number.numerals = "left{d}";
    child.kind = number;
    e.children.push_back(child);
    // The swap works in place and goes down into the children; the element's name is not touched.
    swap_sides(e);
    EXPECT_EQ(e.name, "left bar");
    EXPECT_EQ(e.tint, "tint.right");
    EXPECT_EQ(e.show_if, "race");
    EXPECT_EQ(e.drivers[0].value, "speed.left");
    EXPECT_EQ(e.repeat.count, "laps.left");
    const auto& n = std::get<zvk_hud::Number>(e.children[0].kind);
    EXPECT_EQ(n.value, "score.right");
    EXPECT_EQ(n.numerals, "left{d}");
}

TEST_F(Commands, NudgeMovesTheBoxAndSkipsALockedElementOnly) {
    Editor e = make();
    Element& point = e.scene.elements[0];
    // Both anchors meet at one point, so a nudge has to change the position alone and leave the
    // size as it is.
    point.anchors = {{0.5f, 0.5f}, {0.5f, 0.5f}};
    point.alignment = {0.5f, 0.5f};
    point.position = {10, 20};
    point.size = {40, 30};
    e.selection = Path{0};
    const auto before = point.local_box(e.scene.design);
    e.nudge(-10, 0);
    const auto after = e.scene.elements[0].local_box(e.scene.design);
    // Entries 0 and 2 of the box are its two x edges: both move by -10, so the width is kept.
    EXPECT_FLOAT_EQ(after[0], before[0] - 10);
    EXPECT_FLOAT_EQ(after[2], before[2] - 10);
    EXPECT_FLOAT_EQ(after[1], before[1]);
    EXPECT_EQ(e.scene.elements[0].size, (zvk_hud::Vec2{40, 30}));

    // Stretched across a parent of the size the last frame placed it in.
    Element& child = e.scene.elements[2].children[0];
    // Anchored to all four edges, position and size are insets, and moving the box means changing
    // both.
    child.anchors = {{0, 0}, {1, 1}};
    child.position = {5, 5};
    child.size = {5, 5};
    // The nudge takes the parent's size from the last frame's placements, and no frame is drawn
    // here, so the entry is put in by hand.
    e.frame.placed.push_back({.path = {2, 0}, .parent_size = {200, 100}});
    e.selection = Path{2, 0};
    e.nudge(3, -2);
    // In the 200 by 100 parent the box goes from (5, 5)-(195, 95) to (8, 3)-(198, 93). The far
    // insets change by the opposite amount, 5 - 3 = 2 and 5 + 2 = 7, which keeps it 190 by 90.
    EXPECT_EQ(child.position, (zvk_hud::Vec2{8, 3}));
    EXPECT_EQ(child.size, (zvk_hud::Vec2{2, 7}));

    // The lock of the element itself stops it; a locked parent does not.
    e.scene.elements[2].locked = true;
    e.nudge(1, 0);
    EXPECT_EQ(child.position, (zvk_hud::Vec2{9, 3}));
    child.locked = true;
    e.nudge(1, 0);
    EXPECT_EQ(child.position, (zvk_hud::Vec2{9, 3}));
    // No expectation follows: the call just has to return when the path names no element.
    e.selection = Path{9};
    e.nudge(1, 0);
}

}  // namespace
}  // namespace zvk_studio::app
