// The canvas in the studio's frame, driven by a pointer through the
// harness, and its picking over evaluated frames.

#include <cmath>
#include <gtest/gtest.h>

#include "testing/hud_studio.hpp"
#include "zvk_studio/canvas/canvas.hpp"

namespace zvk_studio::canvas {
namespace {

using zvk_hud::Element;
using zvk_hud::Path;

Element image(std::string name, zvk_hud::Vec2 position, zvk_hud::Vec2 size, std::string texture = "nope") {
    Element e;
    e.name = std::move(name);
    e.position = position;
    e.size = size;
    zvk_hud::Image im;
    im.texture = std::move(texture);
    e.kind = im;
    return e;
}

Element group(std::string name, zvk_hud::Vec2 position, zvk_hud::Vec2 size, std::vector<Element> children) {
    Element e;
    e.name = std::move(name);
    e.position = position;
    e.size = size;
    e.children = std::move(children);
    return e;
}

class Canvas : public zvk_testing::HudStudio {
protected:
    // The scene on a 640 x 480 screen, one pixel a unit.
    void start(zvk_hud::Scene scene) {
        HudStudio::start(std::move(scene), {640, 480});
        ASSERT_TRUE(find_screen());
    }

    // The screen's rectangle in points, from its fill in the shape log.
    bool find_screen() {
        for (const auto& s : harness->recorder.shapes)
            if (s.kind == gui::ShapeKind::RectFilled && s.colours.at(0) == gui::Rgba{42, 46, 58, 255}) {
                origin = s.points[0];
                zoom = (s.points[1].x - s.points[0].x) / 640;
                return true;
            }
        return false;
    }
    gui::Vec2 at(float x, float y) const { return {origin.x + zoom * x, origin.y + zoom * y}; }

    void press(gui::Vec2 p, gui::Modifiers mods = {}) {
        harness->input.modifiers = mods;
        harness->input.pointer = p;
        harness->input.buttons[0] = true;
        harness->frame();
    }
    void move_to(gui::Vec2 p) {
        harness->input.pointer = p;
        harness->frame();
    }
    void release() {
        harness->input.buttons[0] = false;
        harness->frame();
        harness->frame();
        harness->input.modifiers = {};
    }
    // A press at `from`, moved by `by` points in steps; the drag's kind and
    // handle seen on the way, then released.
    std::optional<Drag> drag(gui::Vec2 from, gui::Vec2 by, gui::Modifiers mods = {}) {
        press(from, mods);
        std::optional<Drag> seen;
        for (int i = 1; i <= 4; ++i) {
            move_to({from.x + by.x * i / 4, from.y + by.y * i / 4});
            if (editor->view.drag && !seen) seen = editor->view.drag;
        }
        release();
        return seen;
    }
    void click(gui::Vec2 p, gui::Modifiers mods = {}) {
        press(p, mods);
        release();
    }

