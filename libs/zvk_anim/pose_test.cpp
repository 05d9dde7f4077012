/*
 * Exercises pose construction, blending, morph decay, and the steps that combine clips into
 * buffers or a pose, using small hand-made data. Helpers build a two-bone pose, a clip whose
 * channels hold one key each, and buffers with no bone marked written. The bone tests play one
 * clip to store values and a second to combine with them, so the order of those calls decides the
 * result. The morph test likewise carries one pose through successive calls, each expectation
 * building on the weight left before. Most inputs are halves and quarters, exact in binary, which
 * lets EXPECT_EQ compare floats directly.
 */
#include "zvk_anim/pose.hpp"

#include <gtest/gtest.h>

namespace {

namespace pose = zvk_anim::pose;
using pose::F3;
using pose::Pose;
using zvk_formats::fas::Channel;
using zvk_formats::fas::MorphTrack;

// Bone 0 gets two morph weights and bone 1 one, so tests can tell the groups apart by length.
Pose two_bones() {
    const std::vector<std::size_t> counts{2, 1};
    Pose p({{1, 2, 3}, {4, 5, 6}}, {{1, 1, 1}, {2, 2, 2}}, counts);
    return p;
}

TEST(Pose, NewPoseHasNoRotationsAndZeroWeights) {
    const Pose p = two_bones();
    EXPECT_EQ(p.rotations, (std::vector<std::optional<F3>>(2)));
    EXPECT_EQ(p.visible, (std::vector<bool>{true, true}));
    EXPECT_EQ(p.morphs, (std::vector<std::vector<float>>{{0, 0}, {0}}));
    EXPECT_EQ(p.base_rotations.size(), 2u);
    EXPECT_FALSE(p.bounds);
    EXPECT_EQ(p.unit, (F3{1, 1, 1}));
}

TEST(Pose, BlendTakesTheShorterArcAndKeepsSelfsExtras) {
    Pose self = two_bones();
    self.rotations[0] = F3{3.0f, 0.5f, 0};
    self.rotations[1] = F3{1, 1, 1};
    self.morphs = {{1, 1}, {1}};
    self.visible[1] = false;
    self.unit = {2, 2, 2};
    self.bounds = std::array<float, 6>{1, 1, 1, 2, 2, 2};
    Pose other = two_bones();
    other.rotations[0] = F3{-3.0f, 0.25f, 0};
    other.translations = {{0, 0, 0}, {0, 0, 0}};
    other.morphs = {{0, 0}, {0, 0, 0}};

    const Pose half = self.blend(other, 0.5f);
    // The difference 3 - (-3) = 6 wraps to about -0.2832; half of it added to -3 gives -3.1416. A
    // plain average would give 0.
    EXPECT_NEAR((*half.rotations[0])[0], -3.1416f, 1e-4);  // through ±pi, not 0
    EXPECT_FLOAT_EQ((*half.rotations[0])[1], 0.375f);
    EXPECT_EQ(half.rotations[1], (F3{1, 1, 1}));  // other has none: self's stays
    EXPECT_EQ(half.translations[1], (F3{2, 2.5f, 3}));
    EXPECT_EQ(half.morphs[0], (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(half.morphs[1], (std::vector<float>{1}));  // lengths differ: self's stays
    EXPECT_EQ(half.visible, self.visible);

    // A weight of 1 or more returns a copy of self, so 1.5 does not extrapolate past it.
    const Pose all_self = self.blend(other, 1.5f);
    EXPECT_EQ(all_self.rotations, self.rotations);
    EXPECT_EQ(all_self.translations, self.translations);
    // Negative weights are clamped to 0, so both passes give the other pose's values. Visibility,
    // unit and bounds still come from self, because the result starts as its copy.
    for (float w : {0.0f, -2.0f}) {
        const Pose all_other = self.blend(other, w);
        EXPECT_NEAR((*all_other.rotations[0])[0], -3.0f, 1e-6);
        EXPECT_EQ(all_other.translations, other.translations);
        EXPECT_EQ(all_other.morphs[0], other.morphs[0]);
        EXPECT_EQ(all_other.visible, self.visible);
        EXPECT_EQ(all_other.unit, self.unit);
        EXPECT_EQ(all_other.bounds, self.bounds);
    }
}

TEST(Pose, DecayMovesWeightsTowardsZero) {
    Pose p;
    p.morphs = {{0.2f, 1.0f, -0.6f, 0.0f}};
    p.decay_morphs(0.25f);
    // 0.2 is within the step of 0.25, so it lands on 0 instead of overshooting to -0.05.
    EXPECT_EQ(p.morphs[0][0], 0.0f);
    EXPECT_FLOAT_EQ(p.morphs[0][1], 0.75f);
    EXPECT_FLOAT_EQ(p.morphs[0][2], -0.35f);
    EXPECT_EQ(p.morphs[0][3], 0.0f);
}

// With a single key at frame 0 there is nothing to interpolate, so the clip gives the same value
// at whatever frame a test samples.
zvk_anim::Clip constant_clip(std::uint8_t bone, F3 rotation, F3 translation) {
    zvk_anim::Clip clip;
    clip.end_frame = 10;
    clip.rotations = {Channel{{{rotation[0], rotation[1], rotation[2]}}, {0}, bone}};
    clip.translations = {Channel{{{translation[0], translation[1], translation[2]}}, {0}, bone}};
    return clip;
}

// Translations start at 7 rather than 0, so a combination that reads the buffer's old content
// shows up in the result.
pose::Buffers buffers(std::size_t n) {
    return {std::vector<F3>(n), std::vector<F3>(n, F3{7, 7, 7}), std::vector<F3>(n), std::vector<bool>(n, false)};
}

TEST(Pose, BonesStoreFirstThenCombineByKind) {
    const auto first = constant_clip(1, {1, 1, 1}, {2, 2, 2});
    const auto second = constant_clip(1, {3, 3, 3}, {4, 4, 4});
    const std::vector<float> per_bone{0.9f, 0.75f};
    struct Case {
        std::uint32_t kind;
        F3 rotation;
    };
    const std::vector<Case> cases = {
        {pose::kReplace, {3, 3, 3}},
        {pose::kBlend, {2, 2, 2}},        // w 0.5
        {pose::kAdd, {2.5f, 2.5f, 2.5f}},  // 1 + 3 × 0.5
        {pose::kPerBone, {2.5f, 2.5f, 2.5f}},  // w 0.75 from the list
        {16, {1, 1, 1}},                     // any other kind: the first write stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Written flags persist between calls, so each case needs fresh buffers for its first clip
        // to store.
        auto b = buffers(2);
        pose::bones(first, pose::kReplace, {}, 1.0f, b, 0.0f);
        EXPECT_EQ(b.written, (std::vector<bool>{false, true}));
        // The rotation has already marked the bone written, so this 2 arrives through kReplace,
        // not as a first store; kBlend at 0.5 would leave 4.5.
        EXPECT_EQ(b.translations[1], (F3{2, 2, 2}));
        pose::bones(second, c.kind, per_bone, 0.5f, b, 3.0f);
        EXPECT_EQ(b.rotations[1], c.rotation);
    }

    // Written counts for all three kinds: a bone first reached by its
    // rotation combines its translation with what the buffer held.
    zvk_anim::Clip rotation_only = constant_clip(0, {1, 0, 0}, {0, 0, 0});
    rotation_only.translations.clear();
    zvk_anim::Clip translation_only = constant_clip(0, {0, 0, 0}, {1, 1, 1});
    translation_only.rotations.clear();
    auto b = buffers(1);
    pose::bones(rotation_only, pose::kReplace, {}, 1.0f, b, 0.0f);
    pose::bones(translation_only, pose::kBlend, {}, 0.5f, b, 0.0f);
    EXPECT_EQ(b.translations[0], (F3{4, 4, 4}));  // 7 blended half-way to 1

    // Bones past the buffers and channels without keys are skipped; the
    // per-bone weight falls back to the layer's weight past the list.
    zvk_anim::Clip odd = constant_clip(5, {1, 1, 1}, {1, 1, 1});
    // Bone 0 is in range, so only the missing keys keep its written flag false.
    odd.scales = {Channel{{}, {}, 0}};
    auto small = buffers(1);
    pose::bones(odd, pose::kReplace, {}, 1.0f, small, 0.0f);
    EXPECT_EQ(small.written, (std::vector<bool>{false}));
    auto fallback = buffers(2);
    pose::bones(first, pose::kReplace, {}, 1.0f, fallback, 0.0f);
    // The list covers bone 0 only, so bone 1 uses 0.5: 1 × 0.5 + 3 × 0.5 = 2.
    pose::bones(second, pose::kPerBone, std::vector<float>{0.9f}, 0.5f, fallback, 0.0f);
    EXPECT_EQ(fallback.rotations[1], (F3{2, 2, 2}));
}

TEST(Pose, MorphsGrowGroupsAndCombine) {
    zvk_anim::Clip clip;
    MorphTrack high;  // weight 1.0 at every time
    high.values = {192};
    high.times = {0};
    high.group = 1;
    high.target = 5;
    MorphTrack outside = high;
    // Group 2 equals the bone count, the first index out of range.
    outside.group = 2;
    MorphTrack silent;
    silent.group = 0;
    clip.morph_tracks = {high, outside, silent};

    // No groups exist at first; the first track that yields a value grows the list to one group
    // per bone.
    Pose p({{0, 0, 0}, {0, 0, 0}}, {}, std::vector<std::size_t>{});
    pose::morphs(clip, pose::kReplace, p, 0.0f, 0.5f);
    ASSERT_EQ(p.morphs.size(), 2u);  // one group per bone, the outside group ignored
    // A track without a sample is skipped before its group is resized, so the group stays empty.
    EXPECT_EQ(p.morphs[0], std::vector<float>{});
    EXPECT_EQ(p.morphs[1], (std::vector<float>{0, 0, 0, 0, 0, 0.5f}));
    pose::morphs(clip, pose::kBlend, p, 0.0f, 0.5f);
    // 0.5 × 0.5 + 1 × 0.5 = 0.75; adding 0.5 next gives 1.25, as weights are not clamped to 1.
    EXPECT_EQ(p.morphs[1][5], 0.75f);
    pose::morphs(clip, pose::kAdd, p, 0.0f, 0.5f);
    EXPECT_EQ(p.morphs[1][5], 1.25f);
    // kPerBone has no morph case, so the weight stays as it was.
    pose::morphs(clip, pose::kPerBone, p, 0.0f, 0.5f);
    EXPECT_EQ(p.morphs[1][5], 1.25f);

    Pose short_group({{0, 0, 0}, {0, 0, 0}}, {}, std::vector<std::size_t>{0, 2});
    short_group.morphs[1] = {0.5f, 0.5f};
    pose::morphs(clip, pose::kAdd, short_group, 0.0f, 1.0f);
    // Growing from two to six weights keeps the existing ones and fills the gap with zeros before
    // target 5 is added to.
    EXPECT_EQ(short_group.morphs[1], (std::vector<float>{0.5f, 0.5f, 0, 0, 0, 1.0f}));
}

}  // namespace
