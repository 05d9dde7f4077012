// The SDL layer on SDL's virtual joysticks: no device and no display.
#include <SDL2/SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/virtual_pad.hpp"
#include "zvk_game/gamepad/gamepads.hpp"

namespace zvk_game::gamepad {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// Each test runs with SDL's game-controller subsystem up. The pads and the layer are locals of the
// test body, so they are destroyed before TearDown shuts that subsystem down.
class SdlLayer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }
};

using zvk_testing::VirtualPad;

// Takes the name from the layer's own record of the pad. An empty record throws at value(), which
// gtest reports as a failed test.
std::string name_of(Layer& layer, PadId id) { return layer.info(id).value().name; }

// Follows two pads through seating, input, unplugging and return. Connection order gives the
// gamepad number and the first press gives the player seat, so the two can differ.
TEST_F(SdlLayer, TwoPadsTakeSeatsByFirstPress) {
    VirtualPad one("Test Pad One", 0x045e, 0x028e);
    VirtualPad two("Test Pad Two", 0x054c, 0x05c4);
    auto layer = open_sdl();
    ASSERT_TRUE(layer) << layer.error();
    // Read before the layer is moved into Gamepads below, and taken from the layer because every
    // message expected later has to match its names.
    const std::string name1 = name_of(**layer, one.id), name2 = name_of(**layer, two.id);
    EXPECT_EQ((**layer).info(one.id)->vendor, 0x045e);
    EXPECT_EQ((**layer).info(two.id)->product, 0x05c4);
    CaptureStderr();
    Gamepads g = Gamepads::with_layer(std::move(layer));
    EXPECT_EQ(GetCapturedStderr(), fmt::format("gamepad 1: {}\ngamepad 2: {}\n", name1, name2));
    // A poll without a press seats nobody, so seat 0 has no state yet.
    g.poll();
    EXPECT_EQ(g.state(0), std::nullopt);

    // The second pad presses first and so becomes player 1, although it was listed as gamepad 2.
    two.button(SDL_CONTROLLER_BUTTON_A, true);
    CaptureStderr();
    g.poll();
    EXPECT_EQ(GetCapturedStderr(), fmt::format("gamepad {} is player 1\n", name2));
    one.button(SDL_CONTROLLER_BUTTON_B, true);
    CaptureStderr();
    g.poll();
    EXPECT_EQ(GetCapturedStderr(), fmt::format("gamepad {} is player 2\n", name1));
    EXPECT_EQ(g.seats(), (std::vector<PadId>{two.id, one.id}));

    // West and the right trigger from half travel share one bit; y grows up.
    two.button(SDL_CONTROLLER_BUTTON_A, false);
    (void)g.state(0);
    two.button(SDL_CONTROLLER_BUTTON_X, true);
    two.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.6f);
    // SDL's y axis grows downwards, so its lowest value is a stick pushed fully up and has to
    // arrive as exactly 1.0.
    two.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    // 16384 is half of SDL's positive range; the tolerance allows a divisor of 32767 as well as
    // 32768.
    two.axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    g.poll();
    std::optional<MatchInput> in = g.state(0);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->buttons, 0x8000u);
    EXPECT_EQ(in->axes[1], 1.0f);
    EXPECT_NEAR(in->axes[0], 0.5f, 1e-3);
    two.button(SDL_CONTROLLER_BUTTON_X, false);
    g.poll();
    EXPECT_EQ(g.state(0)->buttons, 0x8000u);  // the trigger alone
    // 0.3 is under half travel, and with West already released nothing holds the shared bit.
    two.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.3f);
    g.poll();
    EXPECT_EQ(g.state(0)->buttons, 0u);
    two.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    g.poll();
    EXPECT_TRUE(g.menu_words(0)[2]);
    EXPECT_TRUE(g.menu_words(0)[0]);  // the stick still up

    // Losing player 1 closes the gap: the other pad moves from the second seat to the first.
    two.detach();
    CaptureStderr();
    g.poll();
    EXPECT_EQ(GetCapturedStderr(), fmt::format("gamepad disconnected: {}\n", name2));
    EXPECT_EQ(g.seats(), (std::vector<PadId>{one.id}));

    // The same name and ids come back as a new pad. It takes the free number 2 on connecting but
    // gets no seat until it presses something.
    VirtualPad back("Test Pad Two", 0x054c, 0x05c4);
    CaptureStderr();
    g.poll();
    EXPECT_EQ(GetCapturedStderr(), fmt::format("gamepad 2 connected: {}\n", name2));
    EXPECT_EQ(g.seats().size(), 1u);
    back.button(SDL_CONTROLLER_BUTTON_START, true);
    CaptureStderr();
    g.poll();
    EXPECT_EQ(GetCapturedStderr(), fmt::format("gamepad {} is player 2\n", name2));
    EXPECT_EQ(g.seats(), (std::vector<PadId>{one.id, back.id}));
}

// The layer shares SDL's queue with the rest of the program, so draining it may take pad events
// only.
TEST_F(SdlLayer, LeavesOtherEventsQueued) {
    VirtualPad pad("Test Pad", 0x045e, 0x028e);
    auto layer = open_sdl();
    ASSERT_TRUE(layer) << layer.error();
    SDL_Event user;
    SDL_zero(user);
    user.type = SDL_USEREVENT;
    ASSERT_EQ(SDL_PushEvent(&user), 1);
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    std::vector<EventKind> kinds;
    while (auto e = (**layer).next_event()) kinds.push_back(e->kind);
    // Exactly one event: neither the user event nor anything else reaches the caller as a pad
    // event.
    EXPECT_EQ(kinds, (std::vector<EventKind>{EventKind::Pressed}));
    // SDL_GETEVENT removes what it finds, so a result of 1 shows that the user event was still
    // queued.
    EXPECT_EQ(SDL_PeepEvents(&user, 1, SDL_GETEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);
}

TEST_F(SdlLayer, PadsToolListsTheVirtualPad) {
    VirtualPad pad("Test Pad", 0x045e, 0x028e);
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 9000);   // below half travel: not printed
    // 30000 of 32767 is about 0.92, printed as -0.92 because the sign of y is flipped.
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, 30000);  // printed, y up
    CaptureStdout();
    diagnose(0.2);
    const std::string out = GetCapturedStdout();
    // Opened only after diagnose() has returned, to learn the name, layout and mapping that its
    // output should contain.
    auto layer = open_sdl();
    ASSERT_TRUE(layer);
    const PadInfo info = (**layer).info(pad.id).value();
    EXPECT_EQ(out, fmt::format("1 pad(s) at start\n"
                               "  {}: {} (os name \"Test Pad\", vendor Some(045e), product Some(028e), layout {}, "
                               "mapped {})\n"
                               "press buttons and move the sticks for 0.2 s:\n"
                               "  {}: axis RightY -0.92\n",
                               pad.id, info.name, info.layout,
                               info.mapping ? fmt::format("Some(\"{}\")", *info.mapping) : "None", pad.id));
}

}  // namespace
}  // namespace zvk_game::gamepad
