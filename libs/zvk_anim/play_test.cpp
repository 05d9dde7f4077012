/*
 * Checks the clock, the reports, the triggers, the morph fade and the combined pose against values
 * worked out by hand. `OneClip` plays a single clip on one layer and returns what each step
 * reports. `Layers` stacks held clips and puts each at a chosen frame, so that `evaluate` can be
 * tested without stepping.
 */
#include "zvk_anim/play.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "zvk_anim/test_clips.hpp"

namespace zvk_anim::play {
namespace {

using fixture::data;
using fixture::one_trigger;

// Filled afresh by each `OneClip::step`, so a count covers that step alone.
struct Reports {
    std::vector<Ended> ended;
    std::vector<trigger::Fired> fired;
};

// One layer with a clip of frames 0-30 at 30 fps playing on it.
struct OneClip {
    State state;
    std::uint32_t h = 0;

    explicit OneClip(std::uint32_t flags, std::vector<trigger::TriggerList> triggers = {}, float speed = 1,
                     std::int32_t first = 0, std::int32_t last = 30) {
        // The index is computed before the element is looked up, so the new layer exists by then.
        h = state.layers[state.add_layer()].channels[0].handle;
        state.layers[0].blend = pose::kReplace;
        state.play(h, flags, first, last, 30, 0x80, true, speed, 7, data(std::move(triggers)), nullptr);
    }
    Channel& ch() { return *state.channel(h); }
    Reports step(float dt) {
        Reports run;
        state.step(nullptr, run.ended, run.fired, dt);
        return run;
    }
};

TEST(PlayState, LoopWrapsTwiceInOneStepAndFiresEachCycleOnTime) {
    // Ends fall at 1 s and 2 s, the trigger at 0.5, 1.5 and 2.5 s, the last just as the step runs
    // out. The remaining 0.5 s leaves the third cycle on frame 15.
    OneClip c(kLoop, one_trigger("Throw", {0.5f}));
    const Reports run = c.step(2.5f);
    ASSERT_EQ(run.ended.size(), 2u);
    for (const Ended& e : run.ended) {
        EXPECT_EQ(e.owner, 7u);
        EXPECT_EQ(e.id, 0x80u | (c.h & ~kClipPart));
        EXPECT_EQ(e.flags & kLoop, kLoop);
    }
    ASSERT_EQ(run.fired.size(), 3u);
    for (const auto& f : run.fired) {
        EXPECT_EQ(f.name, std::optional<std::string>("Throw"));
        EXPECT_EQ(f.handle, c.h);
        EXPECT_EQ(f.delay, 0.0f);
    }
    EXPECT_EQ(c.ch().time, 15.0f);
}

TEST(PlayState, TriggerAtTheClipEndFiresBeforeTheWrapRearmsIt) {
    OneClip c(kLoop, one_trigger("end", {1.0f}));
    // Both finished cycles fire at their end, because firing comes before the wrap in a pass. The
    // third cycle gets only 0.5 s.
    const Reports run = c.step(2.5f);
    EXPECT_EQ(run.fired.size(), 2u);
    EXPECT_EQ(run.ended.size(), 2u);
}

TEST(PlayState, HeldClipStopsOnItsLastFrameWithOneReport) {
    OneClip c(kHold);
    // The end at 1 s marks the entry kFinished, so the other 0.5 s do not move it. It stays in the
    // queue, but the next step finds nothing running and reports nothing.
    EXPECT_EQ(c.step(1.5f).ended.size(), 1u);
    EXPECT_EQ(c.ch().time, 30.0f);
    EXPECT_TRUE(c.ch().entries.front().flags & kFinished);
    EXPECT_TRUE(c.step(1.0f).ended.empty());
    EXPECT_EQ(c.ch().time, 30.0f);
    ASSERT_EQ(c.ch().entries.size(), 1u);
}

TEST(PlayState, ReversedClipRunsFromLastFrameToFirst) {
    // `play` negates the speed, so 0.5 s takes frame 30 to 15. The 0.6 s step outlasts the 0.5 s
    // left and reaches the end.
    OneClip c(kReverse | kHold);
    EXPECT_EQ(c.ch().time, 30.0f);
    EXPECT_LT(c.ch().entries.front().speed, 0.0f);
    c.step(0.5f);
    EXPECT_EQ(c.ch().time, 15.0f);
    EXPECT_EQ(c.step(0.6f).ended.size(), 1u);
    EXPECT_EQ(c.ch().time, 0.0f);
}

TEST(PlayState, QueuedClipFollowsALoopingOneWithItsOwnTriggers) {
    OneClip c(kLoop, one_trigger("first", {0.9f}));
    // The waiting clip makes the loop give way at its first end, after 1 s. The last 0.2 s take
    // the new clip from frame 10 to 16, short of its trigger at 0.5 s; the later 0.4 s step passes
    // it.
    c.state.play(c.h, 0, 10, 40, 30, 0x100, true, 1, 8, data(one_trigger("second", {0.5f})), nullptr);
    // Only the playing clip's triggers are in the book.
    ASSERT_EQ(c.state.triggers.sets.size(), 1u);
    const Reports run = c.step(1.2f);
    ASSERT_EQ(run.ended.size(), 1u);
    EXPECT_EQ(run.ended[0].owner, 7u);
    ASSERT_EQ(c.ch().entries.size(), 1u);
    EXPECT_EQ(c.ch().entries.front().clip_id, 0x100u);
    EXPECT_FLOAT_EQ(c.ch().time, 16.0f);  // frame 10 plus 0.2 s
    ASSERT_EQ(run.fired.size(), 1u);
    EXPECT_EQ(run.fired[0].name, std::optional<std::string>("first"));
    // The first clip's set is gone and its place holds the second's.
    ASSERT_TRUE(c.state.triggers.sets[0]);
    EXPECT_EQ(c.state.triggers.sets[0]->key, std::optional<std::string>("second"));
    EXPECT_EQ(c.step(0.4f).fired.size(), 1u);
}

TEST(PlayState, LoopsThatCannotAdvanceStillEndTheirStep) {
    struct Case {
        const char* what;
        std::int32_t first, last;
        float speed;
    };
    // All three have an end time of 0, the speed 0 case by way of 0 / 0. Without kParked they
    // would end again and again without using up time.
    for (const Case& k : {Case{"first equals last", 12, 12, 1.0f}, Case{"speed 0 on its end", 0, 0, 0.0f},
                          Case{"length zero reversed", 5, 5, -1.0f}}) {
        SCOPED_TRACE(k.what);
        OneClip c(kLoop, one_trigger("tick", {0.0f}), k.speed, k.first, k.last);
        // It ends once, starts its next cycle (whose trigger fires) and holds
        // there for the rest of the step.
        const Reports run = c.step(0.5f);
        EXPECT_EQ(run.ended.size(), 1u);
        // One firing belongs to the cycle that ends, one to the trigger rearmed by the wrap. In
        // the next step that trigger has already fired, so only the newly rearmed one does.
        EXPECT_EQ(run.fired.size(), 2u);
        const Reports next = c.step(0.5f);
        EXPECT_EQ(next.ended.size(), 1u);
        EXPECT_EQ(next.fired.size(), 1u);
        EXPECT_EQ(c.ch().entries.size(), 1u);
    }
}

TEST(PlayState, LoopTooShortToAdvanceTheRemainderEndsItsStep) {
    // One frame at a rate so high that the remaining time cannot shrink by it.
    State state;
    const std::uint32_t h = state.layers[state.add_layer()].channels[0].handle;
    // A cycle lasts 1e-12 s, which leaves 1000 unchanged when subtracted in float. That `step`
    // returns at all is the main check, so the number of ends is left open.
    state.play(h, kLoop, 0, 1, 1e12f, 0, true, 1, 0, data({}), nullptr);
    std::vector<Ended> ended;
    std::vector<trigger::Fired> fired;
    state.step(nullptr, ended, fired, 1000.0f);
    EXPECT_GE(ended.size(), 1u);
}

TEST(PlayState, StepOfZeroChangesNothingNotEvenTheMorphFade) {
    State state;
    state.add_layer();
    // An amount of 1 is a fade about to start; `step` returns before reaching it when no time
    // passes.
    state.morph_reset = std::pair<std::uint16_t, float>{0, 1.0f};
    pose::Pose pose = fixture::flat_pose(2);
    pose.morphs[0] = {0.8f};
    std::vector<Ended> ended;
    std::vector<trigger::Fired> fired;
    state.step(&pose, ended, fired, 0);
    EXPECT_EQ(state.morph_reset->second, 1.0f);
    EXPECT_EQ(pose.morphs[0][0], 0.8f);
}

TEST(PlayState, MorphsOfAnEndedClipFadeOutAndANewMorphClipZeroesThem) {
    Clip morph_clip;
    morph_clip.fps = 30;
    morph_clip.end_frame = 3;
    zvk_formats::fas::MorphTrack track;
    track.group = 1;
    track.values = {0};
    track.times = {0};
    morph_clip.morph_tracks = {track};
    const auto clip = data({}, morph_clip);

    State state;
    const std::uint32_t h = state.layers[state.add_layer()].channels[0].handle;
    pose::Pose pose = fixture::flat_pose(2);
    pose.morphs[1] = {0.6f, 0.0f};
    std::vector<Ended> ended;
    std::vector<trigger::Fired> fired;
    state.play(h, 0, 0, 3, 30, 0, true, 1, 0, clip, &pose);
    // The clip lasts 0.1 s, but the fade counts the whole 0.2 s step: the amount falls from 1 to
    // 0.7333 and the weight from 0.6 to 0.44.
    state.step(&pose, ended, fired, 0.2f);  // the clip ends: its morphs fade from here
    ASSERT_TRUE(state.morph_reset);
    EXPECT_EQ(state.morph_reset->first, 1u);
    EXPECT_LT(pose.morphs[1][0], 0.6f);
    float t = 0.2f;
    // Each step takes 1/18 off the amount, so 14 of them end the fade at about 0.783 s. The limit
    // of 2 keeps a fade that never ends from hanging the test.
    while (pose.morphs[1][0] != 0 && t < 2) {
        state.step(&pose, ended, fired, 1 / 24.0f);
        t += 1 / 24.0f;
    }
    EXPECT_LE(t, 0.75f + 1 / 24.0f);
    EXPECT_EQ(pose.morphs[1][1], 0.0f);

    pose.morphs[1] = {0.6f, 0.3f};
    // With the fade half done, playing the morph clip clears both weights at once, without a step,
    // and drops the fade.
    state.morph_reset = std::pair<std::uint16_t, float>{1, 0.5f};
    state.play(h, 0, 0, 3, 30, 0, true, 1, 0, clip, &pose);
    EXPECT_EQ(pose.morphs[1], (std::vector<float>{0, 0}));
    EXPECT_FALSE(state.morph_reset);
}

TEST(PlayState, MoveBefore) {
    State state;
    for (int i = 0; i < 4; ++i) state.add_layer();
    // A layer moved before itself stays put. Layer 99 is not in the order, so that move goes to
    // the top, as it does with no target.
    state.move_before(2, 2);
    EXPECT_EQ(state.order, (std::vector<std::size_t>{0, 1, 2, 3}));
    state.move_before(3, 1);
    EXPECT_EQ(state.order, (std::vector<std::size_t>{0, 3, 1, 2}));
    state.move_before(0, 99);
    EXPECT_EQ(state.order, (std::vector<std::size_t>{3, 1, 2, 0}));
    state.move_before(1, std::nullopt);
    EXPECT_EQ(state.order, (std::vector<std::size_t>{3, 2, 0, 1}));
}

TEST(PlayState, HandlesThatAddressNothingAreIgnored) {
    OneClip c(kLoop, one_trigger("x", {0.5f}));
    // The first handle names a missing layer, the second a missing channel on a layer that exists.
    // The clip already playing must still fire at 0.5 s.
    c.state.play(handle_of(5, 0), 0, 0, 10, 30, 0, true, 1, 0, data({}), nullptr);
    c.state.play(handle_of(0, 3), 0, 0, 10, 30, 0, true, 1, 0, data({}), nullptr);
    c.state.stop(handle_of(9, 9));
    c.state.start_triggers(handle_of(9, 0));
    EXPECT_EQ(c.ch().entries.size(), 1u);
    EXPECT_EQ(c.step(0.6f).fired.size(), 1u);
}

TEST(PlayState, StopDropsTheQueueAndTheTriggersButKeepsTheTime) {
    OneClip c(0, one_trigger("x", {0.5f}));
    c.state.play(c.h, 0, 0, 10, 30, 0, true, 1, 0, data({}), nullptr);
    c.step(0.2f);
    // 0.2 s at 30 fps is frame 6, which outlives the stop. The trigger set's place is emptied, not
    // removed.
    c.state.stop(c.h);
    EXPECT_TRUE(c.ch().entries.empty());
    EXPECT_EQ(c.ch().time, 6.0f);
    ASSERT_EQ(c.state.triggers.sets.size(), 1u);
    EXPECT_FALSE(c.state.triggers.sets[0]);
    const Reports run = c.step(1.0f);
    EXPECT_TRUE(run.fired.empty());
    EXPECT_TRUE(run.ended.empty());
}

// --- layer evaluation ---

struct Layers {
    State state;
    void add(std::uint32_t blend, float weight, std::optional<Clip> clip, float time = 0) {
        const std::size_t l = state.add_layer();
        state.layers[l].blend = blend;
        state.layers[l].weight = weight;
        const std::uint32_t h = state.layers[l].channels[0].handle;
        state.play(h, kHold, 0, 30, 30, 0, true, 1, 0, data({}, std::move(clip)), nullptr);
        // Must follow `play`, which puts the channel on its start frame.
        state.channel(h)->time = time;
    }
};

TEST(LayerEvaluation, NothingPlayingLeavesThePoseAndClearsTheBounds) {
    Layers l;
    // One layer has an empty queue, the other an entry without a decoded clip, so `playing` lists
    // neither. The pose gets bounds first so that their clearing shows.
    l.state.add_layer();
    l.add(pose::kReplace, 1, std::nullopt);  // a time line without a clip poses nothing
    pose::Pose pose = fixture::flat_pose(3);
    pose.translations[1] = {4, 5, 6};
    pose.rotations[2] = pose::F3{1, 1, 1};
    pose.morphs[0] = {0.5f};
    pose.bounds = std::array<float, 6>{};
    const pose::Pose before = pose;
    l.state.evaluate(pose);
    EXPECT_FALSE(pose.bounds);
    EXPECT_EQ(pose.translations, before.translations);
    EXPECT_EQ(pose.rotations, before.rotations);
    EXPECT_EQ(pose.scales, before.scales);
    EXPECT_EQ(pose.visible, before.visible);
    EXPECT_EQ(pose.morphs, before.morphs);
}

TEST(LayerEvaluation, TheFirstPlayingClipReplacesWhateverItsLayerSays) {
    Layers l;
    // Blending by half from 100 would give 51, 52 and 53; the lowest clip replaces instead.
    l.add(pose::kBlend, 0.5f, fixture::channel_clip(1, 0, {2, 4, 6}));
    pose::Pose pose = fixture::flat_pose(2);
    pose.translations[0] = {100, 100, 100};
    l.state.evaluate(pose);
    EXPECT_EQ(pose.translations[0], (pose::F3{2, 4, 6}));
}

TEST(LayerEvaluation, OnlyTheAnimatedBonesChange) {
    Layers l;
    l.add(pose::kReplace, 1, fixture::channel_clip(0, 3, {0.5, 0, 0}));
    pose::Pose pose = fixture::flat_pose(5);
    // Bones get different translations so that a stray write shows. Bone 3 is only rotated and
    // keeps its translation too.
    for (std::size_t b = 0; b < 5; ++b) pose.translations[b] = {float(b), 0, 0};
    const pose::Pose before = pose;
    l.state.evaluate(pose);
    for (std::size_t b = 0; b < 5; ++b) {
        EXPECT_EQ(pose.translations[b], before.translations[b]);
        if (b != 3) {
            EXPECT_FALSE(pose.rotations[b]);
        }
    }
    ASSERT_TRUE(pose.rotations[3]);
    EXPECT_EQ(*pose.rotations[3], (pose::F3{0.5f, 0, 0}));
}

TEST(LayerEvaluation, BlendLayerOverReplaceLayerMixesByItsWeight) {
    Layers l;
    l.add(pose::kReplace, 1, fixture::channel_clip(1, 1, {10, 0, 0}));
    // 10 × 0.75 + 20 × 0.25 = 12.5, and 0 × 0.75 + 4 × 0.25 = 1.
    l.add(pose::kBlend, 0.25f, fixture::channel_clip(1, 1, {20, 4, 0}));
    pose::Pose pose = fixture::flat_pose(2);
    l.state.evaluate(pose);
    EXPECT_EQ(pose.translations[1], (pose::F3{12.5f, 1, 0}));
}

TEST(LayerEvaluation, BlendLayerAloneOverABoneStartsFromThePose) {
    // The replace layer rotates bone 1 and translates bone 0; the blend layer
    // translates bone 1, which starts from the pose's translation (in clip
    // units) because no lower layer translates it.
    Layers l;
    Clip base = fixture::channel_clip(1, 0, {1, 1, 1});
    fixture::add_channel(base, 0, 1, {0.1, 0, 0});
    l.add(pose::kReplace, 1, base);
    l.add(pose::kBlend, 0.5f, fixture::channel_clip(1, 1, {8, 0, 0}));
    pose::Pose pose = fixture::flat_pose(2);
    pose.unit = {2, 2, 2};
    pose.translations[1] = {4, 0, 0};
    // Bone 0 needs no seed, since the replace layer translates it. For bone 1 the pose's 4 at unit
    // 2 enters the blend as 2.
    const pose::Masks masks = l.state.masks();
    EXPECT_TRUE(pose::has_bit(masks.seed_translations, 1));
    EXPECT_FALSE(pose::has_bit(masks.seed_translations, 0));
    l.state.evaluate(pose);
    EXPECT_EQ(pose.translations[0], (pose::F3{2, 2, 2}));
    EXPECT_EQ(pose.translations[1], (pose::F3{10, 0, 0}));  // (2 × 0.5 + 8 × 0.5) × 2
}

TEST(LayerEvaluation, PoseUnitScalesTranslations) {
    Layers l;
    l.add(pose::kReplace, 1, fixture::channel_clip(1, 0, {1, 0, 0}));
    pose::Pose pose = fixture::flat_pose(1);
    pose.unit = {2, 2, 2};
    l.state.evaluate(pose);
    EXPECT_EQ(pose.translations[0], (pose::F3{2, 0, 0}));
}

TEST(LayerEvaluation, VisibilityTrackFlipsAtItsFrames) {
    Clip clip = fixture::channel_clip(0, 0, {0, 0, 0});
    clip.vis_tracks = {{1, {10, 20}}, {7, {0}}};  // bone 7 is past the pose
    // The bone starts visible and flips on the key's own frame: hidden from 10 until just before
    // 20.
    for (const auto& [frame, visible] : {std::pair{9.0f, true}, {10.0f, false}, {19.9f, false}, {20.0f, true}}) {
        Layers l;
        l.add(pose::kReplace, 1, clip, frame);
        pose::Pose pose = fixture::flat_pose(2);
        // Both start hidden, so `true` proves a write, also for bone 0, which has no track.
        pose.visible = {false, false};
        l.state.evaluate(pose);
        EXPECT_EQ(pose.visible[1], visible) << frame;
        EXPECT_TRUE(pose.visible[0]);
    }
}

TEST(LayerEvaluation, BoundsAreTheUnionOfThePlayingClips) {
    Clip a = fixture::channel_clip(0, 0, {0, 0, 0});
    a.bounds = {-1, -2, -3, 1, 2, 3};
    Clip b = a;
    // The NaN must not win: the third minimum stays at the first clip's -3.
    b.bounds = {-5, 0, std::numeric_limits<float>::quiet_NaN(), 0, 9, 1};
    Layers l;
    l.add(pose::kReplace, 1, a);
    l.add(pose::kBlend, 1, b);
    const auto masks = l.state.masks();
    ASSERT_TRUE(masks.bounds);
    // Minimum of the first three values and maximum of the last three, whatever the layers' blend
    // kinds.
    EXPECT_EQ(*masks.bounds, (std::array<float, 6>{-5, -2, -3, 1, 9, 3}));
    EXPECT_EQ(l.state.playing().size(), 2u);
}

}  // namespace
}  // namespace zvk_anim::play
