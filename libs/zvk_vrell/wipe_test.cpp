/*
 * Checks the wipe player through its public types, with files built in memory from solid masks.
 * The cases cover file parsing, the masks and progress chosen for a given frame, the end of a wipe
 * with its callback, and the watchers' firing rules. Since `step` changes the wipe it is called
 * on, tests either build a new one for each case or rely on the state left by the step before.
 */
#include "zvk_vrell/wipe.hpp"

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "testing/wipe_writer.hpp"
#include "zvk_vrell/layer/layer.hpp"

namespace {

using zvk_testing::wipe::solid;
using zvk_testing::wipe::wipe_file;
using zvk_vrell::frontend::EventKind;
using zvk_vrell::layer::Object;
using zvk_vrell::wipe::LayerWipe;
using zvk_vrell::wipe::Mask;
using zvk_vrell::wipe::WipeData;
using zvk_vrell::wipe::Watcher;

// Mask k is solid 10 k, so a record names its masks by their first byte.
std::shared_ptr<const WipeData> masks(std::size_t n) {
    std::vector<Mask> m;
    // The byte holds 10 k only up to k = 25; more masks would wrap and blur which one a record
    // names.
    for (std::size_t k = 0; k < n; ++k) m.push_back(solid(static_cast<std::uint8_t>(10 * k)));
    auto data = WipeData::create(wipe_file(m));
    EXPECT_TRUE(data);
    return std::make_shared<const WipeData>(std::move(*data));
}

// The frame counter starts at 0; tests that need a later frame set it afterwards.
LayerWipe playing(std::shared_ptr<const WipeData> data, std::uint32_t frames, bool reverse, std::uint32_t callback = 0) {
    LayerWipe w;
    w.data = std::move(data);
    w.frames = frames;
    w.reverse = reverse;
    w.callback = callback;
    return w;
}

// Three bytes are too few even though the count at byte 2 is there. With four, the count is read
// and byte 3 is not taken as mask data.
TEST(WipeData, FileBytes) {
    EXPECT_FALSE(WipeData::create(std::vector<std::uint8_t>{0, 0, 1}));
    auto four = WipeData::create(std::vector<std::uint8_t>{9, 9, 3, 9});
    ASSERT_TRUE(four);
    EXPECT_EQ(four->count, 3);
    EXPECT_TRUE(four->masks.empty());
}

TEST(LayerWipe, MasksAndProgressByFrame) {
    struct Case {
        std::uint32_t frame;
        bool reverse;
        std::uint8_t from, to;
        float progress;
    };
    // With 8 masks over 16 frames, frame 5 lands at 2.5 and frame 15 at 7.5. The latter would
    // blend by 0.5, but progress drops to 0 as there is no mask to go to.
    const Case cases[] = {
        {5, false, 2, 3, 0.5f}, {5, true, 5, 4, 0.5f}, {0, false, 0, 1, 0.0f},
        {15, false, 7, 7, 0.0f},  // the next mask would be past the end
        {15, true, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        LayerWipe w = playing(masks(8), 16, c.reverse);
        w.frame = c.frame;
        auto step = w.step(0xAB, {});
        ASSERT_TRUE(step.record) << c.frame;
        EXPECT_EQ(step.record->from_mask[0], 10 * c.from) << c.frame << c.reverse;
        EXPECT_EQ(step.record->to_mask[0], 10 * c.to) << c.frame << c.reverse;
        EXPECT_EQ(step.record->mask, step.record->from_mask);
        EXPECT_EQ(step.record->layer, 0xABu);
        // Exact comparison holds because sixteenths times 8 are exact in binary floats.
        EXPECT_EQ(step.record->progress, c.progress);
        EXPECT_EQ(w.frame, c.frame + 1);
    }
}

TEST(LayerWipe, EndsAfterItsFramesWithOneCallback) {
    // A file of four bytes has no masks: no records, but the wipe still ends.
    auto empty = WipeData::create(std::vector<std::uint8_t>{0, 0, 8, 0});
    LayerWipe w = playing(std::make_shared<const WipeData>(*empty), 3, false, 0x77);
    // Frames 0 and 1 leave the counter below 3; the third step reaches it and ends the wipe.
    for (int k = 0; k < 2; ++k) {
        auto step = w.step(1, {});
        EXPECT_FALSE(step.record);
        EXPECT_FALSE(step.callback);
    }
    auto last = w.step(1, {});
    EXPECT_EQ(last.callback, std::optional<std::uint32_t>(0x77));
    EXPECT_FALSE(w.data);

    // Zero frames: over after the first step, the callback named once.
    LayerWipe zero = playing(masks(4), 0, false, 0x99);
    int callbacks = 0;
    for (int k = 0; k < 3; ++k) {
        auto step = zero.step(1, {});
        if (step.callback) ++callbacks;
        EXPECT_FALSE(step.record);
    }
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(zero.data);
    // The two later steps return before the increment, so the counter stays where the first one
    // left it.
    EXPECT_EQ(zero.frame, 1u);
}

TEST(LayerWipe, WatchersFireByDirection) {
    std::vector<Object> objects(2);
    objects[1].set_slot_f32(0x3C, 100.0f);  // cell (3, 2): 2 x 32 + 3
    objects[1].set_slot_f32(0x40, 70.0f);
    Mask from = solid(0);
    Mask to = solid(0);
    from[67] = 51;   // 0.2
    to[67] = 153;    // 0.6
    to[0] = 255;
    auto data = WipeData::create(wipe_file(std::vector<Mask>{from, to}));
    LayerWipe w = playing(std::make_shared<const WipeData>(*data), 4, false);
    // Frame 1 of 4 over 2 masks: progress 0.5 between them, about 0.4 at
    // the watched cell and 0.5 at cell 0 of an object without a place.
    const float level = static_cast<float>(51) * 0.003921569f +
                        (static_cast<float>(153) * 0.003921569f - static_cast<float>(51) * 0.003921569f) * 0.5f;
    EXPECT_NEAR(level, 0.4f, 1e-6f);
    // By key: 10 is above its threshold and fires once, 11 is not below, 12 matches exactly, 13
    // misses by one float step, 14 sees 0.5 at cell 0, 15 names an object past the list, and 16
    // has a direction that matches no rule.
    w.watchers = {
        {1, 10, 0.3f, 1, true},   {1, 11, 0.3f, -1, false},
        {1, 12, level, 0, false}, {1, 13, std::nextafter(level, 1.0f), 0, false},
        {0, 14, 0.4f, 1, false},  {5, 15, 0.0f, 1, false},
        {1, 16, 0.0f, 2, false},
    };
    w.frame = 1;
    auto step = w.step(1, objects);
    ASSERT_TRUE(step.record);
    std::vector<std::uint32_t> keys;
    for (const auto& e : step.events) keys.push_back(e.value);
    // Events come in watcher order, and `value` carries the watcher's key.
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{10, 12, 14}));
    ASSERT_EQ(step.events.size(), 3u);
    EXPECT_EQ(step.events[0], (zvk_vrell::frontend::FeEvent{EventKind::Buttons, 1, 10, std::bit_cast<std::uint32_t>(level)}));
    EXPECT_EQ(step.events[1].port, 0);
    ASSERT_EQ(w.watchers.size(), 6u);
    EXPECT_EQ(w.watchers[0].key, 11u);  // the `once` watcher is gone

    // Frame 2 of 4 gives 1.0, so mask 1 is held alone. The level 0.6 is neither below 0.3 nor
    // equal to 12's threshold, which leaves only 14.
    auto again = w.step(1, objects);
    std::vector<std::uint32_t> again_keys;
    for (const auto& e : again.events) again_keys.push_back(e.value);
    EXPECT_EQ(again_keys, (std::vector<std::uint32_t>{14}));  // 0.6 at the cell, 1.0 at cell 0
}

}  // namespace
