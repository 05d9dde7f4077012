// The viewer's events without a window: the orbit, the zoom, the clip
// clock and the clip steps.

#include <chrono>

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"
#include "zvk_game/tools/viewer.hpp"

namespace {

using Event = zvk_game::ViewerEvent;
using Kind = Event::Kind;
using Key = Event::Key;
using namespace std::chrono_literals;

// Sets just the name, length and rate, which are what the clip steps print and the frame
// calculation is tested with.
zvk_anim::Clip clip(std::string name, std::uint32_t frames, float fps) {
    zvk_anim::Clip c;
    c.name = std::move(name);
    c.end_frame = frames;
    c.fps = fps;
    return c;
}

Event key(Key k) { return Event{Kind::KeyPressed, k}; }
Event button(bool pressed) {
    Event e{Kind::LeftButton};
    e.pressed = pressed;
    return e;
}
Event moved(double x, double y) {
    Event e{Kind::CursorMoved};
    e.x = x;
    e.y = y;
    return e;
}
Event wheel(double steps) {
    Event e{Kind::Wheel};
    e.steps = steps;
    return e;
}

// Builds viewers that have no window state, so events change the fields and nothing is drawn.
// Times are passed in as offsets from t0, which keeps the results independent of the real clock.
class ViewerEvents : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("README", std::string_view("no data"));
        auto opened = zvk_assets::vfs::Vfs::open(dir.path());
        ASSERT_TRUE(opened);
        vfs.emplace(std::move(*opened));
    }

    // The viewer refers to the fixture's vfs, so it must not outlive the test. It is returned as a
    // temporary built in place, since its window state cannot be moved.
    zvk_game::Viewer viewer(std::vector<zvk_anim::Clip> clips) {
        zvk_game::Scene scene;
        scene.clips = std::move(clips);
        return zvk_game::Viewer(*vfs, std::move(scene), zvk_game::Orbit{}, t0);
    }

    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    const zvk_game::ViewerClock::time_point t0{};
};

// A unit of movement turns the orbit by 0.3 degrees. The 10 units to the right take yaw from 30 to
// 27; the 1000 units down would add 300 to the pitch, which stops at 89.
TEST_F(ViewerEvents, DraggingOrbitsWithThePitchHeldShortOfTheVertical) {
    auto v = viewer({});
    EXPECT_TRUE(v.window_event(moved(100, 100), t0));
    EXPECT_EQ(v.orbit.yaw, 30);  // not dragging yet
    v.window_event(button(true), t0);
    v.window_event(moved(110, 100), t0);
    EXPECT_FLOAT_EQ(v.orbit.yaw, 27);
    v.window_event(moved(110, 1100), t0);
    EXPECT_EQ(v.orbit.pitch, 89);
    // Near the vertical the camera takes another up vector, as the usual one would be almost
    // parallel to the view; at -86 it is back to the y axis.
    EXPECT_EQ(v.camera().up, (std::array<float, 3>{0, 0, 1}));
    v.window_event(moved(110, -2000), t0);
    EXPECT_EQ(v.orbit.pitch, -89);
    // From the anchor of the last move, not of the press.
    v.window_event(moved(110, -1990), t0);
    // The last move was 10 units, so the pitch rises by 3 from -89, although the cursor is still
    // far above the point of the press.
    EXPECT_FLOAT_EQ(v.orbit.pitch, -86);
    EXPECT_EQ(v.camera().up, (std::array<float, 3>{0, 1, 0}));
    v.window_event(button(false), t0);
    v.window_event(moved(500, 500), t0);
    EXPECT_FLOAT_EQ(v.orbit.pitch, -86);
}

// One step multiplies the zoom by 1.1; the large steps run into the limits, 50 and 0.05.
TEST_F(ViewerEvents, TheWheelZoomsWithinItsRange) {
    auto v = viewer({});
    v.window_event(wheel(1), t0);
    EXPECT_FLOAT_EQ(v.orbit.zoom, 1.1f);
    v.window_event(wheel(1000), t0);
    EXPECT_EQ(v.orbit.zoom, 50);
    v.window_event(wheel(-1000), t0);
    EXPECT_EQ(v.orbit.zoom, 0.05f);
}

// Follows one clock through pause, step and resume. The step at 2 s sets the paused time to 0, so
// resuming at 5 s puts the start at 5 s and the clip is at 0.5 s when the time is 5.5 s.
TEST_F(ViewerEvents, PauseClipChangeAndResumeStartTheNewClipAtFrameZero) {
    auto v = viewer({clip("SPIN", 60, 30), clip("WAVE", 30, 30), clip("WALK", 20, 20)});
    EXPECT_DOUBLE_EQ(v.seconds(t0 + 1300ms), 1.3);
    v.window_event(key(Key::Space), t0 + 1300ms);
    EXPECT_DOUBLE_EQ(v.seconds(t0 + 9s), 1.3);

    ::testing::internal::CaptureStderr();
    v.window_event(key(Key::Right), t0 + 2s);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "clip 1 (WAVE), 30 frames at 30 fps\n");
    EXPECT_EQ(v.scene.current, 1u);
    EXPECT_EQ(v.seconds(t0 + 5s), 0);

    v.window_event(key(Key::Space), t0 + 5s);
    EXPECT_EQ(zvk_game::clip_frame(&v.scene.clips[v.scene.current], v.seconds(t0 + 5s)), 0);
    EXPECT_DOUBLE_EQ(v.seconds(t0 + 5500ms), 0.5);

    // Running: a step restarts the clock.
    ::testing::internal::CaptureStderr();
    // Two steps left from clip 1 go to 0 and then wrap to 2, the last of the three.
    v.window_event(key(Key::Left), t0 + 7s);
    v.window_event(key(Key::Left), t0 + 7s);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "clip 0 (SPIN), 60 frames at 30 fps\nclip 2 (WALK), 20 frames at 20 fps\n");
    EXPECT_EQ(v.scene.current, 2u);
    EXPECT_DOUBLE_EQ(v.seconds(t0 + 8s), 1);
    v.window_event(key(Key::Right), t0 + 9s);
    EXPECT_EQ(v.scene.current, 0u);
}

// With one clip a step wraps to the same clip but still restarts the clock at 3 s. With none,
// set_clip returns before touching the start or printing, so the clock still counts from t0.
TEST_F(ViewerEvents, OneClipRestartsAndNoClipsStayQuiet) {
    auto one = viewer({clip("ONLY", 10, 10)});
    one.window_event(key(Key::Right), t0 + 3s);
    EXPECT_EQ(one.scene.current, 0u);
    EXPECT_EQ(one.seconds(t0 + 3s), 0);

    auto none = viewer({});
    ::testing::internal::CaptureStderr();
    none.window_event(key(Key::Left), t0 + 3s);
    none.set_clip(0, t0 + 3s);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_DOUBLE_EQ(none.seconds(t0 + 3s), 3);
}

TEST_F(ViewerEvents, EscapeAndCloseEndTheLoop) {
    auto v = viewer({});
    EXPECT_TRUE(v.window_event(key(Key::Other), t0));
    // Sizes below 1 are accepted, and without a window state neither the resize nor the redraw has
    // anything to act on; both keep the loop going.
    Event resized{Kind::Resized};
    resized.width = 0;
    resized.height = -5;
    EXPECT_TRUE(v.window_event(resized, t0));
    EXPECT_TRUE(v.window_event(Event{Kind::RedrawRequested}, t0));
    EXPECT_FALSE(v.window_event(key(Key::Escape), t0));
    EXPECT_FALSE(v.window_event(Event{Kind::CloseRequested}, t0));
}

}  // namespace
