/*
 * Checks the spline paths by mapping small key tables into a Memory, stepping objects along them
 * and comparing position, rotation and slots with values worked out by hand. Most tests build a
 * table, optionally call begin, then take one step through run; those that watch the elapsed
 * counter call update directly. The key reader, slerp and the matrix conversion are also tested on
 * their own. Tests share no state, as each builds its own memory and objects.
 */
#include "zvk_vrell/spline.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zvk_vrell::layer::Object;
using zvk_vrell::memory::Fault;
using zvk_vrell::memory::Memory;
using zvk_vrell::spline::Error;
using zvk_vrell::spline::Quaternion;
namespace spline = zvk_vrell::spline;

constexpr std::uint32_t kTable = 0x09100000;

// A key table mapped on its own, so that a read past its last key faults.
Memory table(const std::vector<std::vector<float>>& keys) {
    std::vector<std::uint8_t> bytes;
    for (const auto& k : keys) {
        for (float f : k) {
            const auto b = std::bit_cast<std::array<std::uint8_t, 4>>(f);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
    }
    Memory m;
    m.map(kTable, std::move(bytes));
    return m;
}

// The counter is local and starts at 0 of 10 frames, so a looping step through here never reaches
// the reset.
spline::Result<void> run(Object& o, std::uint8_t kind, const Memory& m, std::uint32_t count, float t,
                         bool looping = false) {
    std::uint32_t elapsed = 0;
    return spline::update(o, kind, m, kTable, count, t, looping, elapsed, 10);
}

float f32(const Object& o, std::uint16_t slot) { return o.slot_f32(slot); }

// Slots that hold integers are also viewed as floats. Small marks such as 1 read as tiny numbers,
// not NaN, so they cause no false alarm.
bool has_nan(const Object& o) {
    for (float v : o.position) {
        if (std::isnan(v)) return true;
    }
    for (float v : o.rotation) {
        if (std::isnan(v)) return true;
    }
    for (const auto& [slot, v] : o.slots.items()) {
        if (std::isnan(std::bit_cast<float>(v))) return true;
    }
    return false;
}

TEST(Spline, ModelPathThroughItsKeys) {
    // Evenly spaced keys, so the curve between them is a straight line.
    const Memory m = table({{0, 0, 0, 0, 0, 0, 1}, {10, 1, -1, 0, 0, 0, 1}, {20, 2, -2, 0, 0, 0, 1}, {30, 3, -3, 0, 0, 0, 1}});
    // The path starts at key 1, so t = 0 gives 10 and not 0. With two segments, t = 0.25 falls
    // halfway between 10 and 20. The last two cases lie outside 0..1 and are clamped to the ends.
    const std::pair<float, float> cases[] = {{0.0f, 10.0f}, {0.25f, 15.0f}, {0.5f, 20.0f}, {1.0f, 30.0f}, {-3.0f, 10.0f}, {7.0f, 30.0f}};
    for (const auto& [t, x] : cases) {
        Object o;
        spline::begin(o, spline::kModel);
        auto r = run(o, spline::kModel, m, 4, t);
        ASSERT_TRUE(r) << t << ": " << r.error().text();  // at t = 1 it reads keys 2, 3, 3, 3 only
        EXPECT_FLOAT_EQ(o.position[0], x) << t;
        EXPECT_FLOAT_EQ(o.position[1], x / 10) << t;
        EXPECT_EQ(o.position[3], 0.0f);
        // The mark set by begin must survive the step, which writes its quaternion just below it,
        // in 0xC4 to 0xD0.
        EXPECT_EQ(o.slot(0xD4), 1u);
        EXPECT_FLOAT_EQ(f32(o, 0xD0), 1.0f);
    }
}

TEST(Spline, CameraLoopsBackToItsFirstKey) {
    constexpr int n = 5;
    std::vector<std::vector<float>> keys;
    // Key 3 turns by -1: the same rotation as the others, told apart by its
    // word 6.
    for (int k = 0; k < n; ++k) keys.push_back({100.0f * k, 0, 0, 0, 0, 0, k == 3 ? -1.0f : 1.0f, 9, 9});
    const Memory m = table(keys);
    // At 0.8 the camera stands on key 4. At 0.9 it is halfway along the closing segment from x = 4
    // back to x = 0, which gives 2.
    const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {(n - 1.0f) / n, n - 1.0f}, {0.9f, (n - 1) / 2.0f}, {1.0f, 0.0f}};
    for (const auto& [t, x] : cases) {
        Object o;
        ASSERT_TRUE(run(o, spline::kCamera, m, n, t)) << t;
        EXPECT_NEAR(o.position[0], x, 1e-4f) << t;
    }
    Object o;
    // 0.45 of 5 segments is 2.25, so key 2 is the earlier key; 0.65 below gives 3.25 and picks key
    // 3.
    ASSERT_TRUE(run(o, spline::kCamera, m, n, 0.45f));
    EXPECT_EQ(o.position[3], 1.0f);  // word 6 of key 2
    EXPECT_FLOAT_EQ(f32(o, 0xCC), 1.0f);  // forward along z
    EXPECT_FLOAT_EQ(f32(o, 0xD8), 1.0f);  // up along y
    EXPECT_EQ(o.slot(0xBC), 0u);
    ASSERT_TRUE(run(o, spline::kCamera, m, n, 0.65f));
    EXPECT_EQ(o.position[3], -1.0f);
}

