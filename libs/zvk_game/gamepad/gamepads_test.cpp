/*
 * Tests the seats, the button words, the stick latch and the pads tool against a made-up layer.
 * Each test fills a `World` with pads and queued events, and `FakeLayer` serves them through the
 * `Layer` interface. The test and the layer share the `World`, so it can still be changed after
 * the layer has been moved into a `Gamepads`. Queued events take effect at the next `poll`, while
 * held buttons and axes are read live. Console messages are checked by capturing stdout or stderr
 * around the calls that print them.
 */
#include "zvk_game/gamepad/gamepads.hpp"

#include <cmath>
#include <deque>
#include <set>

#include <gtest/gtest.h>

namespace zvk_game::gamepad {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// A layer whose pads and events the test sets.
struct World {
    struct Pad {
        PadInfo info;
        std::set<Button> held;
        // Indexed by the value of `Axis`, the two triggers last.
        std::array<float, 6> axes{};
    };
    std::vector<Pad> pads;
    std::deque<Event> events;

    // The reference points into `pads`, so a later `add` can invalidate it. An unknown id throws,
    // which exposes a mistake in the test itself.
    Pad& pad(PadId id) {
        for (Pad& p : pads)
            if (p.info.id == id) return p;
        throw std::logic_error("no such pad");
    }
    void add(PadId id, std::string name) {
        Pad p;
        p.info.id = id;
        p.info.name = std::move(name);
        p.info.connected = true;
        pads.push_back(std::move(p));
    }
    void push(PadId id, EventKind kind, Button b = Button::South) {
        Event e;
        e.pad = id;
        e.kind = kind;
        e.button = b;
        events.push_back(e);
    }
    // Changes the held set and queues the event, as a button kept down would; `release` undoes
    // both.
    void press(PadId id, Button b) { pad(id).held.insert(b), push(id, EventKind::Pressed, b); }
    void release(PadId id, Button b) { pad(id).held.erase(b), push(id, EventKind::Released, b); }
    // Leaves the held set alone, so the tap can be seen through its events but never through
    // `held`. This stands for a press that is over before anyone looks.
    void tap(PadId id, Button b) { push(id, EventKind::Pressed, b), push(id, EventKind::Released, b); }
};

// Keeps nothing of its own but the shared pointer, so each call answers from the `World` as it
// stands at that moment.
class FakeLayer final : public Layer {
public:
    explicit FakeLayer(std::shared_ptr<World> w) : w_(std::move(w)) {}
    std::vector<PadInfo> pads() override {
        std::vector<PadInfo> out;
        for (const auto& p : w_->pads)
            if (p.info.connected) out.push_back(p.info);
        return out;
    }
    // Finds disconnected pads as well, as the interface asks; the disconnect message needs the
    // name.
    std::optional<PadInfo> info(PadId id) override {
        for (const auto& p : w_->pads)
            if (p.info.id == id) return p.info;
        return std::nullopt;
    }
    std::optional<Event> next_event() override {
        if (w_->events.empty()) return std::nullopt;
        Event e = w_->events.front();
        w_->events.pop_front();
        return e;
    }
    bool held(PadId id, Button b) override { return w_->pad(id).info.connected && w_->pad(id).held.count(b); }
    float axis(PadId id, Axis a) override { return w_->pad(id).axes[static_cast<std::size_t>(a)]; }

private:
    std::shared_ptr<World> w_;
};

zvk_core::Result<std::unique_ptr<Layer>, std::string> fake(const std::shared_ptr<World>& w) {
    return std::unique_ptr<Layer>(std::make_unique<FakeLayer>(w));
}

// Follows two pads through first presses, a disconnect and a return, checking the messages as well
// as the seats.
TEST(Gamepads, SeatsGoByFirstPressAndMoveUpOnDisconnect) {
    auto w = std::make_shared<World>();
    w->add(1, "Pad A");
    w->add(2, "Pad B");
    CaptureStderr();
    Gamepads g = Gamepads::with_layer(fake(w));
    EXPECT_EQ(GetCapturedStderr(), "gamepad 1: Pad A\ngamepad 2: Pad B\n");
    // Pads that are connected but have not pressed anything hold no seat.
    EXPECT_EQ(g.state(0), std::nullopt);
    EXPECT_EQ(g.menu_words(0), MenuWords{});

    w->push(2, EventKind::Connected);  // already known: nothing said
    w->tap(2, Button::North);
    CaptureStderr();
    g.poll();
    EXPECT_EQ(GetCapturedStderr(), "gamepad Pad B is player 1\n");
    EXPECT_TRUE(g.button_pressed);
    // Pad 2 is seated already, so its second tap prints nothing and pad 1 takes the next seat.
    w->tap(2, Button::South);
    w->tap(1, Button::South);
    CaptureStderr();
    g.poll();
    EXPECT_EQ(GetCapturedStderr(), "gamepad Pad A is player 2\n");
    EXPECT_EQ(g.seats(), (std::vector<PadId>{2, 1}));

    // The flag and the event are separate in the fake, so a disconnect has to set both; the same
    // goes for the return below.
    w->pad(2).info.connected = false;
    w->push(2, EventKind::Disconnected);
    CaptureStderr();
    g.poll();
    EXPECT_EQ(GetCapturedStderr(), "gamepad disconnected: Pad B\n");
    EXPECT_EQ(g.seats(), (std::vector<PadId>{1}));
    // Pad 1 has moved up from seat 1 to seat 0, which leaves seat 1 empty.
    ASSERT_TRUE(g.state(0));
    EXPECT_EQ(g.state(1), std::nullopt);

    w->pad(2).info.connected = true;
    w->push(2, EventKind::Connected);
    CaptureStderr();
    g.poll();
    // The number is the count of known pads after the return: pad 1 and then pad 2. Coming back
    // does not restore the seat; that takes a new press, and the pad then queues behind pad 1.
    EXPECT_EQ(GetCapturedStderr(), "gamepad 2 connected: Pad B\n");
    EXPECT_EQ(g.seats(), (std::vector<PadId>{1}));
    w->tap(2, Button::Start);
    CaptureStderr();
    g.poll();
    EXPECT_EQ(GetCapturedStderr(), "gamepad Pad B is player 2\n");
    EXPECT_EQ(g.seats(), (std::vector<PadId>{1, 2}));
}

// Checks the bits of each button while held, then that a tap is delivered exactly once.
TEST(Gamepads, PadBitsOfHeldButtonsAndTapsKeptUntilRead) {
    auto w = std::make_shared<World>();
    w->add(7, "Pad");
    CaptureStderr();
    Gamepads g = Gamepads::with_layer(fake(w));
    w->tap(7, Button::Mode);  // takes the seat; mode has no bits
    g.poll();
    (void)GetCapturedStderr();
    EXPECT_EQ(g.state(0)->buttons, 0u);

    // Each row is a set of buttons held together and the word they give, for example 0x1000 |
    // 0x4000 = 0x5000 for South and North, and 0x40000 | 0x80000 | 0x400000 = 0x4C0000 for the
    // shoulders and the left trigger.
    const std::vector<std::pair<std::vector<Button>, std::uint32_t>> held = {
        {{Button::West, Button::RightTrigger}, 0x8000},
        {{Button::East}, 0x30000},
        {{Button::South, Button::North}, 0x5000},
        {{Button::LeftShoulder, Button::RightShoulder, Button::LeftTrigger}, 0x4C0000},
        {{Button::DpadUp}, 0x2},
        {{Button::DpadDown}, 0x4},
        {{Button::DpadLeft}, 0x10},
        {{Button::DpadRight}, 0x20},
        {{Button::C, Button::Z, Button::Select, Button::Start, Button::LeftStick, Button::RightStick}, 0},
    };
    for (const auto& [buttons, bits] : held) {
        for (Button b : buttons) w->press(7, b);
        g.poll();
        // This read also consumes the waiting presses. Without it the check after the release
        // would still find their bits.
        EXPECT_EQ(g.state(0)->buttons, bits) << bits;
        for (Button b : buttons) w->release(7, b);
        g.poll();
        EXPECT_EQ(g.state(0)->buttons, 0u) << bits;
    }
    w->tap(7, Button::East);
    g.poll();
    // The first read takes the tap and the second finds nothing, since East was never in the held
    // set.
    EXPECT_EQ(g.state(0)->buttons, 0x30000u);
    EXPECT_EQ(g.state(0)->buttons, 0u);

    w->pad(7).axes = {0.25f, -0.5f, 1.0f, 0.75f, 0, 0};
    EXPECT_EQ(g.state(0)->axes, (std::array<float, 4>{0.25f, -0.5f, 1.0f, 0.75f}));

    // Presses waiting for a pad that goes away are dropped with it.
    w->tap(7, Button::South);
    w->pad(7).info.connected = false;
    w->push(7, EventKind::Disconnected);
    CaptureStderr();
    g.poll();
    (void)GetCapturedStderr();
    EXPECT_EQ(g.state(0), std::nullopt);
}

TEST(Gamepads, MenuWordsLatchTheStick) {
    auto w = std::make_shared<World>();
    w->add(1, "A");
    w->add(2, "B");
    CaptureStderr();
    Gamepads g = Gamepads::with_layer(fake(w));
    w->tap(1, Button::South);
    w->tap(2, Button::South);
    g.poll();
    (void)GetCapturedStderr();

    // One stick position and the four direction words expected after it.
    struct Step {
        float x, y;
        bool up, down, left, right;
    };
    // The rows depend on their order, because each starts from the latches the one before left. In
    // the seventh, y = -0.45 would not turn `down` on from rest, but the sixth had it on and 0.45
    // is still above 0.4.
    const std::vector<Step> steps = {
        {0.5f, 0, false, false, false, false},   // from rest to 0.5: off
        {0.7f, 0, false, false, false, true},    // past 0.6: on
        {0.5f, 0, false, false, false, true},    // kept above 0.4
        {0.4f, 0, false, false, false, false},   // back within 0.4: off
        {0, 0.65f, true, false, false, false},
        {0, -0.61f, false, true, false, false},
        {-0.9f, -0.45f, false, true, true, false},
        {-0.3f, 0.1f, false, false, false, false},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        w->pad(1).axes[0] = steps[i].x;
        w->pad(1).axes[1] = steps[i].y;
        const MenuWords m = g.menu_words(0);
        EXPECT_EQ((std::array<bool, 4>{m[0], m[1], m[2], m[3]}),
                  (std::array<bool, 4>{steps[i].up, steps[i].down, steps[i].left, steps[i].right}))
            << "step " << i;
    }
    // The d-pad and the six buttons as held, in the words' order.
    for (Button b : {Button::DpadLeft, Button::South, Button::North, Button::West, Button::East, Button::Start,
                     Button::Select})
        w->press(2, b);
    g.poll();
    // Pad 2 sits in seat 1 with its stick at rest, so `left` comes from the d-pad alone. Seat 2
    // below has no pad and gives all false.
    EXPECT_EQ(g.menu_words(1), (MenuWords{false, false, true, false, true, true, true, true, true, true}));
    EXPECT_EQ(g.menu_words(2), MenuWords{});
}

// A failed open must leave an object whose calls are harmless, with the error printed once.
TEST(Gamepads, WithoutALayerNothingHappens) {
    CaptureStderr();
    Gamepads g = Gamepads::with_layer(tl::make_unexpected(std::string("no device access")));
    EXPECT_EQ(GetCapturedStderr(), "gamepads: no device access\n");
    g.poll();
    EXPECT_EQ(g.state(0), std::nullopt);
    EXPECT_EQ(g.menu_words(0), MenuWords{});
    EXPECT_FALSE(g.button_pressed);
}

TEST(Diagnose, ListsPadsAndSkipsSmallStickMoves) {
    auto w = std::make_shared<World>();
    w->add(3, "Pad Three");
    w->pad(3).info.os_name = "os \"pad\"";
    w->pad(3).info.vendor = 0x45e;
    w->pad(3).info.layout = "xbox360";
    w->pad(3).info.mapping = "Pad Three";
    // Two values on each side of the 0.5 limit, with both signs; the first two must be missing
    // from the output.
    for (float v : {0.3f, -0.49f, 0.5f, -0.8f}) {
        Event e;
        e.pad = 3;
        e.kind = EventKind::AxisMoved;
        e.axis = Axis::RightY;
        e.value = v;
        w->events.push_back(e);
    }
    w->tap(3, Button::West);
    w->add(4, "Late");
    w->pad(4).info.layout = "virtual";
    // Being disconnected keeps it out of the opening list, so the count is 1, while its info is
    // still there for the connect line.
    w->pad(4).info.connected = false;  // comes after the start
    w->push(4, EventKind::Connected);
    CaptureStdout();
    diagnose_with(fake(w), 0.05);
    EXPECT_EQ(GetCapturedStdout(),
              "1 pad(s) at start\n"
              "  3: Pad Three (os name \"os \\\"pad\\\"\", vendor Some(045e), product None, layout xbox360, "
              "mapped Some(\"Pad Three\"))\n"
              "press buttons and move the sticks for 0.05 s:\n"
              "  3: axis RightY 0.50\n"
              "  3: axis RightY -0.80\n"
              "  3: pressed West\n"
              "  3: released West\n"
              "  4: connected: Late (os name \"\", vendor None, product None, layout virtual, mapped None)\n");

    CaptureStderr();
    // The error path returns before any waiting, so the 1 s is not spent.
    diagnose_with(tl::make_unexpected(std::string("no udev")), 1);
    EXPECT_EQ(GetCapturedStderr(), "gamepads: no udev\n");
}

TEST(Diagnose, WaitTimes) {
    EXPECT_EQ(diagnose_seconds(0), 10.0);
    EXPECT_EQ(diagnose_seconds(-3), 10.0);
    EXPECT_EQ(diagnose_seconds(std::nan("")), 10.0);
    EXPECT_EQ(diagnose_seconds(0.3), 0.3);
    const auto end = std::chrono::steady_clock::time_point::max();
    // Huge finite waits and an infinite one all end at the clock's last moment instead of
    // overflowing.
    for (double s : {1e300, HUGE_VAL, 9.3e9 * 1e9}) EXPECT_EQ(diagnose_deadline(s), end) << s;
    const auto soon = diagnose_deadline(0.25);
    const auto left = soon - std::chrono::steady_clock::now();
    // The clock is read again after the deadline was made, so at most 250 ms can be left. The
    // lower bound leaves 150 ms of slack for a slow machine.
    EXPECT_GT(left, std::chrono::milliseconds(100));
    EXPECT_LE(left, std::chrono::milliseconds(250));
}

}  // namespace
}  // namespace zvk_game::gamepad
