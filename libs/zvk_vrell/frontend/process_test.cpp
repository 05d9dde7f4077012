// One frame of a layer: per-frame handlers, actions stepped and completed,
// their callbacks after the layer; and the handler calls over a layer.
#include <bit>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fe_stage.hpp"

namespace {

namespace fe = zvk_vrell::frontend;
using zvk_testing::fe_stage::Fn;
using zvk_testing::fe_stage::key;
using zvk_testing::fe_stage::Stage;
using zvk_vrell::layer::Action;
using zvk_vrell::layer::Kind;
using Lines = std::vector<std::string>;

// Script functions with their argument counts. Each call is logged as the name and its arguments
// in hex, and an argument the caller does not pass shows as 0.
const Fn kFns[] = {{"frame", 1}, {"done", 1}, {"built", 1}, {"general", 3}, {"wiped", 1}};

// A stage with one layer already made, so objects added here belong to layer 0, the one that
// frames() processes.
struct Layer : Stage {
    Layer() : Stage(kFns) { layer(); }
    std::size_t with(Action a, std::uint8_t kind = Kind::Sprite) {
        const std::size_t o = add(kind);
        at(o).actions.push_back(a);
        return o;
    }
    // A failed ASSERT_TRUE returns from this helper only; the calling test runs on and is marked
    // as failed.
    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(host.process(vm, 0));
    }
};

Action action(std::uint8_t kind, std::uint32_t frames) {
    Action a;
    a.kind = kind;
    a.frames = frames;
    return a;
}

// The end size is left at zero, so the first of ten steps takes a tenth off: 100 to 90 and 40 to
// 36. On the tenth step elapsed equals frames, so process calls finish instead of interpolating,
// and the action is erased.
TEST(Process, SizeStepsAndEndsExactly) {
    Layer s;
    Action a = action(3, 10);
    a.from = {100, 40, 0, 0};
    const std::size_t o = s.with(a);
    s.frames(1);
    EXPECT_EQ(s.at(o).width, 90);
    EXPECT_EQ(s.at(o).height, 36);
    s.frames(9);
    EXPECT_EQ(s.at(o).width, 0);
    EXPECT_EQ(s.at(o).height, 0);
    EXPECT_TRUE(s.at(o).actions.empty());
}

TEST(Process, HalfwayValuesByKind) {
    struct Case {
        std::string name;
        std::uint8_t kind;
        std::array<float, 4> colour, position;
    };
    const std::vector<Case> cases = {
        {"alpha", 0, {1, 1, 1, 0.75f}, {0, 0, 0, 9}},
        {"colour, alpha untouched", 1, {0.75f, 1.5f, 2.5f, 1}, {0, 0, 0, 9}},
        {"position, w cleared", 2, {1, 1, 1, 1}, {0.75f, 1.5f, 2.5f, 0}},
        {"timer", 4, {1, 1, 1, 1}, {0, 0, 0, 9}},
    };
    for (const Case& c : cases) {
        Layer s;
        // With two frames the first step is at t = 1/2: 0.5 to 1 gives 0.75 and 1 to 2 gives 1.5.
        // These values are exact in binary, so whole arrays can be compared for equality.
        Action a = action(c.kind, 2);
        a.from = {0.5f, 1, 2, 3};
        a.to = {1, 2, 3, 4};
        if (c.kind == 4) a.from[0] = 0.0f;  // no runs: never ends
        const std::size_t o = s.with(a);
        // A value no action here writes, so a cleared fourth component can be told from an
        // untouched one.
        s.at(o).position[3] = 9;
        s.frames(1);
        EXPECT_EQ(s.at(o).colour, c.colour) << c.name;
        EXPECT_EQ(s.at(o).position, c.position) << c.name;
        s.frames(5);
        EXPECT_EQ(s.at(o).actions.size(), c.kind == 4 ? 1u : 0u) << c.name;
    }
}

