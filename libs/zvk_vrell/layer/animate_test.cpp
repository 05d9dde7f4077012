#include <bit>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "zvk_vrell/layer/layer.hpp"

namespace {

using zvk_vrell::layer::animate;
using zvk_vrell::layer::Kind;
using zvk_vrell::layer::Object;

// An instruction word: opcode, operand byte b, high byte of the 16-bit
// operand.
std::uint32_t ins(std::uint32_t op, std::uint32_t b = 0, std::uint32_t high = 0) {
    return op << 24 | (b & 0xFF) << 16 | (high & 0xFF) << 8;
}
std::uint32_t sb(int v) { return static_cast<std::uint32_t>(v) & 0xFF; }

Object sprite(std::vector<std::uint32_t> program) {
    Object o;
    o.kind = Kind::AnimatedSprite;
    o.program = std::move(program);
    return o;
}

TEST(Animate, DelayResumesInTheThirdCall) {
    Object o = sprite({ins(2, 100), ins(1, 5), ins(0)});
    animate(o);
    EXPECT_EQ(o.slot(0xD4), 100u);
    const std::uint32_t delays[] = {59, 18};
    for (std::uint32_t d : delays) {
        animate(o);
        EXPECT_EQ(o.slot(0xD4), d);
        EXPECT_EQ(o.slot(0xC8), 0u);
    }
    animate(o);
    EXPECT_EQ(o.slot(0xD4), 0u);
    EXPECT_EQ(o.slot(0xC8), 5u);
    EXPECT_EQ(o.slot(0xD0), 2u);  // stopped on its stop word
    animate(o);
    EXPECT_EQ(o.slot(0xD0), 2u);
}

// A program that never waits runs its cap per call and returns.
TEST(Animate, EndlessProgramStopsAtTheCap) {
    Object o = sprite({ins(3, 0), ins(7, 1), ins(4, 0)});
    animate(o);
    EXPECT_EQ(o.slot(0x100), 32768u);  // every other of 65,535 after the label
    EXPECT_EQ(o.slot(0xD0), 2u);
    animate(o);
    EXPECT_EQ(o.slot(0x100), 65536u);
}

TEST(Animate, FrameStep) {
    struct Case {
        std::uint32_t frame;
        int step;
        std::optional<std::uint32_t> frames;
        std::uint32_t expect;
    };
    const Case cases[] = {
        {3, -5, 10, 0}, {3, 20, 10, 9}, {3, 4, 10, 7}, {3, 1, std::nullopt, 255}, {100, 30, 200, 0},
    };
    for (const Case& c : cases) {
        Object o = sprite({ins(9, sb(c.step)), ins(0)});
        o.set_slot(0xC8, c.frame);
        if (c.frames) o.set_slot(0xC4, *c.frames);
        animate(o);
        EXPECT_EQ(o.slot(0xC8), c.expect) << c.frame << " " << c.step;
    }
}

TEST(Animate, AngleWrapsOnceAroundTheCircle) {
    Object o = sprite({ins(21, 10), ins(0)});
    o.set_slot_f32(0x110, 6.2f);
    animate(o);
    EXPECT_NEAR(o.slot_f32(0x110), 0.0913f, 1e-4f);

    Object set = sprite({ins(20, sb(-90), 0xFF), ins(21, sb(-90), 0xFF), ins(0)});
    animate(set);
    EXPECT_NEAR(set.slot_f32(0x110), 3.1415927f, 1e-5f);  // -90 - 90 degrees, lifted by a turn
}

TEST(Animate, LoopsLabelsAndCounters) {
    // Loop start with b = 255 counts the frames left: 8 - 3 = 5, so its
    // body runs six times.
    Object start = sprite({ins(5, 255), ins(0)});
    start.set_slot(0xC4, 8);
    start.set_slot(0xC8, 3);
    animate(start);
    EXPECT_EQ(start.slot(0xEC), 5u);
    EXPECT_EQ(start.slot(0xE8), 1u);
    Object o = sprite({ins(5, 255), ins(7, 1), ins(6), ins(0)});
    o.set_slot(0xC4, 8);
    o.set_slot(0xC8, 3);
    animate(o);
    EXPECT_EQ(o.slot(0x100), 6u);
    EXPECT_EQ(o.slot(0xEC), 0u);
    EXPECT_EQ(o.slot(0xD0), 3u);

    // A jump to a label never set goes to 0.
    Object j = sprite({ins(8, 1), ins(4, 7)});
    j.set_slot(0xD0, 1);
    animate(j);
    EXPECT_EQ(j.slot(0x104), 65536u / 2);

    // 32-bit offsets and 16-bit counters wrap.
    Object w = sprite({ins(7, 1), ins(8, sb(-1)), ins(10, 0x02, 0xFF), ins(16, sb(-50)), ins(19, 25), ins(0)});
    w.set_slot(0x100, 0x7FFFFFFF);
    w.set_slot(0xF2, 0x0100);
    w.set_slot_f32(0x10C, 1.0f);
    animate(w);
    EXPECT_EQ(w.slot(0x100), 0x80000000u);
    EXPECT_EQ(w.slot(0x104), 0xFFFFFFFFu);
    EXPECT_EQ(w.slot(0xF2), 0x0002u);
    EXPECT_FLOAT_EQ(w.slot_f32(0x108), -0.5f);
    EXPECT_FLOAT_EQ(w.slot_f32(0x10C), 1.25f);
}

}  // namespace
