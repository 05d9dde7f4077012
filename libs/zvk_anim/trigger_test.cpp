/*
 * Checks how named clip moments are stored, blended, fired and re-armed while layers play
 * together. Tests build a playback state through a small fixture, which starts clips of 30 frames
 * at 30 fps, so a trigger at 0.5 s lies on frame 15. They then step time, change weights, stop
 * clips or jump, and look at the entries in the trigger book or at the collected firings. Entry
 * times are compared in frames, while steps and trigger lists are given in seconds.
 */
#include "zvk_anim/trigger.hpp"

#include <gtest/gtest.h>

#include "zvk_anim/play.hpp"
#include "zvk_anim/test_clips.hpp"

namespace zvk_anim::trigger {
namespace {

using fixture::data;
using fixture::one_trigger;

// Owns the playback state and the output lists for one test. `fired` gathers over successive
// steps, so its size counts the firings since the fixture was made, not those of the last step.
struct Book {
    play::State state;
    std::vector<play::Ended> ended;
    std::vector<Fired> fired;

    // A layer of the given blend kind and weight playing frames 0-30 at 30 fps.
    std::uint32_t layer(std::uint32_t blend, float weight, std::vector<TriggerList> triggers, float speed = 1,
                        std::uint32_t flags = play::kLoop) {
        // The new layer goes above the earlier ones, so the order of these calls decides which
        // clip is the bottom one. The returned handle is that of the layer's first channel, which
        // `stop`, `seek` and `match_times` use to identify the clip.
        const std::size_t l = state.add_layer();
        state.layers[l].blend = blend;
        state.layers[l].weight = weight;
        const std::uint32_t h = state.layers[l].channels[0].handle;
        state.play(h, flags, 0, 30, 30, 0, true, speed, 0, data(std::move(triggers)), nullptr);
        return h;
    }
    void step(float dt) { state.step(nullptr, ended, fired, dt); }
    // The place must hold a set: `at` checks the index, but the optional is dereferenced without a
    // test. Tests that expect a freed place look at `sets` directly.
    const Set& set(std::size_t i) { return *state.triggers.sets.at(i); }
};

TEST(Triggers, FiresOnceWhenItsMomentIsReached) {
    struct Case {
        float speed;
        float first_step, second_step;
    };
    // In both cases the first step ends at frame 12, short of frame 15. The second ends at frame
    // 18 for speed 1 (0.6 s) and at frame 15 for speed 2 (0.25 s × 2 × 30).
    for (const Case& c : {Case{1, 0.4f, 0.2f}, Case{2, 0.2f, 0.05f}}) {
        SCOPED_TRACE(c.speed);
        Book b;
        b.layer(pose::kReplace, 1, one_trigger("step", {0.5f}), c.speed);
        b.step(c.first_step);
        EXPECT_TRUE(b.fired.empty());
        b.step(c.second_step);
        ASSERT_EQ(b.fired.size(), 1u);
        // Zero is expected in the first case too, although its step runs 0.1 s past the moment.
        EXPECT_EQ(b.fired[0].delay, 0.0f);
        b.step(0.01f);
        EXPECT_EQ(b.fired.size(), 1u);
    }
}

// The two names differ in letter case alone, so they meet in one set under the lower-case key, and
// the set keeps the spelling of the clip that came first.
TEST(Triggers, FootstepsOfTwoBlendedClipsShareOneEntryAndFireOnce) {
    Book b;
    b.layer(pose::kBlend, 1, one_trigger("footstep", {0.50f}));
    const std::uint32_t second = b.layer(pose::kBlend, 0.25f, one_trigger("FootStep", {0.52f}));
    ASSERT_EQ(b.state.triggers.sets.size(), 1u);
    const Set& set = b.set(0);
    EXPECT_EQ(set.name, std::optional<std::string>("footstep"));
    ASSERT_EQ(set.entries.size(), 1u);
    ASSERT_EQ(set.entries[0].instances.size(), 2u);
    // The upper layer's weight blends its time over the one below: 0.52 s is frame 15.6 and 0.50 s
    // is frame 15, which gives 15.15.
    EXPECT_FLOAT_EQ(set.entries[0].time, 0.25f * 15.6f + 0.75f * 15.0f);
    // This reaches frame 27, past the moments of both clips, so a second firing would show here.
    b.step(0.9f);
    ASSERT_EQ(b.fired.size(), 1u);
    EXPECT_EQ(b.fired[0].name, std::optional<std::string>("footstep"));

    // Reweighing moves the entry towards the second clip's timing.
    b.state.layers[1].weight = 1;
    // The entry stores its blended time, so a weight written straight into the layer has no effect
    // on it until `reweigh` runs.
    b.state.triggers.reweigh(b.state, 1);
    EXPECT_FLOAT_EQ(b.set(0).entries[0].time, 15.6f);
    // When the second clip goes, the entry keeps only the first clip.
    b.state.stop(second);
    ASSERT_EQ(b.set(0).entries[0].instances.size(), 1u);
}

// The clips have unequal numbers of times, so they are paired by nearness: frames 6 and 18 take
// 6.3 and 18.3. Frame 12 is left without a partner and gets an entry of its own, whose time is not
// blended.
TEST(Triggers, ThreeTimesIntoTwoEntriesMergeTheNearestPairs) {
    Book b;
    b.layer(pose::kReplace, 1, one_trigger("hit", {0.2f, 0.6f}));
    b.layer(pose::kBlend, 0.5f, one_trigger("hit", {0.21f, 0.4f, 0.61f}));
    const Set& set = b.set(0);
    ASSERT_EQ(set.entries.size(), 3u);
    std::vector<std::size_t> instances;
    for (const Entry& e : set.entries) instances.push_back(e.instances.size());
    EXPECT_EQ(instances, (std::vector<std::size_t>{2, 1, 2}));
    EXPECT_FLOAT_EQ(set.entries[0].time, 0.5f * 6.3f + 0.5f * 6.0f);
    EXPECT_FLOAT_EQ(set.entries[1].time, 12.0f);
    EXPECT_FLOAT_EQ(set.entries[2].time, 0.5f * 18.3f + 0.5f * 18.0f);
}

TEST(Triggers, MatchingLetsANearerEntryTakeOverAPartner) {
    // Entries at frames 15 and 24; new times at frames 21, 60 and 25.5. Entry 0
    // first takes 21, entry 1 takes it over and then prefers 25.5, and entry 0
    // gets 21 back in the next pass.
    Book b;
    b.layer(pose::kReplace, 1, one_trigger("t", {0.5f, 0.8f}));
    // An empty trigger list gives a playing channel with a handle while leaving the set with the
    // first clip's entries alone.
    const std::uint32_t h = b.layer(pose::kBlend, 0.5f, {});
    // The list goes straight to `match_times` and is not installed. Its times are out of order on
    // purpose: result i belongs to time i of the list, not to the i-th time in ascending order.
    const TriggerList list{{0.7f, 2.0f, 0.85f}, "t"};
    const auto matched = match_times(b.state, b.set(0), list, h, 0, 30);
    ASSERT_EQ(matched.size(), 3u);
    EXPECT_EQ(matched[0], std::optional<std::size_t>(0));
    // Frame 60 is the one left over, because two entries can take at most two of the three times.
    EXPECT_EQ(matched[1], std::nullopt);
    EXPECT_EQ(matched[2], std::optional<std::size_t>(1));
}

TEST(Triggers, SeparateClipsAndNonBlendingLayersNeverShare) {
    struct Case {
        const char* what;
        std::uint32_t blend;
        std::uint32_t flags;
    };
    for (const Case& c : {Case{"separate flag", pose::kBlend, play::kLoop | play::kSeparate},
                          Case{"additive layer", pose::kAdd, play::kLoop}}) {
        SCOPED_TRACE(c.what);
        Book b;
        b.layer(pose::kReplace, 1, one_trigger("t", {0.5f}));
        b.layer(c.blend, 0.5f, one_trigger("t", {0.52f}), 1, c.flags);
        // Both clips still use one set, as their names are equal; what they don't share is the
        // entry. Frames 15 and 15.6 would be merged on a blending layer, as the footstep test
        // shows.
        ASSERT_EQ(b.set(0).entries.size(), 2u);
        EXPECT_EQ(b.set(0).entries[0].time, 15.0f);
        EXPECT_FLOAT_EQ(b.set(0).entries[1].time, 15.6f);
        // Frame 18 lies past both entries, and as they are separate, each reports its own firing.
        b.step(0.6f);
        EXPECT_EQ(b.fired.size(), 2u);
    }
}

TEST(Triggers, AnEmptiedSetFreesItsPlaceForTheNextName) {
    Book b;
    const std::uint32_t a = b.layer(pose::kReplace, 1, one_trigger("a", {0.1f}));
    b.layer(pose::kReplace, 1, one_trigger("b", {0.1f}));
    b.state.stop(a);
    // The vector keeps its length when a set empties, so "b" stays at index 1 and "c" can later
    // take index 0.
    ASSERT_EQ(b.state.triggers.sets.size(), 2u);
    EXPECT_FALSE(b.state.triggers.sets[0]);
    b.layer(pose::kReplace, 1, one_trigger("c", {0.1f}));
    ASSERT_EQ(b.state.triggers.sets.size(), 2u);
    EXPECT_EQ(b.set(0).key, std::optional<std::string>("c"));
}

// A missing name acts as a key of its own: two lists without a name compare equal and join the
// same set.
TEST(Triggers, NamelessListsShareOneSet) {
    Book b;
    b.layer(pose::kReplace, 1, {{{0.1f}, std::nullopt}});
    b.layer(pose::kBlend, 1, {{{0.5f}, std::nullopt}});
    ASSERT_EQ(b.state.triggers.sets.size(), 1u);
    EXPECT_FALSE(b.set(0).key);
}

TEST(Triggers, RecomputeRearmsAFiredEntryThatMovedAhead) {
    Book b;
    b.layer(pose::kReplace, 1, one_trigger("t", {0.5f}));
    // With weight 0 the second clip joins the entry without moving it, so it stays at frame 15
    // although the clip's own moment is at frame 27.
    b.layer(pose::kBlend, 0, one_trigger("t", {0.9f}));
    b.step(0.55f);  // fired at frame 15; the channel is at frame 16.5
    ASSERT_EQ(b.fired.size(), 1u);
    // Weight 1 moves the entry to frame 27, more than 3 frames ahead: it re-arms.
    b.state.layers[1].weight = 1;
    b.state.triggers.reweigh(b.state, 1);
    EXPECT_FALSE(b.set(0).entries[0].fired);
    // A small move back does not.
    b.step(0.35f);
    ASSERT_EQ(b.fired.size(), 2u);
    // The entry moves to 0.9 × 27 + 0.1 × 15 = 25.8, behind the channel at frame 27, so it has to
    // stay fired or the same moment would be reported again.
    b.state.layers[1].weight = 0.9f;
    b.state.triggers.reweigh(b.state, 1);
    EXPECT_TRUE(b.set(0).entries[0].fired);
}

TEST(Triggers, SeekMarksPassedMomentsFiredAndBackwardJumpsRearm) {
    Book b;
    const std::uint32_t h = b.layer(pose::kReplace, 1, one_trigger("t", {0.2f, 0.5f}));
    // The entries are at frames 6 and 15, so a jump from 0 to 10 passes the first alone. `seek`
    // has no output list: passed moments are marked without being reported.
    b.state.triggers.seek(b.state, h, 0, 10);
    EXPECT_TRUE(b.set(0).entries[0].fired);
    EXPECT_FALSE(b.set(0).entries[1].fired);
    // The jump ends exactly on the first entry's frame, and that entry must be ready to fire
    // again.
    b.state.triggers.seek(b.state, h, 20, 6);
    EXPECT_FALSE(b.set(0).entries[0].fired);
}

TEST(Triggers, FromBtfCopiesNamesAndTimes) {
    std::vector<zvk_formats::btf::Trigger> file(2);
    file[0].values = {0.25f, 0.75f};
    file[0].name = "Step";
    // This trigger's name is left unset, which must come out as no name.
    file[1].values = {1.0f};
    const auto lists = TriggerList::from_btf(file);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].times, (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(lists[0].name, std::optional<std::string>("Step"));
    EXPECT_FALSE(lists[1].name);
}

}  // namespace
}  // namespace zvk_anim::trigger