    gui::Vec2 origin{};
    float zoom = 1;
};

TEST_F(Canvas, PicksTexturesBeforeBoxesAndNeverLockedOrHidden) {
    zvk_hud::Scene scene;
    // A group box under an image: the image's quad wins where it covers.
    scene.elements = {group("box", {0, 0}, {300, 300}, {}), image("pic", {100, 100}, {50, 50})};
    start(scene);
    app::Editor& e = *editor;
    EXPECT_EQ(hit(e, {120, 120}), (Path{1}));
    EXPECT_EQ(hit(e, {20, 20}), (Path{0}));
    EXPECT_EQ(hit(e, {400, 400}), std::nullopt);
    // Later box on top, but the texture still wins over a box that only contains the point.
    e.scene.elements.push_back(group("top box", {0, 0}, {300, 300}, {}));
    e.frame = e.scene.evaluate({640, 480}, e.values, true);
    EXPECT_EQ(hit(e, {120, 120}), (Path{1}));
    EXPECT_EQ(hit(e, {20, 20}), (Path{2}));
    // Locked: not picked, nor anything inside a locked group; hidden: neither.
    e.scene.elements = {group("g", {0, 0}, {300, 300}, {image("in", {100, 100}, {50, 50})}),
                        image("hid", {400, 100}, {50, 50})};
    e.scene.elements[0].locked = true;
    e.scene.elements[1].hidden = true;
    e.frame = e.scene.evaluate({640, 480}, e.values, true);
    EXPECT_EQ(hit(e, {120, 120}), std::nullopt);
    EXPECT_EQ(hit(e, {420, 120}), std::nullopt);
    e.scene.elements[0].locked = false;
    e.scene.elements[0].hidden = true;
    e.frame = e.scene.evaluate({640, 480}, e.values, true);
    EXPECT_EQ(hit(e, {120, 120}), std::nullopt);
    EXPECT_TRUE(e.frame.draws.empty());
}

TEST_F(Canvas, MissingTextureIsAMagentaOutlineWithItsName) {
    zvk_hud::Scene scene;
    scene.elements = {image("pic", {100, 100}, {50, 50}, "gone/away")};
    start(scene);
    const gui::Rgba magenta{255, 0, 200, 255};
    bool outline = false, name = false;
    for (const auto& s : harness->recorder.shapes) {
        if (s.kind == gui::ShapeKind::RectStroke && s.colours.back() == magenta && s.width == 1) {
            outline = true;
            // Inside the quad's edge.
            EXPECT_NEAR(s.points[0].x, at(100, 100).x + 0.5f, 0.01f);
            EXPECT_NEAR(s.points[1].y, at(150, 150).y - 0.5f, 0.01f);
        }
        if (s.kind == gui::ShapeKind::Text && s.colours.back() == magenta) {
            name = true;
            EXPECT_NEAR(s.points[0].x, at(100, 100).x, 0.01f);
        }
    }
    EXPECT_TRUE(outline);
    EXPECT_TRUE(name);
}

TEST_F(Canvas, PressesTryHandlesThenTheFlowerThenTheBoxThenPicking) {
    zvk_hud::Scene scene;
    Element tiny = image("tiny", {300, 300}, {2, 2});
    Element big = image("big", {50, 50}, {100, 100});
    big.anchors = {{0.125f, 0.125f}, {0.125f, 0.125f}};  // the anchor point (80, 60) inside the box
    big.position = {-30, -10};
    Element other = image("other", {400, 50}, {100, 100});
    scene.elements = {tiny, big, other};
    start(scene);

    // A tiny element: every handle is near; the top-left one wins.
    editor->selection = Path{0};
    harness->frame();
    auto d = drag(at(301, 301), {20, 0});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->kind, Drag::Kind::Resize);
    EXPECT_EQ(d->handle, (std::array<std::int8_t, 2>{-1, -1}));

    editor->selection = Path{1};
    harness->frame();
    d = drag(at(80, 60), {30, 0});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->kind, Drag::Kind::Anchor);
    d = drag(at(120, 120), {30, 0});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->kind, Drag::Kind::Move);
    EXPECT_EQ(d->path, (Path{1}));
    // Outside the selection: the element picked there, now selected.
    d = drag(at(450, 100), {30, 0});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->path, (Path{2}));
    EXPECT_EQ(editor->selection, (Path{2}));
    // Nothing picked: no drag.
    EXPECT_FALSE(drag(at(600, 400), {30, 0}));
}

TEST_F(Canvas, ADragIsOneUndoStepAndALockedSelectionMovesWhatIsBelow) {
    zvk_hud::Scene scene;
    Element locked = image("locked", {100, 100}, {100, 100});
    locked.locked = true;
    scene.elements = {image("under", {120, 120}, {40, 40}), locked};
    start(scene);
    editor->selection = Path{1};
    harness->frame();
    const std::size_t steps = editor->undo_list.size();
    // The pointer moves in whole points, as the window's does.
    const float by = std::round(zoom * 20);
    const auto d = drag(at(130, 130), {by, 0});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->path, (Path{0}));
    EXPECT_EQ(editor->undo_list.size(), steps + 1);
    EXPECT_NEAR(editor->scene.elements[0].position[0], 120 + by / zoom, 0.01f);
    EXPECT_EQ(editor->scene.elements[1].position, (zvk_hud::Vec2{100, 100}));
    // No handles on a locked selection.
    editor->selection = Path{1};
    harness->frame();
    for (const auto& s : harness->recorder.shapes)
        EXPECT_FALSE(s.kind == gui::ShapeKind::RectFilled && s.colours.at(0) == (gui::Rgba{255, 255, 255, 255}));
}

TEST_F(Canvas, AltClickSelectsTheGroup) {
    zvk_hud::Scene scene;
    scene.elements = {group("g", {0, 0}, {300, 300}, {image("in", {100, 100}, {50, 50})}),
                      image("top", {400, 100}, {50, 50})};
    start(scene);
    click(at(120, 120));
    EXPECT_EQ(editor->selection, (Path{0, 0}));
    click(at(120, 120), {.alt = true});
    EXPECT_EQ(editor->selection, (Path{0}));
    click(at(420, 120), {.alt = true});
    EXPECT_EQ(editor->selection, (Path{1}));
    click(at(600, 400));
    EXPECT_EQ(editor->selection, std::nullopt);
}

}  // namespace
}  // namespace zvk_studio::canvas
