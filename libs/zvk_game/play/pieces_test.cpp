// The play command's pure pieces: the clock, the fades, the input
// formula and the surface's configuration.

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "zvk_game/play/clock.hpp"
#include "zvk_game/play/fade.hpp"
#include "zvk_game/play/input.hpp"
#include "zvk_game/play/surface.hpp"

namespace zvk_game::play {
namespace {

using namespace std::chrono_literals;
using zvk_sim::world::Event;
using zvk_sim::world::EventKind;

// ---- The clock ----

TEST(TickClock, ALateFrameRunsThreeTicksAndDropsTheRest) {
    // Times are offsets from the clock's epoch, so the test never depends on the real time.
    const Clock::time_point t0{};
    TickClock c;
    c.reset(t0);
    c.update(t0 + 1s, false);
    // One second holds about 24 ticks, yet only three are handed out and the accumulator is
    // emptied.
    EXPECT_EQ(c.take(), 3u);
    EXPECT_EQ(c.accumulator, Clock::duration::zero());
    // The next frame starts below one tick: nothing is caught up.
    c.update(t0 + 1s + 20ms, false);
    // 20 ms is under the 41.67 ms of a tick, so it waits in the accumulator instead of being
    // dropped.
    EXPECT_EQ(c.take(), 0u);
    EXPECT_EQ(c.accumulator, 20ms);

    // Two and a bit ticks are spent as two; the bit stays.
    c.reset(t0);
    c.update(t0 + 90ms, false);
    EXPECT_EQ(c.take(), 2u);
    EXPECT_EQ(c.accumulator, 90ms - 2 * tick_length);
    // 90 ms less two ticks leaves about 6.67 ms, which is 0.16 of a tick.
    EXPECT_NEAR(c.alpha(), (90e-3 - 2 * 41.666666e-3) / 0.041666666, 1e-4);
    // Exactly three ticks leave nothing to drop.
    c.reset(t0);
    c.update(t0 + 3 * tick_length + 1ns, false);
    // The remainder after three ticks is below one tick, so it is kept, unlike the long remainder
    // of the one-second frame.
    EXPECT_EQ(c.take(), 3u);
    EXPECT_EQ(c.accumulator, 1ns);
}

TEST(TickClock, TenPausedSecondsRunNoCatchUpTick) {
    const Clock::time_point t0{};
    TickClock c;
    c.reset(t0);
    c.update(t0 + 10ms, false);
    // The paused update moves the clock's reference time on but adds nothing, so the 10 ms from
    // before stay. The 40 ms that follow make 50 ms, enough for one tick.
    c.update(t0 + 10s, true);
    EXPECT_EQ(c.take(), 0u);
    EXPECT_EQ(c.accumulator, 10ms);
    c.update(t0 + 10s + 40ms, false);
    EXPECT_EQ(c.take(), 1u);
}

TEST(QuitDeadline, NoneForNoTimeAndForTimesTheClockCannotHold) {
    const Clock::time_point now = Clock::now();
    EXPECT_EQ(quit_deadline(now, 3.0), now + 3s);
    EXPECT_EQ(quit_deadline(now, 0.5), now + 500ms);
    // 1e12 seconds is finite, but as 1e21 nanoseconds it is beyond a 64-bit count, so it has to be
    // refused like infinity.
    for (double none : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e300, 1e12})
        EXPECT_EQ(quit_deadline(now, none), std::nullopt) << none;
}

TEST(HeadlessTicks, TimeTimes24SaturatedElse240) {
    EXPECT_EQ(headless_ticks(0), 240u);
    EXPECT_EQ(headless_ticks(-3), 240u);
    EXPECT_EQ(headless_ticks(std::nan("")), 240u);
    EXPECT_EQ(headless_ticks(2.5), 60u);
    // 0.01 times 24 is 0.24, cut down to 0 ticks; a small positive time does not fall back to 240.
    EXPECT_EQ(headless_ticks(0.01), 0u);
    // Infinity saturates to the largest 32-bit count, while NaN above takes the fallback.
    EXPECT_EQ(headless_ticks(std::numeric_limits<double>::infinity()), 4294967295u);
    EXPECT_EQ(headless_ticks(1e300), 4294967295u);
}

// ---- Fades ----

Event event(EventKind kind, std::uint32_t tick) {
    // Sets just the two fields that the fade scan reads; the rest keep their defaults.
    Event e;
    e.kind = kind;
    e.tick = tick;
    return e;
}

TEST(Fade, APlainGoalFadesOutOver18Ticks) {
    Fade f;
    std::vector<Event> events{event(EventKind::Shoot, 4), event(EventKind::Goal, 5)};
    f.scan(events);
    EXPECT_EQ(f.word, Fade::FadingOut);
    EXPECT_EQ(f.index, 2u);
    // The goal leaves the counter at 0, so the loop makes 17 calls, each still fading out, and the
    // 18th call after it reaches dark.
    for (std::uint32_t i = 1; i < fade_out_ticks; ++i) {
        EXPECT_FALSE(f.advance());
        EXPECT_EQ(f.word, Fade::FadingOut) << i;
        EXPECT_FLOAT_EQ(f.amount(), i / 18.0f);
    }
    f.advance();
    EXPECT_EQ(f.word, Fade::Dark);
    EXPECT_FLOAT_EQ(f.amount(), 1.0f);
    // No kick-off has been scanned yet, and dark alone does not freeze the match.
    EXPECT_FALSE(f.frozen()) << "the match plays on while dark";
}

TEST(Fade, AGoalWithAMoveInItsTickGoesDarkAtOnce) {
    struct Case {
        std::vector<Event> events;
        std::uint8_t word;
    };
    // The first two cases put the move before and after the goal, as order in the batch must not
    // matter. The last two miss on one condition each: a move one tick too early, and an event
    // kind that is neither of the two that count.
    const std::vector<Case> cases = {
        {{event(EventKind::SpecialMove, 7), event(EventKind::Goal, 7)}, Fade::Dark},
        {{event(EventKind::Goal, 7), event(EventKind::UberMove, 7)}, Fade::Dark},
        {{event(EventKind::SpecialMove, 6), event(EventKind::Goal, 7)}, Fade::FadingOut},
        {{event(EventKind::SpecialTackle, 7), event(EventKind::Goal, 7)}, Fade::FadingOut},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        Fade f;
        f.scan(cases[k].events);
        EXPECT_EQ(f.word, cases[k].word) << k;
    }
    // Only the events of this scan count: a move read earlier does not.
    Fade f;
    // After the first scan `index` is 1, so the second scan gets the goal alone even though the
    // move has the same tick.
    std::vector<Event> events{event(EventKind::SpecialMove, 7)};
    f.scan(events);
    events.push_back(event(EventKind::Goal, 7));
    f.scan(events);
    EXPECT_EQ(f.word, Fade::FadingOut);
}

TEST(Fade, AKickOffWithNoFadeChangesNothing) {
    Fade f;
    std::vector<Event> events{event(EventKind::Restart, 3)};
    f.scan(events);
    EXPECT_EQ(f.word, Fade::None);
    // A kick-off is marked only while a fade is under way, so the word and the mark both stay at
    // their start values.
    EXPECT_FALSE(f.kick_off_seen);
    EXPECT_FALSE(f.advance());
    EXPECT_FLOAT_EQ(f.amount(), 0.0f);
}

TEST(FadedQuads, TheBlackQuadCoversTheSpanAndTheHudFadesWithIt) {
    // The HUD quad has values unlike those of the black quad, so the two can be told apart in the
    // result.
    zvk_render::overlay::OverlayQuad hud;
    for (auto& c : hud.corners) c.colour = {0.5f, 0.5f, 0.5f, 0.8f};
    hud.texture = 7;
    hud.key = 3;
    const std::array<float, 4> span{10, 20, 110, 70};

    // An amount of 0 adds no black quad and leaves the HUD's alpha unmultiplied, which is why an
    // exact compare works.
    const auto none = faded_quads(0, span, {hud});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].corners[2].colour[3], 0.8f);

    const auto quarter = faded_quads(0.25f, span, {hud});
    ASSERT_EQ(quarter.size(), 2u);
    const auto& black = quarter[0];
    EXPECT_EQ(black.texture, 0u);
    EXPECT_EQ(black.key, 0u);
    EXPECT_EQ(black.blend, 2);
    EXPECT_EQ(black.corners[0].pos, (std::array<float, 2>{10, 20}));
    // Corner 3 pairs the span's second x with its second y.
    EXPECT_EQ(black.corners[3].pos, (std::array<float, 2>{110, 70}));
    for (const auto& c : black.corners) EXPECT_EQ(c.colour, (std::array<float, 4>{0, 0, 0, 0.25f}));
    for (const auto& c : quarter[1].corners) {
        // 0.8 times 0.75 is 0.6; only alpha is scaled, so the colour stays 0.5.
        EXPECT_FLOAT_EQ(c.colour[3], 0.8f * 0.75f);
        EXPECT_EQ(c.colour[0], 0.5f);
    }
    const auto dark = faded_quads(1, span, {hud});
    // At full dark the HUD quad is still in the list, with alpha 0.
    EXPECT_EQ(dark[1].corners[0].colour[3], 0.0f);
}

