// The window chrome on headless frames: the notch's outline and paint, the
// backdrop with and without its picture, and the frame's border, resize
// cursors and begin-resize commands, also for a maximised window.
#include "zvk_launcher/app/chrome.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "gui/cursor.hpp"
#include "testing/paint_capture.hpp"
#include "testing/style_frames.hpp"
#include "zvk_style/ornate/colour.hpp"

namespace {

using gui::Cursor;
using gui::Rect;
using gui::ResizeDirection;
using gui::ShapeKind;
using gui::Vec2;
using zvk_style::ornate::Art;
namespace chrome = zvk_launcher::app::chrome;

// The exact point at t from the cubic's weighted sum. It shares no code with the midpoint
// splitting under test, so a mistake there cannot hide here.
Vec2 bezier(const std::array<Vec2, 4>& p, float t) {
    const float u = 1 - t;
    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

float distance_to_polyline(Vec2 q, const std::vector<Vec2>& line) {
    float best = INFINITY;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Vec2 a = line[i], b = line[i + 1];
        const float dx = b.x - a.x, dy = b.y - a.y;
        // The clamp keeps the nearest point on the segment and not on its endless line. The small
        // floor avoids dividing by zero when two neighbouring points coincide.
        const float t = std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / std::max(dx * dx + dy * dy, 1e-12f), 0.0f, 1.0f);
        best = std::min(best, std::hypot(q.x - (a.x + t * dx), q.y - (a.y + t * dy)));
    }
    return best;
}

TEST(LauncherChrome, TheNotchOfAWideTopBarSpansItsCornerAndFollowsItsCurveWithinTheTolerance) {
    // The bar begins at y = 30, so an outline that ignored the rectangle's top would fail. The
    // expected points follow from its corner (1360, 30): the start is 1360 - 172 = 1188, the curve
    // ends at 1360 - 142 = 1218, and the bottom is 30 + 54 = 84.
    const Rect bar{{0, 30}, {1360, 94}};
    const auto outline = chrome::notch_outline(bar);
    // Four points mean the curve was split at least once: its start, two or more piece ends and
    // the final point at the right edge. It also makes the index from the back below valid.
    ASSERT_GE(outline.size(), 4u);
    EXPECT_EQ(outline.front(), (Vec2{1188, 30}));
    EXPECT_EQ(outline.back(), (Vec2{1360, 84}));
    EXPECT_EQ(outline[outline.size() - 2], (Vec2{1218, 84}));
    float min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
    for (Vec2 p : outline) {
        min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
    EXPECT_EQ(min_x, 1188);
    EXPECT_EQ(max_x, 1360);
    EXPECT_EQ(min_y, 30);
    EXPECT_EQ(max_y, 84);
    // The same control points as in the code, written out for this bar: for instance 1360 - 171 =
    // 1189 and 30 + 30 = 60.
    const std::array<Vec2, 4> curve{{{1188, 30}, {1189, 60}, {1192, 84}, {1218, 84}}};
    // Leaves out the last point, which belongs to the straight run to the right edge and not to
    // the curve.
    const std::vector<Vec2> flat(outline.begin(), outline.end() - 1);
    for (int i = 0; i <= 200; ++i) {
        EXPECT_LE(distance_to_polyline(bezier(curve, float(i) / 200), flat), 0.3f) << i;
    }

    auto capture = zvk_testing::PaintCapture::start({1400, 200});
    ASSERT_TRUE(capture);
    capture->paint([&](gui::Context&, gui::Painter& p) { chrome::cutout(p, bar); });
    const auto& shapes = capture->shapes();
    // One fan and then three strokes; the order matters, since later shapes cover earlier ones.
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_EQ(shapes[0].kind, ShapeKind::Mesh);
    EXPECT_EQ(shapes[0].points.front(), (Vec2{1360, 30}));  // the fan's corner
    // One vertex for each outline point and one more for the corner the fan turns around.
    EXPECT_EQ(shapes[0].points.size(), outline.size() + 1);
    EXPECT_EQ(shapes[0].colours[0], (gui::Rgba{0, 0, 0, 70}));
    const struct {
        float width;
        Vec2 offset;
        gui::Rgba colour;
    } lines[] = {{6, {3, 6}, {0, 0, 0, 45}}, {1, {-0.8f, 1.6f}, {38, 29, 20, 70}}, {2.2f, {0, 0}, {28, 19, 12, 255}}};
    for (int i = 0; i < 3; ++i) {
        const auto& s = shapes[std::size_t(i) + 1];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.kind, ShapeKind::Polyline);
        EXPECT_EQ(s.width, lines[i].width);
        EXPECT_EQ(s.colours[0], lines[i].colour);
        ASSERT_EQ(s.points.size(), outline.size());
        // Checking the first point is enough to show the stroke's shift, as every point is moved
        // by the same amount.
        EXPECT_EQ(s.points[0], (Vec2{1188 + lines[i].offset.x, 30 + lines[i].offset.y}));
    }
}

class LauncherFrame : public ::testing::Test {
protected:
    void SetUp() override {
        frames = zvk_testing::StyleFrames::start(root.path(), false, {800, 600});
        ASSERT_TRUE(frames);
        // The callback captures the fixture and reads `art` each frame, so a frame always draws
        // with the fixture's current art.
        frames->raw = [this](gui::Context& c) { chrome::frame(c, art); };
    }