// With zero frames each process call reaches finish at once, so the timer uses up one of its three
// runs per frame. The first two restart it and the third erases it. The callback is logged after
// the second object's per-frame call because process collects callbacks and runs them once the
// whole list is done.
TEST(Process, TimerCallsBackOnItsLastRunAfterTheLayer) {
    Layer s;
    Action t = action(4, 0);
    t.from[0] = 3.0f;
    t.done_callback = key("done");
    const std::size_t o = s.with(t);
    s.at(o).handlers[10] = key("frame");
    const std::size_t next = s.add(Kind::Sprite);
    s.at(next).handlers[10] = key("frame");
    s.frames(2);
    // Handles start at 0x20000000 and rise by 0x40 per object index. Reading the log also empties
    // it, so each check below sees only the calls made since the previous one.
    EXPECT_EQ(s.calls(), (Lines{"frame 20000000", "frame 20000040", "frame 20000000", "frame 20000040"}));
    EXPECT_EQ(s.at(o).actions.size(), 1u);
    s.frames(1);
    EXPECT_EQ(s.calls(), (Lines{"frame 20000000", "frame 20000040", "done 20000000"}));
    EXPECT_TRUE(s.at(o).actions.empty());
    s.frames(1);
    EXPECT_EQ(s.calls(), (Lines{"frame 20000000", "frame 20000040"}));
}

// The first step makes elapsed 1, which is not below 0 frames, so the division by frames in
// advance is never reached. Both actions go in the same frame: after an erase the loop stays at
// the same index, where the second action now stands. The fourth position component ends at 0, not
// at the 4 in the target.
TEST(Process, ZeroFrameActionsEndOnTheirFirstStep) {
    Layer s;
    Action a = action(0, 0);
    a.to[0] = 0.25f;
    const std::size_t o = s.with(a);
    Action p = action(2, 0);
    p.to = {1, 2, 3, 4};
    s.at(o).actions.push_back(p);
    s.at(o).position[3] = 9;
    s.frames(1);
    EXPECT_EQ(s.at(o).colour[3], 0.25f);
    EXPECT_EQ(s.at(o).position, (std::array<float, 4>{1, 2, 3, 0}));
    EXPECT_TRUE(s.at(o).actions.empty());
}

TEST(Process, ASplineWhoseKeysDoNotReadEndsOnTheNextFrame) {
    Layer s;
    Action a = action(5, 240);
    a.options[0] = 3;           // a sprite
    a.params = {0x7F000000, 4, 0};  // four keys in no mapped memory
    a.done_callback = key("done");
    const std::size_t o = s.with(a);
    s.at(o).position = {1, 2, 3, 4};
    // The failed read sets elapsed to 240, the action's full length, but the action stays in the
    // list for this frame. The next step makes it 241, which completes the action and queues its
    // callback.
    s.frames(1);
    EXPECT_EQ(s.calls(), Lines{});
    EXPECT_EQ(s.at(o).position, (std::array<float, 4>{1, 2, 3, 4}));
    s.frames(1);
    EXPECT_EQ(s.calls(), Lines{"done 20000000"});
    EXPECT_TRUE(s.at(o).actions.empty());
}

// Slot 0xFF0C after each frame of a sprite animation on base 10.
std::vector<std::uint32_t> shown(Action a, int frames) {
    Layer s;
    // This word holds the frame last shown, and a repeat is not written again. Left at 0 it would
    // match the first frame, and the slot would not be set on that step.
    a.params[2] = static_cast<std::uint32_t>(-999);
    const std::size_t o = s.with(a);
    // The base is the binding shifted right by 23, so the filled low bits must not change the 10.
    s.at(o).set_slot(0xFF00, 10u << 23 | 0x7FFFFF);
    std::vector<std::uint32_t> out;
    for (int f = 0; f < frames; ++f) {
        EXPECT_TRUE(s.host.process(s.vm, 0));
        out.push_back(s.at(o).slot(0xFF0C));
    }
    return out;
}

TEST(Process, SpriteAnimations) {
    Action loop = action(6, 8);
    // A span of 4 over 8 frames moves half a frame per step, truncated: step 3 gives 1.5, shown as
    // 11. On the way back step 3 gives (1 - 3/8) * 4 = 2.5, shown as 12.
    loop.params = {4, 1, 0};
    loop.options[0] = 1;
    // Forward to the last frame below the span, back after the turn.
    EXPECT_EQ(shown(loop, 16),
              (std::vector<std::uint32_t>{10, 11, 11, 12, 12, 13, 13, 13, 13, 13, 12, 12, 11, 11, 10, 10}));

    // The widest span: frames 2 and 3 do not fit 32 bits and read as the
    // lowest, which is base again modulo 256; the end shows span - 1 past it.
    Action wide = action(6, 4);
    // As a float this span rounds to 2 to the 32nd, so the first quarter is frame 0x40000000. Its
    // low byte is zero, which shows the base, 10.
    wide.params = {0xFFFFFFFF, 1, 0};
    EXPECT_EQ(shown(wide, 4), (std::vector<std::uint32_t>{10, 10, 10, 9}));
    Layer s;
    wide.params[2] = static_cast<std::uint32_t>(-999);
    const std::size_t o = s.with(wide);
    s.at(o).set_slot(0xFF00, 10u << 23);
    // The slot keeps only eight bits, so the full frame number is checked in the action's own
    // word.
    s.frames(2);
    EXPECT_EQ(s.at(o).actions[0].params[2], 0x80000000u);

    // Without an image binding nothing is shown yet.
    Layer u;
    // The early return leaves options[1] at 0, so a binding set later can still supply the base.
    const std::size_t n = u.with(loop);
    u.frames(3);
    EXPECT_FALSE(u.at(n).slots.has(0xFF0C));
    EXPECT_EQ(u.at(n).actions[0].options[1], 0);
}