// ---- Input ----

zvk_sim::human::Pad stick(double v, double h, double u = 0, double w = 0) {
    // The axes are in pad order: vertical and horizontal of the first stick, then of the second.
    zvk_sim::human::Pad pad;
    pad.axes = {v, h, u, w};
    return pad;
}

TEST(TeamInput, TheSticksTurnWithTheCameraForward) {
    struct Case {
        Forward f;
        double v, h;
        zvk_sim::Vec3 move;
    };
    // (f2·h − f1·v, 0, −(f1·h + f2·v))
    const std::vector<Case> cases = {
        {{-1, 0}, -1, 0, {-1, 0, 0}},  // team 0's camera: up runs along -x
        {{1, 0}, -1, 0, {1, 0, 0}},
        {{-1, 0}, 0, 1, {0, 0, 1}},
        {{0, 1}, -1, 0, {0, 0, 1}},
        {{0, 1}, 0, 1, {1, 0, 0}},
        {{0.6, 0.8}, 0.5, -0.25, {0.8 * -0.25 - 0.6 * 0.5, 0, -(0.6 * -0.25 + 0.8 * 0.5)}},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        // Both sticks get the same values, so one expected vector checks both.
        const auto in = team_input(stick(c.v, c.h, c.v, c.h), c.f, false);
        for (std::size_t a = 0; a < 3; ++a) {
            EXPECT_DOUBLE_EQ(in.stick[a], c.move[a]) << k << " axis " << a;
            EXPECT_DOUBLE_EQ(in.stick2[a], c.move[a]) << k << " axis " << a;
        }
        // The raw stick ignores the camera, so it is the same for any forward.
        EXPECT_EQ(in.raw, (zvk_sim::Vec3{c.h, 0, -c.v})) << k;
    }
    // The second stick has its own values.
    const auto in = team_input(stick(0, 0, -1, 0), {-1, 0}, false);
    // The z here comes out as negative zero, which compares equal to 0.
    EXPECT_EQ(in.stick, (zvk_sim::Vec3{0, 0, 0}));
    EXPECT_EQ(in.stick2, (zvk_sim::Vec3{-1, 0, 0}));
}