    // The cursor at `at`, and the commands a press there sends.
    std::pair<Cursor, std::vector<gui::ViewportCommand>> press_at(Vec2 at) {
        auto& h = frames->harness();
        // The harness gathers commands across frames, so those of an earlier press have to be
        // dropped first.
        h.commands.clear();
        h.input.pointer = at;
        h.frame();
        // Taken after a frame with the pointer merely resting there, so the cursor must change on
        // hover and not on the press.
        const Cursor cursor = h.cursor;
        h.input.buttons[0] = true;
        h.frame();
        // The release gets a frame of its own; without it the next call's press would look like a
        // button still held and would not count as a click.
        h.input.buttons[0] = false;
        h.frame();
        return {cursor, h.commands};
    }

    // Counts closed lines in the latest frame's log, the kind of shape the border is made of when
    // there is no picture for it.
    std::size_t border_lines() const {
        std::size_t n = 0;
        for (const auto& s : frames->log().shapes) n += s.kind == ShapeKind::ClosedLine ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order, so the frames, whose callback draws with `art`, go
    // before the art and the directory.
    zvk_testing::TempDir root;
    Art art;
    std::unique_ptr<zvk_testing::StyleFrames> frames;
};

TEST_F(LauncherFrame, ThePointerNearAnEdgeShowsItsResizeCursorAndAPressBeginsThatResize) {
    using D = ResizeDirection;
    // Each corner must win over the two edges that meet in it. x = -4 lies outside the window and
    // still counts as its left edge; y = 5.9 is just inside the 6-unit band.
    const struct {
        Vec2 at;
        D direction;
        Cursor cursor;
    } cases[] = {
        {{3, 3}, D::NorthWest, Cursor::ResizeNwSe},     {{3, 597}, D::SouthWest, Cursor::ResizeNeSw},
        {{3, 300}, D::West, Cursor::ResizeHorizontal},  {{-4, 300}, D::West, Cursor::ResizeHorizontal},
        {{797, 3}, D::NorthEast, Cursor::ResizeNeSw},   {{797, 597}, D::SouthEast, Cursor::ResizeNwSe},
        {{797, 300}, D::East, Cursor::ResizeHorizontal}, {{400, 5.9f}, D::North, Cursor::ResizeVertical},
        {{400, 597}, D::South, Cursor::ResizeVertical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        const auto [cursor, commands] = press_at(c.at);
        EXPECT_EQ(cursor, c.cursor);
        // Exactly one command, although the button is down for one frame and released in another.
        // The check is fatal because the next line reads the first entry.
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0], (gui::ViewportCommand{gui::ViewportCommand::Kind::BeginResize, c.direction}));
    }
    // Without the art the border is its two octagons.
    EXPECT_EQ(border_lines(), 2u);
}

TEST_F(LauncherFrame, AwayFromTheEdgesOrMaximisedNothingChangesButTheBorderStays) {
    // {6, 300} sits exactly on the band's limit, which is already outside it. {790, 590} is 10
    // units from both the right and the bottom edge of the 800 by 600 window.
    for (const Vec2 at : {Vec2{10, 10}, Vec2{6, 300}, Vec2{400, 300}, Vec2{790, 590}}) {
        const auto [cursor, commands] = press_at(at);
        EXPECT_EQ(cursor, Cursor::Default);
        EXPECT_TRUE(commands.empty());
    }
    frames->harness().window_maximized = true;
    // The same spot begins a north-west resize in a window that is not maximised, so only the
    // maximised state can explain the missing command.
    const auto [cursor, commands] = press_at({3, 3});
    EXPECT_EQ(cursor, Cursor::Default);
    EXPECT_TRUE(commands.empty());
    // The border is painted before the maximised check returns, so both octagons are still there.
    EXPECT_EQ(border_lines(), 2u);
}

TEST(LauncherChrome, TheBackdropIsThePictureTintedOrElseADarkGradient) {
    const zvk_testing::TempDir root;
    auto frames = zvk_testing::StyleFrames::start(root.path(), false, {640, 480});
    ASSERT_TRUE(frames);
    const Art none;
    frames->raw = [&](gui::Context& c) { chrome::backdrop(c, none); };
    frames->harness().frame();
    // Asks for the gradient with the backdrop's own colours in order to learn its texture; the
    // search below relies on getting the texture the backdrop was drawn with.
    const auto gradient = zvk_style::ornate::gradient(frames->context(), {34, 25, 17, 255}, {21, 16, 11, 255}, true);
    ASSERT_TRUE(gradient);
    ASSERT_EQ(frames->log().shapes.size(), 1u);
    EXPECT_EQ(frames->log().shapes[0].kind, ShapeKind::Image);
    // The second point is the image's far corner, so the picture has to fill the whole 640 by 480
    // screen.
    EXPECT_EQ(frames->log().shapes[0].points[1], (Vec2{640, 480}));
    bool drawn = false;
    // The log shows that an image was drawn but not which one; the draw commands name the texture.
    for (const auto& c : frames->harness().draw().commands) drawn = drawn || c.texture == gradient->id();
    EXPECT_TRUE(drawn);

    const Art art = frames->art({"backdrop"});
    // Replaces the first callback, so from here on only the backdrop with the picture is drawn.
    frames->raw = [&](gui::Context& c) { chrome::backdrop(c, art); };
    frames->harness().frame();
    ASSERT_EQ(frames->log().shapes.size(), 1u);
    // The picture is darkened through its vertex colour; the texture itself stays as loaded.
    EXPECT_EQ(frames->log().shapes[0].colours[0], (gui::Rgba{150, 150, 150, 255}));
    // Cleared because the gradient search above left it true, which would let the next check pass
    // without a match.
    drawn = false;
    for (const auto& c : frames->harness().draw().commands) drawn = drawn || c.texture == art.get("backdrop")->id();
    EXPECT_TRUE(drawn);
}

}  // namespace