TEST(Process, SkippedObjectsAndErrors) {
    Layer s;
    // Either flag alone is enough to skip both the per-frame handler and the actions. Had object 0
    // been stepped, its zero-frame action would be gone after one frame.
    for (std::uint32_t flags : {0x2u, 0x8u}) {
        const std::size_t o = s.with(action(0, 0));
        s.at(o).flags = flags;
        s.at(o).handlers[10] = key("frame");
    }
    s.frames(1);
    EXPECT_EQ(s.calls(), Lines{});
    EXPECT_EQ(s.at(0).actions.size(), 1u);

    // A failing handler ends the frame: later objects wait, callbacks drop.
    Layer e;
    Action a = action(0, 0);
    a.done_callback = key("done");
    // This action completes and queues its callback before the next object's handler fails;
    // process then returns without reaching the callback loop.
    e.with(a);
    const std::size_t bad = e.add(Kind::Sprite);
    e.at(bad).handlers[10] = 0x1234;
    const std::size_t late = e.with(action(0, 0));
    auto r = e.host.process(e.vm, 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "no function with hash 0x00001234");
    EXPECT_EQ(e.calls(), Lines{});
    EXPECT_EQ(e.at(late).actions.size(), 1u);
}

TEST(LayerCalls, DispatchAndGeneral) {
    Layer s;
    const std::size_t a = s.add(Kind::Sprite);
    const std::size_t out = s.add(Kind::Sprite);
    const std::size_t b = s.add(Kind::Sprite);
    for (std::size_t o : {a, out, b}) {
        s.at(o).handlers[1] = key("built");
        s.at(o).handlers[11] = key("general");
    }
    // An object with this flag is passed over and not counted, so the calls below return 2 for
    // three objects.
    s.at(out).flags = 0x8;
    EXPECT_EQ(s.host.dispatch(s.vm, 0, 1), 2u);
    EXPECT_EQ(s.host.general(s.vm, 0, 7), 2u);
    const std::vector<std::uint32_t> words = {1, 2};
    EXPECT_EQ(s.host.general_with(s.vm, 0, words), 2u);
    EXPECT_EQ(s.calls(), (Lines{"built 20000000", "built 20000080", "general 20000000 7 0", "general 20000080 7 0",
                                "general 20000000 1 2", "general 20000080 1 2"}));
    // No object has this handler set, which is a count of zero and not an error.
    EXPECT_EQ(s.host.dispatch(s.vm, 0, 2), 0u);

    // The first object's key names no function, so the call fails before the third object's valid
    // handler is reached, and the log stays empty.
    s.at(a).handlers[7] = 0xFEEDBEEF;
    s.at(b).handlers[7] = key("built");
    auto r = s.host.dispatch(s.vm, 0, 7);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, zvk_vrell::vm::Error::Kind::NoSuchExport);
    EXPECT_EQ(r.error().value, 0xFEEDBEEFu);
    EXPECT_EQ(r.error().text(), "no function with hash 0xfeedbeef");
    EXPECT_EQ(s.calls(), Lines{});
}

TEST(LayerCalls, WipeCallbacksStopAtTheFirstFailure) {
    Layer s;
    s.host.wipe_callbacks = {{0, key("wiped"), 1}, {0, key("wiped"), 2}};
    EXPECT_TRUE(s.host.run_wipe_callbacks(s.vm));
    EXPECT_EQ(s.calls(), (Lines{"wiped 1", "wiped 2"}));
    s.host.wipe_callbacks = {{0, 0x55, 1}, {0, key("wiped"), 2}};
    EXPECT_FALSE(s.host.run_wipe_callbacks(s.vm));
    // The list is emptied before the first call, so a failure leaves nothing to retry: the second
    // entry is dropped without being run.
    EXPECT_TRUE(s.host.wipe_callbacks.empty());
    EXPECT_EQ(s.calls(), Lines{});
}

}  // namespace