TEST(TeamInput, ButtonSlotsAndTheExtendedSwitch) {
    zvk_sim::human::Pad pad;
    // Takes real slot numbers and subtracts 12 itself, as held() and pressed() do.
    const auto set = [&](std::size_t slot, bool h, bool p) {
        pad.held[slot - 12] = h;
        pad.pressed[slot - 12] = p;
    };
    set(12, true, true);
    set(15, true, false);
    set(16, true, true);
    set(14, true, true);
    set(17, false, true);
    set(22, true, true);
    set(18, true, true);
    set(19, true, false);
    const auto in = team_input(pad, {-1, 0}, false);
    EXPECT_TRUE(in.action_pressed && in.action_held);
    EXPECT_TRUE(in.shoot_pressed && in.shoot_held);
    // Slot 15 is held without a new press, which is enough together with the new press of slot 16.
    EXPECT_TRUE(in.special) << "boost held with shoot pressed";
    EXPECT_FALSE(in.boost_pressed);
    EXPECT_TRUE(in.boost_held);
    EXPECT_TRUE(in.dodge_pressed);
    EXPECT_TRUE(in.special_pressed);
    EXPECT_FALSE(in.special_held);
    EXPECT_TRUE(in.uber_pressed);
    // Slots 18 and 19 are set on the pad, so it is the switch that keeps these flags false.
    EXPECT_FALSE(in.combo_left_pressed || in.combo_left_held || in.combo_right_pressed || in.combo_right_held);

    const auto extended = team_input(pad, {-1, 0}, true);
    EXPECT_TRUE(extended.combo_left_pressed && extended.combo_left_held);
    EXPECT_FALSE(extended.combo_right_pressed);
    EXPECT_TRUE(extended.combo_right_held);

    set(16, true, false);
    EXPECT_FALSE(team_input(pad, {-1, 0}, false).special) << "shoot held, not newly pressed";
}

