// The canvas's arithmetic: the view mapping and what each drag kind makes
// of the element it started from.

#include <cmath>

#include <gtest/gtest.h>

#include "zvk_hud/values.hpp"
#include "zvk_studio/canvas/edits.hpp"

namespace zvk_studio::canvas {
namespace {

using zvk_hud::Element;
using zvk_hud::Vec2;

TEST(CanvasView, FitAndScrollZoom) {
    EXPECT_FLOAT_EQ(fit_zoom({1000, 700}, {1920, 1080}), 0.5f);
    EXPECT_FLOAT_EQ(fit_zoom({30, 700}, {1920, 1080}), 0.01f);
    EXPECT_FLOAT_EQ(fit_zoom({100, 100}, {0, 0}), 0.01f);

    const Vec2 screen{1920, 1080};
    const std::array<float, 2> centre{500, 350};
    float zoom = 0.5f;
    std::array<float, 2> pan{13, -7};
    const std::array<float, 2> pointer{612, 211};
    for (const float scroll : {50.0f, 120.0f, -300.0f, 400.0f, -50.0f, 1000.0f}) {
        const auto o = origin(zoom, pan, centre, screen);
        const float before[2] = {(pointer[0] - o[0]) / zoom, (pointer[1] - o[1]) / zoom};
        const Zoomed next = scroll_zoom(zoom, pan, centre, screen, pointer, scroll);
        EXPECT_GE(next.zoom, 0.02f);
        EXPECT_LE(next.zoom, 16.0f);
        const auto n = origin(next.zoom, next.pan, centre, screen);
        EXPECT_NEAR((pointer[0] - n[0]) / next.zoom, before[0], 0.001f) << scroll;
        EXPECT_NEAR((pointer[1] - n[1]) / next.zoom, before[1], 0.001f) << scroll;
        zoom = next.zoom;
        pan = next.pan;
    }
    // Held to 0.02 ... 16 however far it scrolls.
    EXPECT_FLOAT_EQ(scroll_zoom(zoom, pan, centre, screen, pointer, 9000).zoom, 16.0f);
    EXPECT_FLOAT_EQ(scroll_zoom(zoom, pan, centre, screen, pointer, -9000).zoom, 0.02f);
}

Drag drag_of(Element start, Vec2 parent_scale = {1, 1}) {
    Drag d;
    d.start = std::move(start);
    d.parent_scale = parent_scale;
    d.parent_size = {640, 480};
    d.parent_box = {0, 0, 640, 480};
    return d;
}

Element box_at(Vec2 position, Vec2 size) {
    Element e;
    e.position = position;
    e.size = size;
    return e;
}

TEST(CanvasMove, ShiftSnapAltAndTheWayBack) {
    const zvk_hud::Values values;
    const Drag d = drag_of(box_at({3, 10}, {20, 20}));
    // Equal deltas: vertical only.
    Element e = moved(d, {5, 5}, {.shift = true}, values);
    EXPECT_EQ(e.position, (Vec2{3, 15}));
    EXPECT_EQ(moved(d, {6, 5}, {.shift = true}, values).position, (Vec2{9, 10}));
    // Snap 8: the left edge on a multiple of 8; Alt moves freely.
    EXPECT_EQ(moved(d, {2, 0}, {.snap = 8}, values).position, (Vec2{8, 10}));
    EXPECT_EQ(moved(d, {2, 0}, {.snap = 8, .alt = true}, values).position, (Vec2{5, 10}));
    // The zoom and a stretched element's insets.
    Element stretched = box_at({10, 20}, {30, 40});
    stretched.anchors = {{0, 0}, {1, 1}};
    const Element s = moved(drag_of(stretched, {2, 2}), {8, 4}, {.zoom = 2}, values);
    EXPECT_EQ(s.position, (Vec2{12, 21}));
    EXPECT_EQ(s.size, (Vec2{28, 39}));
    // Back to the press: exactly the start.
    EXPECT_EQ(moved(d, {0, 0}, {}, values), d.start);
    EXPECT_EQ(moved(drag_of(stretched, {0.3f, 0.7f}), {0, 0}, {.zoom = 0.37f}, values), stretched);
}

TEST(CanvasMove, ParentScaledToNothingLeavesThatAxis) {
    zvk_hud::Values values;
    values.set("p", zvk_hud::Value{zvk_hud::Value::Scalar{0.5f}});
    Element e = box_at({3, 10}, {20, 20});
    e.drivers.push_back({"p", zvk_hud::Property::X, {{0, 0}, {1, 10}}});
    e.drivers.push_back({"p", zvk_hud::Property::Y, {{0, 0}, {1, 10}}});
    for (const bool record : {false, true}) {
        const Element m = moved(drag_of(e, {0, 2}), {40, 40}, {.record_keys = record}, values);
        EXPECT_EQ(m.position[0], 3) << record;
        EXPECT_EQ(m.drivers[0], e.drivers[0]) << record;
        for (const auto& driver : m.drivers)
            for (const auto& key : driver.keys) EXPECT_TRUE(std::isfinite(key[0]) && std::isfinite(key[1]));
        if (record) {
            // y went into a new key at the value's 0.5.
            EXPECT_EQ(m.position[1], 10);
            EXPECT_EQ(m.drivers[1].keys, (std::vector<Vec2>{{0, 0}, {0.5f, 25}, {1, 10}}));
        } else {
            EXPECT_EQ(m.position[1], 30);
        }
    }
}

TEST(CanvasMove, RecordKeysTakesTheMoveIntoTheDriver) {
    zvk_hud::Values values;
    values.set("p", zvk_hud::Value{zvk_hud::Value::Scalar{1}});
    const Element plain = box_at({3, 10}, {20, 20});
    // No X driver: the position moves.
    EXPECT_EQ(moved(drag_of(plain), {4, 0}, {.record_keys = true}, values).position, (Vec2{7, 10}));
    Element driven = plain;
    driven.drivers.push_back({"p", zvk_hud::Property::X, {{0, 0}, {1.0005f, 10}}});
    const Element m = moved(drag_of(driven), {4, 0}, {.record_keys = true}, values);
    EXPECT_EQ(m.position, plain.position);
    EXPECT_EQ(m.drivers[0].keys, (std::vector<Vec2>{{0, 0}, {1.0005f, 14}}));
    // Away from every key a key is added at the value, keys in order.
    values.set("p", zvk_hud::Value{zvk_hud::Value::Scalar{0.5f}});
    EXPECT_EQ(moved(drag_of(driven), {0, 0}, {.record_keys = true}, values).drivers[0].keys,
              (std::vector<Vec2>{{0, 0}, {0.5f, driven.drivers[0].at(0.5f)}, {1.0005f, 10}}));
}

TEST(CanvasResize, StopsAtZeroAndFollowsAMirror) {
    Drag d = drag_of(box_at({10, 10}, {20, 20}));
    d.handle = {1, 0};
    EXPECT_EQ(resized(d, {5, 0}, {}).size, (Vec2{25, 20}));
    // Past the opposite edge: zero size at that edge.
    const Element flat = resized(d, {-50, 0}, {});
    EXPECT_EQ(flat.size[0], 0);
    EXPECT_EQ(flat.local_box(d.parent_size)[0], 10);
    // Scale -1: the right handle sits over the min edge, which moves.
    Drag mirrored = d;
    mirrored.start.scale = {-1, 1};
    const Element m = resized(mirrored, {5, 0}, {});
    EXPECT_EQ(m.local_box(d.parent_size)[0], 5);
    EXPECT_EQ(m.local_box(d.parent_size)[2], 30);
    // Snapped edges; an axis scaled to nothing is left alone.
    EXPECT_EQ(resized(d, {3, 0}, {.snap = 8}).size[0], 22);
    Drag zero = d;
    zero.parent_scale = {0, 1};
    EXPECT_EQ(resized(zero, {40, 0}, {}), d.start);
}

TEST(CanvasAnchor, MagnetsStepsAndEmptyParents) {
    Drag d = drag_of(box_at({100, 100}, {20, 20}));
    d.parent_box = {0, 0, 1000, 500};
    struct Case {
        float x;
        DragSettings settings;
        float anchor;
    };
    for (const Case& c : {Case{20, {.alt = true}, 0}, Case{520, {.alt = true}, 0.5f}, Case{985, {.alt = true}, 1},
                          Case{310, {.alt = true}, 0.31f}, Case{310, {.snap = 8}, 0.3f},
                          Case{-50, {}, 0}, Case{2000, {}, 1}}) {
        const Element e = anchored(d, {c.x, 250}, c.settings);
        EXPECT_FLOAT_EQ(e.anchors.min[0], c.anchor) << c.x;
        EXPECT_EQ(e.anchors.min, e.anchors.max);
        // It stays where it was.
        const auto before = d.start.local_box(d.parent_size), after = e.local_box(d.parent_size);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(after[i], before[i], 0.001f);
    }
    d.parent_box = {50, 0, 50, 500};
    EXPECT_EQ(anchored(d, {300, 250}, {}).anchors.min[0], 0);
    // A mirrored parent counts from its other side.
    d.parent_box = {0, 0, 1000, 500};
    d.parent_scale = {-1, 1};
    EXPECT_FLOAT_EQ(anchored(d, {200, 250}, {}).anchors.min[0], 0.8f);
}

}  // namespace
}  // namespace zvk_studio::canvas