TEST(Spline, Slerp) {
    const Quaternion q = {0.0f, 0.6f, 0.0f, 0.8f};
    EXPECT_EQ(spline::slerp(q, q, 0.3f), q);
    // The exact negative is the same rotation, so both ends of the blend must return q itself and
    // not its negative.
    const Quaternion minus = {-0.0f, -0.6f, -0.0f, -0.8f};
    EXPECT_EQ(spline::slerp(q, minus, 0.0f), q);
    EXPECT_EQ(spline::slerp(q, minus, 1.0f), q);
    // Perpendicular inputs have a dot product of 0, the case where the tangent inside slerp is
    // infinite.
    const Quaternion half = spline::slerp({1, 0, 0, 0}, {0, 1, 0, 0}, 0.5f);
    EXPECT_EQ(half[0], half[1]);
    EXPECT_NEAR(half[0], std::sqrt(0.5f), 2e-3f);
}

TEST(Spline, QuaternionOfAMatrix) {
    std::array<float, 16> identity{};
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    // The trace is 3, which takes the first branch of the conversion.
    EXPECT_EQ(spline::quaternion(identity), (Quaternion{0, 0, 0, 1}));
    std::array<float, 16> half_turn_x = identity;  // 180 degrees about x
    // The trace drops to -1 and element 0 is the largest, so x is solved first: s = 4 and x = 1.
    half_turn_x[5] = half_turn_x[10] = -1.0f;
    EXPECT_EQ(spline::quaternion(half_turn_x), (Quaternion{1, 0, 0, 0}));
}

// A failed step writes nothing: keys outside memory, keys past the end of
// the address space, or fewer keys than the path needs. The first step
// (t = 0) reads the table's first key first.
TEST(Spline, FailedStepsLeaveTheObjectAlone) {
    const Memory m = table({{1, 2}, {3, 4}});
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint32_t base;
        std::uint32_t count;
        Error error;
    };
    const Case cases[] = {
        {"table outside memory", spline::kModel, 0x0A000000, 4, {Error::Kind::Fault, {0x0A000000, 4}, 0}},
        {"camera of no keys", spline::kCamera, kTable, 0, {Error::Kind::TooFewKeys, {}, 0}},
        {"sprite of two keys", spline::kSprite, kTable, 2, {Error::Kind::TooFewKeys, {}, 2}},
        {"model of one key", spline::kModel, kTable, 1, {Error::Kind::TooFewKeys, {}, 1}},
        {"puppet of two keys", spline::kPuppet, kTable, 2, {Error::Kind::TooFewKeys, {}, 2}},
        {"relative of no keys", spline::kRelativePuppet, kTable, 0, {Error::Kind::TooFewKeys, {}, 0}},
    };
    for (const Case& c : cases) {
        Object o;
        // One slot set beforehand shows that a failed step neither adds slots nor clears the
        // existing one.
        o.set_slot(0x10, 5);
        // With looping on and 9 of 10 frames elapsed, a sprite step that succeeded would reset
        // this to 0, so a 9 afterwards proves the early return.
        std::uint32_t elapsed = 9;
        auto r = spline::update(o, c.kind, m, c.base, c.count, 0.0f, true, elapsed, 10);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
        EXPECT_EQ(o.slots.items().size(), 1u) << c.what;
        EXPECT_EQ(o.position, (std::array<float, 4>{})) << c.what;
        EXPECT_EQ(elapsed, 9u) << c.what;
    }
    // The first word has a valid 32-bit address but is not mapped, so the fault names that
    // address.
    EXPECT_EQ(spline::key<7>(m, 0xFFFFFFF0, 0).error(), (Fault{0xFFFFFFF0, 4}));
    // Key 1 starts 28 bytes further on, at 0x10000000C, beyond the 32-bit space.
    EXPECT_EQ(spline::key<7>(m, 0xFFFFFFF0, 1).error(), (Fault{0xFFFFFFFF, 4}));
    // The byte offset is 0x100000000 + kTable. In 32-bit arithmetic it would wrap onto the real
    // table and succeed.
    EXPECT_EQ(spline::key<2>(m, 0, 0x20000000 + kTable / 8).error(), (Fault{0xFFFFFFFF, 4}));
    EXPECT_EQ(*spline::key<2>(m, kTable, 1), (std::array<float, 2>{3, 4}));
}

