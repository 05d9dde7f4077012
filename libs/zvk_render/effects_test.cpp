/*
 * Checks how a list of quads is sorted and grouped into runs of equal settings, with no GPU
 * involved. The tests build quads that differ in one setting, batch them, and look at the
 * resulting index order and runs.
 */
#include "zvk_render/effects.hpp"

#include <gtest/gtest.h>

namespace zvk_render::effects {
namespace {

EffectQuad quad(std::uint64_t texture, bool depth_write, bool repeat = false, std::uint8_t blend = 2) {
    EffectQuad q;
    q.texture = texture;
    q.depth_write = depth_write;
    q.repeat = repeat;
    q.blend = blend;
    // Tells the quads apart after sorting.
    q.corners[0].position[0] = static_cast<float>(texture);
    return q;
}

Batches batch_of(const std::vector<EffectQuad>& quads) {
    // Id 0 stands for a texture that is not known; other ids count as uploaded.
    return batch(std::span<const EffectQuad>(quads), [](std::uint64_t id) { return id != 0; });
}

TEST(EffectsBatch, DepthWritersFirstEachInCallersOrder) {
    // A, B, C, D: B and D write depth.
    const Batches b = batch_of({quad(1, false), quad(1, true), quad(1, false), quad(1, true)});
    // The order holds indices into the caller's list, so the quads themselves are not moved.
    EXPECT_EQ(b.order, (std::vector<std::size_t>{1, 3, 0, 2}));
    ASSERT_EQ(b.runs.size(), 2u);
    EXPECT_TRUE(b.runs[0].depth_write);
    EXPECT_EQ(b.runs[1].count, 2u);
}

TEST(EffectsBatch, RunsSplitOnEverySetting) {
    EXPECT_EQ(batch_of({quad(1, false), quad(1, false)}).runs.size(), 1u);
    const Batches repeat = batch_of({quad(1, false, false), quad(1, false, true)});
    ASSERT_EQ(repeat.runs.size(), 2u);
    EXPECT_NE(repeat.runs[0].repeat, repeat.runs[1].repeat);
    EXPECT_EQ(batch_of({quad(1, false), quad(2, false)}).runs.size(), 2u);
    // Blend 7 gets its own run beside the helper's default of 2, whereas a value past the table is
    // brought to the last entry before runs are compared.
    EXPECT_EQ(batch_of({quad(1, false, false, 7), quad(1, false)}).runs.size(), 2u);
    // Blend 30 is entry 2.
    const Batches past = batch_of({quad(1, false, false, 30), quad(1, false, false, 2)});
    ASSERT_EQ(past.runs.size(), 1u);
    EXPECT_EQ(past.runs[0].blend, 2);
}

TEST(EffectsBatch, OnlyUnknownTexturesLeaveNothing) {
    // The unknown texture drops a quad whether or not it writes depth.
    const Batches b = batch_of({quad(0, true), quad(0, false)});
    EXPECT_TRUE(b.order.empty());
    EXPECT_TRUE(b.runs.empty());
}

}  // namespace
}  // namespace zvk_render::effects
