// The screen canvas on the synthetic game data's front end, in the
// headless harness: the view, the quads and their order, the pick list,
// the canvas textures, and the pointer's selecting, moving, re-pinning and
// panning.
#include "zvk_studio/screens/canvas/canvas.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "gui/panels.hpp"
#include "testing/gui_harness.hpp"
#include "testing/screen_session.hpp"
#include "zvk_studio/screens/canvas/colour.hpp"
#include "zvk_studio/screens/canvas/pointer.hpp"
#include "zvk_studio/screens/canvas/quads.hpp"
#include "zvk_studio/screens/canvas/view.hpp"

namespace zvk_studio::screens {
namespace {

namespace layouts = zvk_frontend::layouts;
namespace draw = zvk_vrell::draw;

// kTitle is the layer's key and the other values are object ids within that layer. An id alone
// doesn't name a row, which is why row_of compares both.
constexpr std::uint32_t kTitle = 0xED148F76;
constexpr std::uint32_t kBackdrop = 0xCA, kText = 0xC9, kBadge = 0xF9139004;
constexpr gui::Vec2 kScreen{1000, 600};
const gui::Rect kPanel{{0, 0}, kScreen};
// Must equal the fill that canvas gives the square, since has_fill finds the square by its colour
// alone.
constexpr gui::Rgba kSquareFill{50, 55, 69, 255};

TEST(ScreenCanvasColour, WordsAndBlendClasses) {
    struct Case {
        std::uint32_t word;
        std::uint8_t cls;
        gui::Rgba want;
    };
    // Words are alpha, red, green, blue from the top byte. Colours are doubled and capped at 255,
    // then scaled by alpha, which isn't doubled. For 0x80FF4000 red 0xFF caps at 255 and green
    // 0x40 becomes 128; scaled by 128/255 they give 128 and 64. The opaque class ignores the alpha
    // byte and gives 255, and so does the unknown class 7 in the last case.
    const Case cases[] = {
        {0x80808080, kBlendAlpha, {128, 128, 128, 128}},
        {0x00808080, kBlendAlpha, {0, 0, 0, 0}},
        {0x00808080, kBlendOpaque, {255, 255, 255, 255}},
        {0xFF402010, kBlendAlpha, {128, 64, 32, 255}},
        {0x80FF4000, kBlendAlpha, {128, 64, 0, 128}},
        // Additive keeps alpha 0 and scales the colour by alpha, rounding down.
        {0x80808080, kBlendAdditive, {128, 128, 128, 0}},
        {0x40206010, kBlendAdditive, {16, 48, 8, 0}},
        {0x00808080, kBlendAdditive, {0, 0, 0, 0}},
        {0x10402010, 7, {128, 64, 32, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(colour(c.word, c.cls), c.want) << std::hex << c.word << " class " << int(c.cls);

    for (std::uint8_t m : {7, 8, 12, 13}) EXPECT_EQ(blend_class(m), kBlendAdditive) << int(m);
    for (std::uint8_t m : {0, 1, 11, 14}) EXPECT_EQ(blend_class(m), kBlendOpaque) << int(m);
    // These modes have no class at all, which keeps their sprites from being drawn. Unlisted
    // values such as 255 fall back to alpha blending.
    for (std::uint8_t m : {4, 9, 19}) EXPECT_EQ(blend_class(m), std::nullopt) << int(m);
    for (std::uint8_t m : {2, 3, 5, 6, 10, 15, 16, 17, 18, 20, 255}) EXPECT_EQ(blend_class(m), kBlendAlpha) << int(m);
}

TEST(ScreenCanvasView, FitRectangleAndWheelZoom) {
    zvk_testing::ScreenData data;
    Screens s = data.make();
    s.size = {1280, 720};
    // 512 units down cover 720 pixels, and 512 across cover 960, as on a 4:3 screen. The 1280
    // pixels of width are then 682.67 units, which leaves 85.33 on either side of the square.
    CanvasView v = lay_out(s, kPanel, std::nullopt, 0);
    EXPECT_NEAR(v.fit.min[0], -85.33f, 0.01f);
    EXPECT_NEAR(v.fit.max[0], 597.33f, 0.01f);
    EXPECT_NEAR(v.fit.min[1], 0, 0.01f);
    EXPECT_NEAR(v.fit.max[1], 512, 0.01f);
    EXPECT_NEAR(v.margin[0], 85.33f, 0.01f);
    // The 20-point margins: 960 points across for 1280 pixels.
    EXPECT_FLOAT_EQ(v.scale, 0.75f);
    EXPECT_TRUE(differs(v.square(), v.preview()));

    // Stretched maps the square onto the whole window, so even a 16:9 screen has no margin.
    s.stretched = true;
    v = lay_out(s, kPanel, std::nullopt, 0);
    EXPECT_EQ(v.fit.min, (draw::F2{0, 0}));
    EXPECT_EQ(v.fit.max, (draw::F2{512, 512}));
    s.stretched = false;

    s.size = {640, 480};
    v = lay_out(s, kPanel, std::nullopt, 0);
    EXPECT_EQ(v.fit.min, (draw::F2{0, 0}));
    EXPECT_EQ(v.fit.max, (draw::F2{512, 512}));
    EXPECT_FALSE(differs(v.square(), v.preview()));

    // A panel smaller than its margins keeps the floor.
    EXPECT_FLOAT_EQ(lay_out(s, {{0, 0}, {30, 30}}, std::nullopt, 0).scale, 0.01f);

    // The unit under the pointer has to stay put through a zoom. The first turn starts from the
    // fitted scale and later ones from the zoom stored by the turn before, so the steps build on
    // one another.
    const gui::Vec2 at{612.5f, 101.25f};
    for (const float scroll : {50.0f, 50.0f, -120.0f, 300.0f}) {
        const auto before = lay_out(s, kPanel, std::nullopt, 0).to_units(at);
        const CanvasView zoomed = lay_out(s, kPanel, at, scroll);
        const auto after = zoomed.to_units(at);
        EXPECT_NEAR(after[0], before[0], 0.001f);
        EXPECT_NEAR(after[1], before[1], 0.001f);
        EXPECT_EQ(s.zoom, zoomed.scale);
    }
    // A stored zoom is held between 0.02 and 16. The fitted scale has a lower floor of its own,
    // 0.01.
    lay_out(s, kPanel, at, 1e6f);
    EXPECT_EQ(s.zoom, 16.0f);
    lay_out(s, kPanel, at, -1e6f);
    EXPECT_EQ(s.zoom, 0.02f);
}

// A host of rows with parents, all in one layer, for the edit transforms.
zvk_vrell::frontend::FrontEnd host_of(const std::vector<std::optional<std::size_t>>& parents) {
    // Row i gets id i + 1, so the table key {kTitle, 1} means row 0 and {kTitle, 2} means row 1.
    // Parents are given as rows, not ids, and nullopt makes a root.
    auto host = zvk_vrell::frontend::FrontEnd::create();
    host.layers.resize(1);
    host.layers[0].hash = kTitle;
    for (std::size_t i = 0; i < parents.size(); ++i) {
        host.objects.emplace_back();
        host.objects[i].parent = parents[i];
        host.objects[i].layer = 0;
        host.objects[i].id = static_cast<std::uint32_t>(i + 1);
        host.layers[0].objects.push_back(i);
    }
    return host;
}

draw::Adjust pinned(std::uint32_t x, std::uint32_t y) {
    draw::Adjust a;
    a.pin_x = x;
    a.pin_y = y;
    return a;
}

TEST(ScreenCanvasTransform, PinsCountOnceAlongTheChainAndHiddenParentsHideAll) {
    const auto host = host_of({std::nullopt, 0});
    // Row 1 hangs under row 0. Sprites aren't needed, because the transform is worked out from the
    // origins, the host's parents and the table.
    draw::DrawList list;
    list.origins = {{0, {100, 50}}, {1, {120, 60}}};
    const draw::F2 margin{85.33f, 10};
    constexpr std::uint32_t kStart = 1, kEnd = 2, kStretch = 4;

    // The child's End on x gives way to its parent's Start; its own y pin counts.
    AdjustTable table{{{kTitle, 1}, pinned(kStart, 0)}, {{kTitle, 2}, pinned(kEnd, kEnd)}};
    // Start on the parent moves x by minus the margin, -85.33. Were the child's End counted too,
    // it would add 85.33 and cancel that. On y the parent has no pin, so the child's End adds the
    // margin of 10.
    auto xf = list.xf_under(host, table, margin, 1);
    ASSERT_TRUE(xf);
    EXPECT_FLOAT_EQ(xf->scale[0], 1);
    EXPECT_FLOAT_EQ(xf->offset[0], -85.33f);
    EXPECT_FLOAT_EQ(xf->offset[1], 10);

    // Stretch across scales about the square's centre.
    table = {{{kTitle, 1}, pinned(kStretch, 0)}};
    // The scale is (512 + 2 * 85.33) / 512 = 1.3333. The centre 256 scales to 341.33, and an
    // offset of -85.33 brings it back to 256.
    xf = list.xf_under(host, table, margin, 1);
    ASSERT_TRUE(xf);
    EXPECT_NEAR(xf->scale[0], 1.3333f, 0.0001f);
    EXPECT_NEAR(256 * xf->scale[0] + xf->offset[0], 256, 0.001f);
    EXPECT_FLOAT_EQ(xf->scale[1], 1);

    draw::Adjust hidden;
    hidden.hidden = true;
    table = {{{kTitle, 1}, hidden}, {{kTitle, 2}, pinned(kEnd, kEnd)}};
    // Row 0 is hidden by its own entry. Row 1 has a pin but no hidden flag, and still yields
    // nothing because its parent is hidden.
    EXPECT_FALSE(list.xf_under(host, table, margin, 0));
    EXPECT_FALSE(list.xf_under(host, table, margin, 1));
}

TEST(ScreenCanvasTransform, AParentCycleEnds) {
    // Each of the two rows names the other as its parent, so a walk without a limit would hang
    // here and not fail an expectation.
    const auto host = host_of({1, 0});
    draw::DrawList list;
    EXPECT_TRUE(list.xf_under(host, {}, {0, 0}, 0));
    const Picks picks{{0, {10, 10, 20, 20}}, {1, {30, 30, 40, 40}}};
    // Row 0's box takes in its child's, so the two boxes join into one from 10 to 40 on both axes.
    const auto box = bounds(host, picks, 0);
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, (gui::Rect{{10, 10}, {40, 40}}));
}

// Looks at the first colour of filled rectangles and ignores their place, so it can tell fills
// apart just where their colours differ.
bool has_fill(const gui::Recorder& recorder, gui::Rgba colour) {
    for (const gui::Shape& s : recorder.shapes)
        if (s.kind == gui::ShapeKind::RectFilled && !s.colours.empty() && s.colours[0] == colour) return true;
    return false;
}

class ScreenCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        // The harness runs this function on each frame: canvas first, then commit, so that a
        // pointer's edit is made before the undo history is brought up to date. With no panel
        // margin, the canvas covers kPanel exactly.
        auto made = zvk_testing::Harness::start_frames([this](gui::Context& c) {
            gui::central_panel(c, {.margin = {0, 0}}, [&](gui::Rect r) {
                canvas(screens, c, r);
                if (screens.session) screens.session->commit(c);
            });
        }, kScreen);
        ASSERT_TRUE(made) << made.error();
        harness = std::move(*made);
    }

    // The GUI floors pointer positions to whole points: the drag tests
    // choose zooms that make their unit steps whole points.
    void start(std::array<std::uint32_t, 2> size, std::optional<float> zoom = std::nullopt,
               std::array<float, 2> pan = {0, 0}) {
        screens.size = size;
        screens.zoom = zoom;
        screens.pan = pan;
        zvk_testing::ScreenData::running(screens);
        // One frame has to pass before picks exist, and centre reads them.
        harness->frame();
    }

    Session& session() { return *screens.session; }
    const zvk_vrell::frontend::FrontEnd& host() { return session().flow.host; }

    std::optional<std::size_t> row_of(std::uint32_t id) {
        for (std::size_t r = 0; r < host().objects.size(); ++r)
            if (host().objects[r].id == id && host().layer_key(host().objects[r]) == kTitle) return r;
        return std::nullopt;
    }
    // Given in panel points from the last frame's picks, so a frame must run after any change to
    // the view or the layout. An object without a box fails the test and yields the origin.
    gui::Vec2 centre(std::uint32_t id) {
        const auto box = bounds(host(), session().picks, row_of(id).value());
        EXPECT_TRUE(box) << std::hex << id;
        return box ? gui::Vec2{(box->min.x + box->max.x) / 2, (box->min.y + box->max.y) / 2} : gui::Vec2{};
    }
    // With no pointer and no scroll this leaves the zoom alone, so tests may ask for the view at
    // any time.
    CanvasView view() { return lay_out(screens, kPanel, std::nullopt, 0); }

    // Hover, press and release take a frame apiece, since input is read once a frame and the click
    // is reported when the button is up.
    void click(gui::Vec2 at) {
        harness->input.pointer = at;
        harness->frame();
        harness->input.buttons[0] = true;
        harness->frame();
        harness->input.buttons[0] = false;
        harness->frame();
    }
    // Pressed at `from`, through `via` (far enough to start the drag), released at `to`.
    void drag(gui::Vec2 from, gui::Vec2 via, gui::Vec2 to) {
        harness->input.pointer = from;
        harness->frame();
        harness->input.buttons[0] = true;
        harness->frame();
        // Each stop gets its own frame: the first starts the drag and the second sets where it
        // ends.
        for (const gui::Vec2 p : {via, to}) {
            harness->input.pointer = p;
            harness->frame();
        }
        harness->input.buttons[0] = false;
        harness->frame();
    }
    Selection key(std::size_t row) { return {host().layer_key(host().objects[row]), host().objects[row].id}; }

    // Order matters here: screens is made from data, and the harness, whose frame function holds
    // this, is declared last so that it is destroyed before them.
    zvk_testing::ScreenData data;
    Screens screens = data.make();
    std::unique_ptr<zvk_testing::Harness> harness;
};


TEST_F(ScreenCanvas, WithoutASessionOnlyTheStatusShows) {
    screens.status = "Could not start Nope: no such node";
    harness->frame();
    bool status = false, outline = false;
    for (const gui::Shape& s : harness->recorder.shapes) {
        // Recorded as its box, centred on the panel's centre.
        status |= s.kind == gui::ShapeKind::Text && s.colours.at(0) == gui::Rgba{160, 160, 160, 255} &&
                  std::abs((s.points.at(0).x + s.points.at(1).x) / 2 - 500) < 1 &&
                  std::abs((s.points.at(0).y + s.points.at(1).y) / 2 - 300) < 1;
        // The preview's border is a stroke drawn after the early return, so any stroke would mean
        // that canvas went on without a session.
        outline |= s.kind == gui::ShapeKind::RectStroke;
    }
    EXPECT_TRUE(status);
    EXPECT_FALSE(outline);
    EXPECT_TRUE(has_fill(harness->recorder, {42, 46, 58, 255}));
}

TEST_F(ScreenCanvas, TheLighterSquareShowsOnlyOnAWiderPreview) {
    start({1280, 720});
    EXPECT_TRUE(has_fill(harness->recorder, kSquareFill));
    screens.size = {640, 480};
    harness->frame();
    EXPECT_FALSE(has_fill(harness->recorder, kSquareFill));
    // Guards the line above: the square is missing because the screen is 4:3, not because nothing
    // was drawn.
    EXPECT_FALSE(session().picks.empty());
}

TEST_F(ScreenCanvas, LeftOutBlendModesStillNameTheirPicturesAndEqualKeysKeepKindOrder) {
    start({1280, 720});
    auto& sprites = session().drawn.sprites;
    ASSERT_EQ(sprites.size(), 4u);
    const std::size_t backdrop = row_of(kBackdrop).value();
    // A spark of the badge's picture, every key 0 but the backdrop's.
    draw::Spark spark;
    // Sharing the badge's row and picture makes kind the one thing that sets the spark apart, so
    // its place after the sprites comes from the kind order.
    spark.object = sprites[2].object;
    spark.tex = sprites[2].tex;
    spark.mode[0] = 2;
    for (std::size_t i = 0; i < 4; ++i)
        spark.quad[i] = {{100.0f + 10 * static_cast<float>(i & 1), 100.0f + 10 * static_cast<float>(i >> 1), 0}, 0, 0x80808080};
    session().drawn.sparks.push_back(spark);
    // The backdrop is first in the list, so its appearance at the end shows that the key outranks
    // list order.
    sprites[0].order = 1;
    const CanvasView v = view();
    const auto table = edit_table(session().current);
    // Called directly because canvas keeps just the picks and pictures and drops the quads after
    // painting.
    Painted painted = build_quads(session(), screens.paint, harness->context(), v, table);
    std::vector<std::size_t> rows;
    for (const Quad& q : painted.quads) rows.push_back(q.row.value());
    const std::size_t text = row_of(kText).value();
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(std::vector<std::size_t>(rows.begin(), rows.begin() + 4),
              (std::vector<std::size_t>{sprites[1].object, sprites[2].object, sprites[3].object, spark.object}));
    // Text follows sprites and sparks at an equal key. A run may give several quads, so the
    // backdrop is looked for at the back and not at a fixed index.
    EXPECT_EQ(rows[4], text);
    EXPECT_EQ(rows.back(), backdrop);
    // The backdrop's blend mode 1 is opaque.
    EXPECT_EQ(painted.quads.back().colours[0].a, 255);

    // The three modes that blend_class gives no class, one for each sprite above the backdrop.
    for (std::size_t i = 1; i < 4; ++i) sprites[i].mode[0] = std::array<std::uint8_t, 3>{4, 9, 19}[i - 1];
    // The spark has mode 2, which does draw, and it sits on the badge's row, so it would break the
    // check below.
    session().drawn.sparks.clear();
    painted = build_quads(session(), screens.paint, harness->context(), v, table);
    for (const Quad& q : painted.quads) EXPECT_TRUE(q.row == backdrop || q.row == text) << *q.row;
    // The three undrawn sprites and the backdrop: names are collected whether or not a quad is
    // made.
    EXPECT_EQ(painted.pictures.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(painted.pictures.contains(sprites[i].object));
    EXPECT_EQ(painted.pictures.at(backdrop), "frontend/title/backdrop.fsh");
}

TEST_F(ScreenCanvas, ClicksSelectTheTopmostAndAltItsParent) {
    start({640, 480});
    const gui::Vec2 badge = centre(kBadge);
    // Makes sure that the badge is on top at its own centre, or the click would test some other
    // object.
    ASSERT_EQ(hit(session().picks, badge), row_of(kBadge));
    click(badge);
    EXPECT_EQ(session().selection, (Selection{kTitle, kBadge}));

    const std::size_t text = row_of(kText).value();
    const std::size_t parent = host().objects[text].parent.value();
    harness->input.modifiers.alt = true;
    click(centre(kText));
    harness->input.modifiers.alt = false;
    EXPECT_EQ(session().selection, key(parent));
    // The parent's box covers its children's quads.
    EXPECT_TRUE(bounds(host(), session().picks, parent));

    // A point with no object under it clears the selection. Dragging from there must neither pan
    // nor start a move.
    click({5, 5});
    EXPECT_FALSE(session().selection);
    drag({5, 5}, {40, 40}, {60, 60});
    EXPECT_FALSE(screens.drag);
    EXPECT_FALSE(session().selection);
    EXPECT_EQ(screens.pan, (std::array<float, 2>{0, 0}));
}

TEST_F(ScreenCanvas, TheAnchorMarkRepinsWithSnapsEvenInsideTheBox) {
    // A preview 1000 points across: a per cent is 10 points.
    start({640, 480}, 1.5625f);
    // Taken once for the whole test, which holds because dragging the mark changes neither pan nor
    // zoom.
    const CanvasView v = view();
    // A point of the backdrop with nothing over it.
    const gui::Vec2 on_backdrop = v.to_panel({100, 300});
    ASSERT_EQ(hit(session().picks, on_backdrop), row_of(kBackdrop));
    click(on_backdrop);
    ASSERT_EQ(session().selection, (Selection{kTitle, kBackdrop}));

    struct Case {
        float across;
        // At the end y is back at the mark's own height, halfway down, so the vertical pin is none
        // with snapping and a fraction of 0.5 with alt. Across, 0.3004 of 1000 points is 300.4,
        // which the GUI floors to 300, giving 0.3.
        bool alt;
        layouts::Edge want;
        layouts::Edge want_y = layouts::Edge::none();
    };
    // Alt snaps neither axis: the middle down is At(0.5) then.
    const Case cases[] = {
        {0.01f, false, layouts::Edge::start()},  {0.495f, false, layouts::Edge::none()},
        {0.99f, false, layouts::Edge::end()},    {0.3004f, false, layouts::Edge::fraction(0.3f)},
        {0.01f, true, layouts::Edge::fraction(0.01f), layouts::Edge::fraction(0.5f)},
    };
    const std::size_t undo = session().undo.size();
    std::size_t steps = 0;
    for (const Case& c : cases) {
        // Clearing both pins puts the mark back at the square's centre, 256 by 256, so that the
        // cases don't depend on one another.
        auto& layout = session().object_mut(kTitle, kBackdrop);
        layout.pin_x = layouts::Edge::none();
        layout.pin_y = layouts::Edge::none();
        session().apply();
        harness->frame();
        const gui::Vec2 mark = anchor_point(session(), v, {kTitle, kBackdrop});
        EXPECT_NEAR(mark.x, v.to_panel({256, 256}).x, 0.001f);
        ASSERT_TRUE(v.preview().contains(mark));
        // Four points off the mark and inside the selected backdrop's box: the press has to take
        // the mark and not move the object, which the unchanged offset below confirms.
        const gui::Vec2 press{mark.x + 4, mark.y + 4};
        const float x = v.origin.x + c.across * v.size.x;
        harness->input.modifiers.alt = c.alt;
        drag(press, {press.x, press.y + 30}, {x, mark.y});
        harness->input.modifiers.alt = false;
        const auto got = session().change(kTitle, kBackdrop);
        EXPECT_EQ(got.pin_x, c.want) << c.across << " gave kind " << int(got.pin_x.kind) << " at " << got.pin_x.at;
        EXPECT_EQ(got.pin_y, c.want_y) << c.across;
        EXPECT_EQ(got.offset, (std::pair<float, float>{0, 0}));
        steps += 1;
    }
    // Each drag is one step (the resets between them add none of their own
    // once a drag follows, as they fold into it).
    EXPECT_LE(session().undo.size(), undo + 2 * steps);
    EXPECT_GE(session().undo.size(), undo + steps);

    // Stretch across stays while the mark moves; the vertical pin follows.
    auto& layout = session().object_mut(kTitle, kBackdrop);
    // A stretched axis has no single place to pin to, so the 0.2 across is ignored, while 0.99
    // down snaps to the end.
    layout.pin_x = layouts::Edge::stretch();
    layout.pin_y = layouts::Edge::none();
    session().apply();
    harness->frame();
    const gui::Vec2 mark = anchor_point(session(), v, {kTitle, kBackdrop});
    drag(mark, {mark.x + 30, mark.y}, {v.origin.x + 0.2f * v.size.x, v.origin.y + 0.99f * v.size.y});
    EXPECT_EQ(session().change(kTitle, kBackdrop).pin_x, layouts::Edge::stretch());
    EXPECT_EQ(session().change(kTitle, kBackdrop).pin_y, layouts::Edge::end());
}

TEST_F(ScreenCanvas, MovesRoundToHundredthsAndShiftKeepsOneAxis) {
    // Ten points a unit across and 7.5 down, the badge panned into the panel.
    start({640, 480}, 8.0f, {1900, 1500});
    const CanvasView v = view();
    // 640 pixels at zoom 8 are 5120 points over 512 units, or 10 a unit; 480 pixels give 3840 over
    // 512, or 7.5.
    ASSERT_EQ(v.k, (draw::F2{10, 7.5f}));
    // Does what the GUI does to the pointer, so the press and the release differ by exactly the
    // step asked for: 4.1 units are 41 points and 7.2 down are 54.
    const auto floor = [](gui::Vec2 p) { return gui::Vec2{std::floor(p.x), std::floor(p.y)}; };
    click(floor(centre(kBadge)));
    ASSERT_EQ(session().selection, (Selection{kTitle, kBadge}));
    const auto start_offset = session().change(kTitle, kBadge).offset;

    struct Case {
        draw::F2 by;
        bool shift;
        std::pair<float, float> want;
    };
    // Shift keeps the axis with the larger move in units, and y on a tie. The move (4, -4) shows
    // both: it is 40 points by 30, so comparing points would have kept x.
    const Case cases[] = {
        {{3, -4}, true, {0, -4}},
        {{4, -4}, true, {0, -4}},
        {{4.1f, -4}, true, {4.1f, 0}},
        {{-2.5f, 7.2f}, false, {-2.5f, 7.2f}},
    };
    for (const Case& c : cases) {
        // The reset gets a frame of its own before undo is counted, so that the count below covers
        // the drag alone.
        session().object_mut(kTitle, kBadge).offset = start_offset;
        session().apply();
        harness->frame();
        const std::size_t undo = session().undo.size();
        const gui::Vec2 from = floor(centre(kBadge));
        harness->input.modifiers.shift = c.shift;
        drag(from, {from.x + 20, from.y + 20}, {from.x + c.by[0] * v.k[0], from.y + c.by[1] * v.k[1]});
        harness->input.modifiers.shift = false;
        const auto got = session().change(kTitle, kBadge).offset;
        EXPECT_NEAR(got.first, start_offset.first + c.want.first, 1e-4f) << c.by[0] << ", " << c.by[1];
        EXPECT_NEAR(got.second, start_offset.second + c.want.second, 1e-4f) << c.by[0] << ", " << c.by[1];
        // One drag, one step: the frames of the drag fold into it.
        EXPECT_EQ(session().undo.size(), undo + 1);
    }
    EXPECT_FALSE(screens.drag);

    // A move finer than a point, given straight to the gestures.
    session().object_mut(kTitle, kBadge).offset = {0, 0};
    session().apply();
    harness->frame();
    // Not floored, as no GUI input is involved. The move is 12.34567 points, or 1.234567 units,
    // and is stored as 1.23.
    const gui::Vec2 from = centre(kBadge);
    Pointer p;
    p.origin = from;
    p.interact = gui::Vec2{from.x + 1.234567f * v.k[0], from.y};
    // Start and drag arrive in the same call, so the first frame of a drag must already move the
    // object.
    p.drag_started = p.dragged = p.any_down = true;
    gestures(screens, session(), v, session().picks, p);
    EXPECT_EQ(session().change(kTitle, kBadge).offset, (std::pair<float, float>{1.23f, 0}));
    ASSERT_TRUE(screens.drag);
    p.drag_started = p.dragged = false;
    p.drag_stopped = true;
    gestures(screens, session(), v, session().picks, p);
    EXPECT_FALSE(screens.drag);
}

TEST_F(ScreenCanvas, SpaceDragPansEvenOnAnObject) {
    start({1280, 720});
    const gui::Vec2 badge = centre(kBadge);
    const auto before = session().change(kTitle, kBadge);
    harness->input.keys_down = {gui::Key::Space};
    drag(badge, {badge.x + 20, badge.y}, {badge.x + 30, badge.y + 20});
    harness->input.keys_down.clear();
    // The pan is the whole way from press to release, including the part that it took to start the
    // drag.
    EXPECT_EQ(screens.pan, (std::array<float, 2>{30, 20}));
    EXPECT_EQ(session().change(kTitle, kBadge), before);
    // Panning leaves the zoom unset, so the view goes on fitting the panel.
    EXPECT_FALSE(screens.zoom);
    EXPECT_FALSE(screens.drag);
    // And a view at a set zoom keeps it.
    screens.zoom = 2;
    harness->input.keys_down = {gui::Key::Space};
    drag(badge, {badge.x - 20, badge.y}, {badge.x - 10, badge.y});
    harness->input.keys_down.clear();
    // Adds to the earlier pan: 30 - 10 = 20 across, and 20 down as before.
    EXPECT_EQ(screens.pan, (std::array<float, 2>{20, 20}));
    EXPECT_EQ(screens.zoom, 2.0f);
}

TEST_F(ScreenCanvas, AnObjectHiddenByTheEditsVanishesAtOnceWhilePaused) {
    start({640, 480});
    // While paused the scripts don't run, so the badge can vanish just through the table that
    // canvas lays over the last frame. The unchanged frame count below confirms it.
    session().playing = false;
    const gui::Vec2 badge = centre(kBadge);
    const std::size_t row = row_of(kBadge).value();
    const std::uint64_t frames = session().frames;
    session().object_mut(kTitle, kBadge).hidden = true;
    harness->frame();
    EXPECT_EQ(session().frames, frames);
    for (const auto& [r, box] : session().picks) EXPECT_NE(r, row);
    EXPECT_FALSE(session().pictures.contains(row));
    // With its pick box gone the badge can't be hit, and the click goes to whatever lies beneath.
    click(badge);
    EXPECT_NE(session().selection, (Selection{kTitle, kBadge}));
}

TEST_F(ScreenCanvas, AHoverOverAParentCycleEnds) {
    start({640, 480});
    const std::size_t text = row_of(kText).value();
    // Read before the chain is broken below, after which the text and this row are each other's
    // parent.
    const std::size_t parent = host().objects[text].parent.value();
    const gui::Vec2 at = centre(kText);
    // A broken layer: the text's parent names the text as its own parent.
    session().flow.host.objects[parent].parent = text;
    harness->input.pointer = at;
    harness->frame();
    harness->frame();
    EXPECT_TRUE(bounds(host(), session().picks, text));
    bool outlined = false;
    // The hover outline is known by its colour. Finding it shows that the hover was handled in
    // full and didn't just end early.
    for (const gui::Shape& s : harness->recorder.shapes)
        outlined |= s.kind == gui::ShapeKind::RectStroke && s.colours.back() == gui::Rgba{127, 184, 240, 255};
    EXPECT_TRUE(outlined);
}

TEST_F(ScreenCanvas, LargeTexturesTakeTheFirstLevelThatFitsOrAreRememberedFailures) {
    start({640, 480});
    auto& disc = *session().disc;
    const std::string name = "frontend/title/backdrop.fsh";
    const std::size_t backdrop = row_of(kBackdrop).value();
    // Both sizes exceed what the test allows for level 0, which is left empty. Level 1 holds 4096
    // by 2048 pixels of 4 bytes, so with one level there is nothing that fits.
    const auto big = [&](std::size_t levels) {
        zvk_frontend::disc::Shown shown;
        shown.texture.name = name;
        shown.texture.width = 8192;
        shown.texture.height = 4096;
        shown.texture.levels.resize(levels);
        if (levels > 1) shown.texture.levels[1].assign(std::size_t{4096} * 2048 * 4, 0x80);
        shown.old_size = {256, 256};
        return shown;
    };
    // Uses an empty table, so a row can be absent because of its texture but not because of an
    // edit.
    const auto painted_rows = [&] {
        std::set<std::size_t> rows;
        for (const Quad& q : build_quads(session(), screens.paint, harness->context(), view(), {}).quads)
            rows.insert(*q.row);
        return rows;
    };
    ASSERT_TRUE(painted_rows().contains(backdrop));

    harness->context().set_headless_texture_side(4096);
    // Names already in the cache aren't looked up on the disc again, so it is emptied before the
    // disc's texture is swapped.
    screens.paint.textures.clear();
    disc.textures[name] = big(2);
    const auto made = screens.paint.texture(harness->context(), disc, name);
    ASSERT_TRUE(made);
    EXPECT_EQ(screens.paint.textures.at(name)->handle.width(), 4096u);
    EXPECT_EQ(screens.paint.textures.at(name)->handle.height(), 2048u);

    screens.paint.textures.clear();
    disc.textures[name] = big(1);
    EXPECT_FALSE(screens.paint.texture(harness->context(), disc, name));
    // Remembered: the sprite stays out, whatever the disc holds now...
    disc.textures[name] = big(2);
    EXPECT_FALSE(painted_rows().contains(backdrop));
    EXPECT_TRUE(screens.paint.textures.contains(name));
    // ...until the disc drops the name.
    disc.drop_texture(name);
    // Takes out the failed entry because the disc no longer holds the name. The next build then
    // fetches the real picture again.
    screens.paint.upkeep(disc, screens.paint.area);
    EXPECT_FALSE(screens.paint.textures.contains(name));
    EXPECT_TRUE(painted_rows().contains(backdrop));

    // Halving 8192 by 4096 once gives 4096 by 2048, which fits.
    EXPECT_EQ(fitting_level(8192, 4096, 3, 4096), 1u);
    // 8192 halves to 1 in 13 steps, the last of 14 levels, while the height stays at 1 and doesn't
    // fall to 0.
    EXPECT_EQ(fitting_level(8192, 1, 14, 1), 13u);
    EXPECT_EQ(fitting_level(4096, 4096, 5, 4096), 0u);
    EXPECT_EQ(fitting_level(8192, 4096, 1, 4096), std::nullopt);
}

}  // namespace
}  // namespace zvk_studio::screens