// Keys without a direction or a rotation leave the object's own values.
TEST(Spline, DegenerateKeysGiveNoNaN) {
    const Memory same = table({{5, 5}, {5, 5}, {5, 5}, {5, 5}});
    Object sprite;
    // Values no step would compute here, so finding them afterwards shows that rotation was not
    // written.
    sprite.rotation = {0.25f, 0.5f, 0.0f};
    ASSERT_TRUE(run(sprite, spline::kSprite, same, 4, 0.5f));
    EXPECT_EQ(sprite.rotation, (std::array<float, 3>{0.25f, 0.5f, 0.0f}));
    EXPECT_FALSE(has_nan(sprite));

    // All-zero rotations stay zero through slerp, so the card's length is 0 and the division must
    // be skipped.
    const Memory zeros = table({std::vector<float>(7, 0.0f), std::vector<float>(7, 0.0f)});
    Object card;
    spline::begin(card, spline::kCard);
    ASSERT_TRUE(run(card, spline::kCard, zeros, 2, 0.5f));
    EXPECT_FALSE(has_nan(card));
    EXPECT_EQ(f32(card, 0xD4), 0.0f);
}

TEST(Spline, CardTurnsLessThanItsKeys) {
    // A quaternion holds the sine and cosine of half the angle, hence 0.5 for one radian.
    const float s = std::sin(0.5f), c = std::cos(0.5f);  // one radian about z
    const Memory m = table({{0, 0, 0, 0, 0, s, c}, {0, 0, 0, 0, 0, s, c}});
    Object card;
    ASSERT_TRUE(run(card, spline::kCard, m, 2, 0.0f));
    // Only the sine part is scaled by 0.6, so 0.36 appears under the root. The card ends up turned
    // by about 0.63 radians.
    const float len = std::sqrt(0.36f * s * s + c * c);
    EXPECT_FLOAT_EQ(f32(card, 0xD0), 0.6f * s / len);
    EXPECT_FLOAT_EQ(f32(card, 0xD4), c / len);
}

TEST(Spline, SpritesFaceAlongTheirPathAndLoop) {
    // Five keys leave two segments, so t = 0.25 is halfway from key 1 to key 2, at x = 15.
    const Memory m = table({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
    Object once;
    ASSERT_TRUE(run(once, spline::kSprite, m, 5, 0.25f));
    Object looped;
    looped.position[2] = 7.0f;
    std::uint32_t elapsed = 9;
    // 2.25 loops to 0.25 and must match the sprite that ran once. Counter 9 of 10 is the frame on
    // which the reset happens.
    ASSERT_TRUE(spline::update(looped, spline::kSprite, m, kTable, 5, 2.25f, true, elapsed, 10));
    EXPECT_EQ(looped.position[0], once.position[0]);
    EXPECT_FLOAT_EQ(once.position[0], 15.0f);
    // Sprites move in x and y only, so the third coordinate set above stays.
    EXPECT_EQ(looped.position[2], 7.0f);
    EXPECT_EQ(once.rotation[0], 1.0f);
    EXPECT_EQ(once.rotation[1], 0.0f);
    EXPECT_EQ(elapsed, 0u);  // the path starts again instead of completing
}

TEST(Spline, PuppetsAbsoluteAndRelative) {
    const Memory m = table({{1, 2, 3, 0, 0, 0, 1, 0, 0}, {3, 4, 3, 0, 0, 0, 1, 0, 0}, {5, 6, 3, 0, 0, 0, 1, 0, 0}});
    Object rel;
    spline::begin(rel, spline::kRelativePuppet);
    // 0.25 of two segments is halfway from key 0 to key 1, so x is 2 and y is 3 before the 0.2
    // scale.
    ASSERT_TRUE(run(rel, spline::kRelativePuppet, m, 3, 0.25f));
    EXPECT_EQ(rel.slot(0x130), 1u);
    EXPECT_EQ(rel.slot(0x131), 1u);
    EXPECT_FLOAT_EQ(f32(rel, 0xDC), 0.2f * 2.0f);
    EXPECT_FLOAT_EQ(f32(rel, 0xE0), 0.2f * 3.0f);
    // The keys hold 3 as their third word, the value that maps to zero.
    EXPECT_EQ(f32(rel, 0xE4), 0.0f);
    EXPECT_EQ(f32(rel, 0xE8), 1.0f);  // word 6 of the later key

    // Read as 7-word keys the same table has 27 / 7 = 3 whole keys.
    Object pup;
    // Three keys are the fewest a puppet accepts and leave no segments, so it stays on key 1 at
    // any t.
    ASSERT_TRUE(run(pup, spline::kPuppet, m, 3, 0.0f));
    // An absolute puppet is placed through its slots, so position stays at zero and 0xDC must
    // exist instead.
    EXPECT_EQ(pup.position, (std::array<float, 4>{}));
    EXPECT_EQ(pup.slot(0xE8), 0u);
    EXPECT_TRUE(pup.slots.has(0xDC));
}

}  // namespace