TEST(BoostHold, CountsHeldTicksThenMinusTheCountThenZero) {
    std::int32_t count = 0;
    std::vector<std::int32_t> seen;
    // The pattern has a long hold, a release of two ticks, then a release of one tick. The press
    // after that short release starts from -1 and must give 1, not 0.
    for (bool held : {true, true, true, false, false, true, false, true, true}) {
        count = boost_hold(count, held);
        seen.push_back(count);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3, -3, 0, 1, -1, 1, 2}));
    // The count stays at its maximum, since one more would overflow a signed integer.
    EXPECT_EQ(boost_hold(std::numeric_limits<std::int32_t>::max(), true), std::numeric_limits<std::int32_t>::max());
}

TEST(SeekerPad, StickBoostAndGrab) {
    auto pad = stick(-0.5, 0.25);
    pad.held[15 - 12] = true;
    pad.pressed[15 - 12] = true;
    auto seeker = seeker_pad(pad);
    EXPECT_EQ(seeker.stick, (std::array<double, 2>{-0.5, 0.25}));
    EXPECT_TRUE(seeker.boost_held && seeker.boost_pressed);
    EXPECT_FALSE(seeker.grab_held);
    // Grab is tried with slot 14 alone and then slot 12 alone, so neither can hide a fault in the
    // other.
    pad.held[14 - 12] = true;
    EXPECT_TRUE(seeker_pad(pad).grab_held);
    pad.held[14 - 12] = false;
    pad.held[12 - 12] = true;
    EXPECT_TRUE(seeker_pad(pad).grab_held);
}

// ---- The surface ----

TEST(SurfaceConfiguration, FormatAlphaUseAndPresentMode) {
    using F = gpu::TextureFormat;
    using P = gpu::PresentMode;
    struct Case {
        std::vector<F> formats;
        F format;
    };
    // An 8-bit format that is not sRGB wins wherever it stands in the list; failing that, another
    // format that is not sRGB; an sRGB format is taken when nothing else is offered.
    const std::vector<Case> cases = {
        {{F::Bgra8UnormSrgb, F::Bgra8Unorm}, F::Bgra8Unorm},
        {{F::Rgba16Float, F::Bgra8UnormSrgb, F::Rgba8Unorm}, F::Rgba8Unorm},
        {{F::Bgra8UnormSrgb, F::Rgba16Float}, F::Rgba16Float},
        {{F::Bgra8UnormSrgb}, F::Bgra8UnormSrgb},
    };
    for (const Case& c : cases) {
        gpu::SurfaceCapabilities caps;
        caps.formats = c.formats;
        const auto config = surface_configuration(caps, 640, 480, true);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->format, c.format) << gpu::format_name(c.formats.front());
        EXPECT_EQ(config->alpha_mode, gpu::CompositeAlphaMode::Auto);
        EXPECT_EQ(config->usage, gpu::TextureUsage::RenderAttachment);
    }
    // With no format offered there is nothing to configure, so the result is empty.
    EXPECT_EQ(surface_configuration({}, 640, 480, true), std::nullopt);

    gpu::SurfaceCapabilities caps;
    caps.formats = {F::Bgra8Unorm};
    caps.alpha_modes = {gpu::CompositeAlphaMode::PreMultiplied, gpu::CompositeAlphaMode::Opaque};
    caps.usages = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    const auto config = surface_configuration(caps, 0, 0, true);
    // A width or height of 0 is raised to 1.
    EXPECT_EQ(config->width, 1u);
    EXPECT_EQ(config->height, 1u);
    // Opaque is chosen although it is listed second.
    EXPECT_EQ(config->alpha_mode, gpu::CompositeAlphaMode::Opaque);
    // CopySrc joins the usage when the surface offers it.
    EXPECT_EQ(config->usage, gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc);

    struct Mode {
        std::vector<P> offered;
        bool vsync;
        P chosen;
    };
    // Without vsync Mailbox beats Immediate even when listed after it. When neither is offered the
    // answer is Fifo, also for an empty list or one that lacks Fifo.
    for (const Mode& m : std::vector<Mode>{{{P::Fifo, P::Mailbox, P::Immediate}, true, P::Fifo},
                                           {{P::Fifo, P::Immediate, P::Mailbox}, false, P::Mailbox},
                                           {{P::Fifo, P::Immediate}, false, P::Immediate},
                                           {{P::FifoRelaxed}, false, P::Fifo},
                                           {{}, false, P::Fifo}}) {
        caps.present_modes = m.offered;
        EXPECT_EQ(surface_configuration(caps, 8, 8, m.vsync)->present_mode, m.chosen);
    }
}

}  // namespace
}  // namespace zvk_game::play
