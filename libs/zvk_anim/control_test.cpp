/*
 * Runs the animation controller, its front-end puppet and the set decoder on small clips and files
 * built in memory. A typical case plays clips on slots, moves time on, then reads the slots,
 * records, layers and gathered events. Two clocks are involved: update_slots takes milliseconds
 * and moves weights, fades and slot states, while step takes seconds and plays the clips on, which
 * brings triggers and ends. Events gather across calls until a case clears the list, so several
 * expectations cover more than one update. The last case counts allocations and therefore needs a
 * warm-up first.
 */
#include "zvk_anim/control.hpp"

#include <gtest/gtest.h>

#include "testing/btf_writer.hpp"
#include "testing/fas_writer.hpp"
#include "testing/alloc_counter.hpp"
#include "zvk_anim/test_clips.hpp"

namespace zvk_anim::control {
namespace {

using fixture::data;
using fixture::one_trigger;

// The rate is fixed at 30 frames per second, so frames convert easily: 0 to 15 lasts 0.5 s and 0
// to 30 lasts 1 s. The default clip is empty, enough for cases that look only at slots and events.
SetClip set_clip(const std::string& name, std::int32_t first, std::int32_t last,
                 std::vector<trigger::TriggerList> triggers = {}, std::optional<Clip> clip = Clip{}) {
    return {name, data(std::move(triggers), std::move(clip)), first, last, 30};
}

// Keeps the events of one kind in the order they were reported, so expectations about transitions
// are not disturbed by triggers or ends in the same list.
template <class T>
std::vector<T> only(const std::vector<Event>& events) {
    std::vector<T> out;
    for (const Event& e : events) {
        if (const T* t = std::get_if<T>(&e)) out.push_back(*t);
    }
    return out;
}

// Set 0 holds Idle, Run and Throw as clips 0, 1 and 2. The pool has slots times per_slot records,
// 6 by default, and slot 3 is the first that does not exist.
Control two_clips(std::size_t slots = 3, std::size_t per_slot = 2) {
    Control c(slots, per_slot);
    c.sets.push_back({set_clip("Idle", 0, 30), set_clip("Run", 0, 30), set_clip("Throw", 0, 15)});
    return c;
}

TEST(Control, NewGivesRecordIItsLayerIAndAllRecordsFree) {
    const Control c(13, 2);
    ASSERT_EQ(c.records.size(), 26u);
    for (std::size_t i = 0; i < 26; ++i) EXPECT_EQ(c.records[i].layer, i);
    EXPECT_EQ(c.free.size(), 26u);
    EXPECT_EQ(c.slots[12].state, kIdle);
    EXPECT_EQ(c.slots[12].weight, 1.0f);
}

// Names match without regard to case, and the second set supplies set number 1. For "Long" that
// gives clip 1 shifted by 7, plus set 1, under the all-ones top bits. Its length counts from the
// first frame: (70 - 10) / 30 = 2 s.
TEST(Control, FindAndSeconds) {
    Control c = two_clips();
    c.sets.push_back({set_clip("a", 0, 1), set_clip("Long", 10, 70)});
    const auto run = c.find("RUN");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->id, 0xFFFC0000u | (1u << 7) | 0u);
    EXPECT_EQ(c.find("long")->id, 0xFFFC0000u | (1u << 7) | 1u);
    EXPECT_EQ(c.seconds("Long"), std::optional<float>(2.0f));
    EXPECT_FALSE(c.find("nothing"));
    EXPECT_FALSE(c.seconds("nothing"));
}

// A known name returns its clip id even when the slot is missing, so a returned id does not prove
// that something plays. No record may leave the pool on either path.
TEST(Control, PlayOfAnUnknownNameOrOnAMissingSlotPlaysNothing) {
    Control c = two_clips();
    EXPECT_EQ(c.play("missing", 0, kReplace, 0, 1, 0, std::nullopt), kNotFound);
    EXPECT_EQ(c.play("Run", 0, kReplace, 3, 1, 0, Listen{1, 0}), c.find("Run")->id);
    EXPECT_EQ(c.free.size(), 6u);
    for (const Slot& s : c.slots) EXPECT_EQ(s.state, kIdle);
}

// Starting is reported late: play only puts the slot in kStarted, and the next update_slots emits
// kWasStarted and moves it on to kPlaying.
TEST(Control, ReplaceStartsTheSlotAndTheNextUpdateReportsIt) {
    Control c = two_clips();
    c.play("Idle", play::kLoop, kReplace, 1, 1, 0, std::nullopt);
    const Slot& s = c.slots[1];
    ASSERT_EQ(s.records.size(), 1u);
    EXPECT_EQ(s.state, kStarted);
    EXPECT_EQ(c.records[s.records[0]].weight, 1.0f);
    EXPECT_EQ(c.records[s.records[0]].queued, 1u);
    std::vector<Event> events;
    c.update_slots(events, 10);
    EXPECT_EQ(only<Transition>(events), (std::vector<Transition>{{1, kWasStarted}}));
    EXPECT_EQ(s.state, kPlaying);
}

// The rate is 1 / 500 per millisecond, so 250 ms bring the new record to 0.5 and another 250 ms to
// 1. Until then its layer blends over the old one; at the end the old record is released and the
// layer takes the slot's own mode.
TEST(Control, CrossFadeOver500msFreesTheOldRecord) {
    Control c = two_clips();
    c.play("Idle", play::kLoop, kReplace, 0, 1, 0, std::nullopt);
    std::vector<Event> events;
    c.update_slots(events, 10);
    c.play("Run", play::kLoop, kCrossFade, 0, 1, 0, std::nullopt);
    const Slot& s = c.slots[0];
    ASSERT_EQ(s.records, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(s.state, kCrossFading);
    EXPECT_EQ(c.state.layers[1].blend, pose::kBlend);
    events.clear();
    c.update_slots(events, 250);
    EXPECT_EQ(c.records[1].weight, 0.5f);
    EXPECT_EQ(c.state.layers[1].weight, 0.5f);
    EXPECT_TRUE(events.empty());
    c.update_slots(events, 250);
    EXPECT_EQ(only<Transition>(events), (std::vector<Transition>{{0, kCrossFaded}}));
    EXPECT_EQ(s.records, (std::vector<std::size_t>{1}));
    EXPECT_EQ(s.state, kPlaying);
    EXPECT_EQ(c.state.layers[1].blend, s.mode);
    // A released record joins the back of the free list and its channel is emptied, so its next
    // user does not inherit the old clip.
    EXPECT_EQ(c.free.back(), 0u);
    EXPECT_TRUE(c.state.channel(c.handle(0))->entries.empty());
    events.clear();
    c.update_slots(events, 250);
    EXPECT_TRUE(events.empty());
}

// While a slot fades in it is in mode 2, so that even its bottom record blends with what lies
// below; replacing at a partial weight would hide the lower slots. Mode 1 returns once the weight
// is full. The list is not cleared between the two updates, hence kWasStarted comes first.
TEST(Control, FadeInOver250msEndsInModeOneAndFadeOutReports) {
    Control c = two_clips();
    c.play("Idle", play::kLoop, kReplace, 2, 1, 0, std::nullopt);
    Slot& s = c.slots[2];
    s.weight = 0;
    c.fade_in(2, 250);
    EXPECT_EQ(s.mode, 2u);
    std::vector<Event> events;
    c.update_slots(events, 125);
    EXPECT_EQ(s.weight, 0.5f);
    c.update_slots(events, 125);
    EXPECT_EQ(only<Transition>(events), (std::vector<Transition>{{2, kWasStarted}, {2, kFadedIn}}));
    EXPECT_EQ(s.weight, 1.0f);
    EXPECT_EQ(s.mode, 1u);
    EXPECT_EQ(c.state.layers[s.records[0]].blend, pose::kReplace);

    events.clear();
    c.fade_out(2, 100);
    // The two updates add up to 120 ms against a fade of 100 ms, so the weight has to stop at 0
    // instead of going below it.
    c.update_slots(events, 60);
    c.update_slots(events, 60);
    EXPECT_EQ(only<Transition>(events), (std::vector<Transition>{{2, kFadedOut}}));
    EXPECT_EQ(s.weight, 0.0f);
}

// A fade of 0 ms has no finite rate per millisecond, so it must complete by itself, even in an
// update that passes no time. Neither slot plays a clip: slot fades run without records.
TEST(Control, FadeOverNoTimeCompletesAtTheNextUpdate) {
    for (const float ms : {0.0f, 16.0f}) {
        Control c = two_clips();
        c.slots[0].weight = 0.3f;
        c.fade_in(0, 0);
        c.fade_out(1, 0);
        std::vector<Event> events;
        c.update_slots(events, ms);
        EXPECT_EQ(c.slots[0].weight, 1.0f) << ms;
        EXPECT_EQ(c.slots[1].weight, 0.0f) << ms;
        EXPECT_EQ(only<Transition>(events), (std::vector<Transition>{{0, kFadedIn}, {1, kFadedOut}}));
    }
}

// With one slot and two records the pool is empty after the first cross-fade, so each further one
// has to take a record that is still in use.
TEST(Control, CrossFadesWithoutAFreeRecordStealTheWeakest) {
    Control c = two_clips(1, 2);
    c.sets.push_back({set_clip("D", 0, 30)});
    std::vector<Event> events;
    c.play("Idle", play::kLoop, kReplace, 0, 1, 0, std::nullopt);
    const auto clip_on = [&](std::size_t record) { return c.state.channel(c.handle(record))->entries.front().clip_id; };

    c.play("Run", play::kLoop, kCrossFade, 0, 1, 0, std::nullopt);
    c.update_slots(events, 100);
    EXPECT_TRUE(c.free.empty());
    // Run has risen for 100 ms and stands at 100 / 500 = 0.2 against Idle's 1, so record 1 is the
    // one taken over, and the order of the slot's records does not change.
    c.play("Throw", play::kLoop, kCrossFade, 0, 1, 0, std::nullopt);
    EXPECT_EQ(c.slots[0].records, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(clip_on(1), c.find("Throw")->id);
    EXPECT_EQ(clip_on(0), c.find("Idle")->id);
    c.update_slots(events, 100);

    c.records[0].weight = 0.1f;  // now the oldest is the weakest
    // Taking the oldest record also moves it to the top of the stack, hence {1, 0}. Record 1,
    // still rising until now, becomes steady, since only the newest record rises.
    c.play("D", play::kLoop, kCrossFade, 0, 1, 0, std::nullopt);
    EXPECT_EQ(c.slots[0].records, (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(clip_on(0), c.find("D")->id);
    EXPECT_EQ(clip_on(1), c.find("Throw")->id);
    EXPECT_EQ(c.records[1].fade, kSteady);
    EXPECT_EQ(c.records[0].fade, kRising);
    // Layers follow the slot's records, the newest on top.
    EXPECT_EQ(c.state.order.back(), 0u);
}

// Queuing on a busy slot adds a second entry to the newest record's channel and takes no new
// record. Throw lasts 15 / 30 = 0.5 s, so a step of 0.6 s passes its end and Run becomes the front
// entry.
TEST(Control, QueueFollowsTheNewestRecordsClip) {
    Control c = two_clips();
    c.play("Throw", 0, kQueue, 0, 1, 0, std::nullopt);  // idle slot: starts at once
    ASSERT_EQ(c.slots[0].records.size(), 1u);
    c.play("Run", play::kLoop, kQueue, 0, 1, 0, std::nullopt);
    const std::size_t r = c.slots[0].records[0];
    EXPECT_EQ(c.records[r].queued, 2u);
    std::vector<Event> events;
    c.step(events, 0.6f);
    EXPECT_EQ(c.state.channel(c.handle(r))->entries.front().clip_id, c.find("Run")->id);
}

// Listeners belong to a slot and compare only the clip number, not the set. Throw and OtherThrow
// are both clip 2 of their sets, so a listener placed for one also reports the other. The reported
// id joins the clip part of the played id to the remaining bits of the record's handle.
TEST(Control, ListenersReportEndsByClipNumberAcrossSets) {
    Control c = two_clips();
    c.sets.push_back({set_clip("x", 0, 5), set_clip("y", 0, 5), set_clip("OtherThrow", 0, 6)});
    const std::uint32_t id = c.play("Throw", 0, kReplace, 1, 1, 0, Listen{42, 3});
    std::vector<Event> events;
    c.step(events, 0.6f);
    const auto ended = only<Ended>(events);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].slot, 1u);
    EXPECT_EQ(ended[0].key, 42u);
    EXPECT_EQ(ended[0].id, (id & play::kClipPart) | (c.handle(c.slots[1].records[0]) & ~play::kClipPart));

    // The record gave its clip back: the next update returns it to the pool.
    c.update_slots(events, 10);
    EXPECT_TRUE(c.slots[1].records.empty());
    EXPECT_EQ(c.slots[1].state, kIdle);

    events.clear();
    // Places run from 0 to 7, so key 7 is not stored while the clip still plays. The end, after 6
    // / 30 = 0.2 s, is reported under key 42, whose listener outlived the slot's return to idle.
    c.play("OtherThrow", 0, kReplace, 1, 1, 0, Listen{7, 8});  // place 8 does not exist
    c.step(events, 0.3f);
    EXPECT_EQ(only<Ended>(events).size(), 1u);
    EXPECT_EQ(only<Ended>(events)[0].key, 42u);
    // Another slot's clip with that number reports nothing.
    events.clear();
    c.play("Throw", 0, kReplace, 2, 1, 0, std::nullopt);
    c.step(events, 0.6f);
    EXPECT_TRUE(only<Ended>(events).empty());
}

TEST(Control, SeekFlagPassesOverTheSkippedTriggers) {
    for (const bool seek : {true, false}) {
        SCOPED_TRACE(seek);
        Control c(1, 2);
        c.sets.push_back({set_clip("Clip", 0, 60, one_trigger("t", {0.5f, 1.5f}))});
        c.play("Clip", seek ? play::kSeek : 0u, kReplace, 0, 1, 30, std::nullopt);
        EXPECT_EQ(c.state.channel(c.handle(0))->time, 30.0f);
        std::vector<Event> events;
        c.step(events, 0.1f);
        const auto fired = only<trigger::Fired>(events);
        if (seek) {
            EXPECT_TRUE(fired.empty());
        } else {
            ASSERT_EQ(fired.size(), 1u);
            EXPECT_FLOAT_EQ(fired[0].delay, 0.5f);
        }
        events.clear();
        c.step(events, 0.45f);
        EXPECT_EQ(only<trigger::Fired>(events).size(), 1u);
    }
}

// The long step passes both triggers, 0.5 s in Walk and 0.52 s in Jog. They share a name and lie
// close together while the two clips overlap, so a single footstep is reported.
TEST(Control, FootstepsOfACrossFadeFireOnce) {
    Control c(1, 2);
    c.sets.push_back({set_clip("Walk", 0, 30, one_trigger("footstep", {0.5f})),
                      set_clip("Jog", 0, 30, one_trigger("footstep", {0.52f}))});
    c.play("Walk", play::kLoop, kReplace, 0, 1, 0, std::nullopt);
    std::vector<Event> events;
    c.update_slots(events, 0);
    c.play("Jog", play::kLoop, kCrossFade, 0, 1, 0, std::nullopt);
    c.update_slots(events, 125);  // the jog at weight 0.25
    events.clear();
    c.step(events, 0.9f);
    ASSERT_EQ(only<trigger::Fired>(events).size(), 1u);
}

// A step of no time must still evaluate, so that a clip shows in the pose as soon as it is played.
TEST(Control, StepEvaluatesAnInstalledPoseEvenWithoutTime) {
    Control c(1, 2);
    c.sets.push_back({set_clip("Pose", 0, 30, {}, fixture::channel_clip(1, 0, {3, 0, 0}))});
    c.pose = fixture::flat_pose(2);
    c.play("Pose", play::kLoop, kReplace, 0, 1, 0, std::nullopt);
    std::vector<Event> events;
    c.step(events, 0);
    EXPECT_EQ(c.pose->translations[0], (pose::F3{3, 0, 0}));
}

TEST(Control, NumbersThatNameNothingAreIgnored) {
    Control c = two_clips();
    c.play("Idle", play::kLoop, kReplace, 0, 1, 0, std::nullopt);
    const auto before_free = c.free;
    const auto before_order = c.state.order;
    c.attach(0, 99);
    c.attach(99, 1);
    c.release(0, 99);
    c.release(99, 0);
    // Releasing checks the owner as well as the range: a valid record named together with the
    // wrong slot must stay where it is.
    c.release(1, 0);  // record 0 belongs to slot 0
    c.release_all(99);
    c.fade_in(99, 10);
    c.fade_out(99, 10);
    c.set_mode(99, 1);
    c.set_speed(99, 2);
    c.play_on(99, c.find("Run")->id, 0, 1, 0);
    // This id decodes to set 127 and clip 2047, which no set here holds, so the channel of the
    // free record 1 stays empty.
    c.play_on(1, 0xFFFFFFFF, 0, 1, 0);
    EXPECT_FALSE(c.take(99));
    EXPECT_EQ(c.free, before_free);
    EXPECT_EQ(c.state.order, before_order);
    EXPECT_EQ(c.slots[0].records, (std::vector<std::size_t>{0}));
    EXPECT_TRUE(c.state.channel(c.handle(1))->entries.empty());
}

// The direction stays in the play flags: a reversed clip keeps a positive speed.
TEST(Control, SetSpeedChangesTheNewestClip) {
    Control c = two_clips();
    c.play("Idle", play::kLoop | play::kReverse, kReplace, 0, 1, 0, std::nullopt);
    c.set_speed(0, 2);
    EXPECT_EQ(c.state.channel(c.handle(0))->entries.front().speed, 2.0f);
}

TEST(Character, DefaultAndFirstUpdate) {
    Character ch;
    EXPECT_EQ(ch.control.slots.size(), 13u);
    EXPECT_EQ(ch.control.records.size(), 26u);
    EXPECT_EQ(ch.control.slots[0].mode, 2u);
    EXPECT_EQ(ch.control.slots[1].mode, 2u);
    EXPECT_EQ(ch.control.slots[2].mode, 1u);
    std::uint32_t seed = 0;
    std::vector<Event> events;
    // The wander value starts equal to its target, so the first update draws a new one. From seed
    // 0 the generator's next state is 2531011, whose bits from 16 up give 38, and the target
    // becomes 38 / 32767 * 0.5.
    ch.update(seed, events, 40);
    EXPECT_EQ(seed, 2531011u);
    EXPECT_EQ(ch.wander_target, 38.0f / 32767.0f * 0.5f);
    EXPECT_EQ(ch.wander, 0.1f);  // a draw does not move it
    EXPECT_EQ(ch.control.slots[1].weight, 0.0f);  // fade 0
    EXPECT_EQ(ch.control.slots[0].weight, 1.0f);
    // It now falls towards the target and stops there with a new draw.
    for (int i = 0; i < 20; ++i) ch.update(seed, events, 100);
    EXPECT_NE(seed, 2531011u);
}

// The fade rate is per second: 2 * 0.25 s = 0.5. The second update would reach 1.5 and has to stop
// at the target. Slot 1 then weighs the full wander value and slot 0 the remainder, so the two sum
// to 1.
TEST(Character, FadeRisesToItsTargetAndWeighsSlotOne) {
    Character ch;
    ch.fade_target = 1;
    ch.fade_rate = 2;
    std::uint32_t seed = 0;
    std::vector<Event> events;
    ch.update(seed, events, 250);
    EXPECT_EQ(ch.fade, 0.5f);
    ch.update(seed, events, 500);
    EXPECT_EQ(ch.fade, 1.0f);
    EXPECT_FLOAT_EQ(ch.control.slots[1].weight, ch.wander);
    EXPECT_FLOAT_EQ(ch.control.slots[0].weight, 1 - ch.wander);
}

// --- decode_set ---

std::vector<std::uint8_t> two_anims(std::uint32_t second_tag = zvk_testing::fas::kKeyed) {
    namespace wf = zvk_testing::fas;
    wf::Set set;
    wf::Anim run;
    run.name = "Run";
    run.first_frame = 2;
    run.end_frame = 20;
    run.fps = 30;
    wf::KeyedChannel ch;
    ch.bone = 1;
    ch.keys = {{100, 0, 0}, {200, 0, 0}};
    ch.times = {0, 10};
    run.codecs[0].keyed = {ch};
    wf::Anim walk = run;
    walk.name = "Walk";
    // Only the second codec of the second animation takes the given tag, so an unsupported one
    // fails after Run has already been decoded.
    walk.codecs[1].tag = second_tag;
    if (second_tag != zvk_testing::fas::kKeyed) walk.codecs[1].streamed = {{0, 0, {1, 2, 3}}};
    set.anims = {run, walk};
    return wf::write(set);
}

TEST(DecodeSet, ClipsGetTheTriggersOfTheListNamedLikeThem) {
    const auto bytes = two_anims();
    const auto set = zvk_formats::fas::Fas::parse(bytes);
    ASSERT_TRUE(set) << set.error().text();
    zvk_testing::btf::Btf file;
    zvk_testing::btf::Trigger step;
    step.name = "step";
    step.values = {0.25f, 0.75f};
    // Both "RUN" and "run" match the clip Run when case is ignored; the earlier list has to win,
    // which shows as one trigger instead of none. Walk has no list and gets no triggers.
    file.lists = {{"other", {}}, {"RUN", {step}}, {"run", {}}};
    const auto btf = zvk_formats::btf::Btf::parse(zvk_testing::btf::write(file));
    ASSERT_TRUE(btf) << btf.error().text();

    const auto clips = decode_set(*set, &*btf, nullptr);
    ASSERT_TRUE(clips) << clips.error().text();
    ASSERT_EQ(clips->size(), 2u);
    const SetClip& run = (*clips)[0];
    EXPECT_EQ(run.name, std::optional<std::string>("Run"));
    EXPECT_EQ(run.first, 2);
    EXPECT_EQ(run.last, 20);
    EXPECT_EQ(run.fps, 30.0f);
    ASSERT_TRUE(run.clip && run.clip->clip);
    EXPECT_EQ(run.clip->clip->rotations.size(), 1u);
    ASSERT_EQ(run.clip->triggers.size(), 1u);
    EXPECT_EQ(run.clip->triggers[0].times, (std::vector<float>{0.25f, 0.75f}));
    EXPECT_TRUE((*clips)[1].clip->triggers.empty());

    const auto without = decode_set(*set, nullptr, nullptr);
    ASSERT_TRUE(without);
    EXPECT_TRUE((*without)[0].clip->triggers.empty());
}

// One bad clip fails the whole set: Run decodes, yet no partial table comes back.
TEST(DecodeSet, ReturnsTheFirstDecodingError) {
    const auto bytes = two_anims(0x1234);
    const auto set = zvk_formats::fas::Fas::parse(bytes);
    ASSERT_TRUE(set) << set.error().text();
    const auto clips = decode_set(*set, nullptr, nullptr);
    ASSERT_FALSE(clips);
    EXPECT_EQ(clips.error().text(), "codec 0x1234 not supported");
}

// --- no allocation per frame ---

Clip wide_clip(std::size_t bones) {
    Clip clip;
    clip.end_frame = 30;
    clip.fps = 30;
    for (std::size_t b = 0; b < bones; ++b) {
        for (std::size_t kind = 0; kind < 2; ++kind) {
            fixture::add_channel(clip, kind, static_cast<std::uint8_t>(b), {0.01 * double(b), 0.5, 0});
            clip.rotations.back().keys.push_back({0.2, 0.1, 0});
            clip.rotations.back().times.push_back(15);
        }
    }
    zvk_formats::fas::MorphTrack morph;
    morph.group = 3;
    morph.values = {10, 200};
    morph.times = {0, 20};
    clip.morph_tracks = {morph};
    clip.vis_tracks = {{4, {10}}};
    return clip;
}

// The setup keeps the costly paths busy while allocations are counted. The cross-fade on slot 0
// takes 36 updates of 1/72 s, so it ends, and its old record is released, after the 30 warm-up
// rounds. The 5 s fade on slot 9 outlasts all 230 updates.
TEST(Control, SteppingAndEvaluatingAllocateNothing) {
    Control c(13, 2);
    const Clip clip = wide_clip(60);
    c.sets.push_back({set_clip("Base", 0, 30, one_trigger("step", {0.2f, 0.7f}), clip),
                      set_clip("Upper", 0, 20, one_trigger("step", {0.3f}), clip),
                      set_clip("Face", 0, 25, {}, clip)});
    c.pose = fixture::flat_pose(60);
    c.play("Base", play::kLoop, kReplace, 0, 1, 0, std::nullopt);
    c.play("Upper", play::kLoop, kReplace, 4, 1, 0, Listen{1, 0});
    c.play("Face", play::kLoop, kReplace, 9, 1, 0, std::nullopt);
    c.play("Upper", play::kLoop, kCrossFade, 0, 1, 0, std::nullopt);
    c.fade_in(9, 5000);
    std::vector<Event> events;
    events.reserve(256);
    for (int i = 0; i < 30; ++i) {  // let every scratch list grow
        events.clear();
        c.update_slots(events, 1000.0f / 72);
        c.step(events, 1.0f / 72);
    }
    std::size_t seen = 0;
    zvk_testing::start_counting();
    for (int i = 0; i < 200; ++i) {
        events.clear();
        c.update_slots(events, 1000.0f / 72);
        c.step(events, 1.0f / 72);
        seen += events.size();
    }
    EXPECT_EQ(zvk_testing::stop_counting().allocations, 0);
    // Guards against a vacuous pass: without events, the reporting paths would not have run while
    // counting.
    EXPECT_GT(seen, 0u);
}

}  // namespace
}  // namespace zvk_anim::control
