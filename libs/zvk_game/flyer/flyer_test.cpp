/*
 * Drives a `Flyer` through `tick`, `event` and `update` with a clip set built from test data, then
 * reads the controller's slots and records to see which clip plays where. `make` decodes a new set
 * and a flat pose for the flyer it returns, so flyers share nothing but the cached bytes.
 * `tick_at` covers straight flight, and the tests that need banking call `tick` themselves. Slot
 * numbers 3, 4 and 5 of the controller correspond to `events[0]`, `events[1]` and `events[2]`, and
 * the checks move between the two numberings.
 */
#include "zvk_game/flyer/flyer.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "testing/flyer_data.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_game/flyer/clips.hpp"

namespace zvk_game::flyer {
namespace {

namespace ctl = zvk_anim::control;

const std::vector<std::uint8_t>& set_bytes() {
    // The bytes are built once and kept for the whole run; later calls return the same vector.
    static const std::vector<std::uint8_t> bytes = zvk_testing::flyer_data::animation_set_bytes();
    return bytes;
}

std::vector<ctl::SetClip> clip_set() {
    const auto fas = zvk_formats::fas::Fas::parse(set_bytes());
    EXPECT_TRUE(fas);
    auto clips = ctl::decode_set(*fas, nullptr, nullptr);
    EXPECT_TRUE(clips);
    return *clips;
}

// The morph list is as long as the bone list because the pose gets one zero, one one and one morph
// entry per bone.
zvk_anim::pose::Pose flat_pose() {
    const std::size_t n = zvk_testing::flyer_data::kBones;
    std::vector<zvk_anim::pose::F3> zeros(n, {0, 0, 0});
    std::vector<zvk_anim::pose::F3> ones(n, {1, 1, 1});
    std::vector<std::size_t> morphs(n, 0);
    return zvk_anim::pose::Pose(zeros, ones, morphs);
}

Flyer make(std::uint8_t kind, const Tunings& t = {}) { return Flyer(clip_set(), flat_pose(), kind, t); }

// The clip the slot's newest record plays, or "" for none.
std::string playing(const Flyer& f, std::size_t slot) {
    // A slot lists indices into the controller's shared record table, newest last, so the name
    // takes two hops: slot to record, then record to clip id.
    const ctl::Slot& s = f.control.slots[slot];
    if (s.records.empty()) return "";
    const std::uint32_t id = f.control.records[s.records.back()].clip;
    if (id == ctl::kNotFound) return "";
    // The low seven bits of the id pick the set and `clip_number` picks the clip inside it. A clip
    // without a name reads as "", the same as an empty slot.
    return f.control.sets[id & 0x7F][ctl::clip_number(id)].name.value_or("");
}

// The slot must hold a record, since `back()` on an empty list is undefined; check `playing` first
// when unsure.
float playing_speed(const Flyer& f, std::size_t slot) {
    const std::size_t record = f.control.slots[slot].records.back();
    return f.control.state.channel(f.control.handle(record))->entries.front().speed;
}

const Vec3d kForward{1, 0, 0};
const Vec3d kSide{0, 0, -1};  // (heading z, 0, -heading x)

// Velocity runs along the heading and at right angles to `kSide`, so the sideways speed is zero
// and the speed is the one thing that changes between calls.
void tick_at(Flyer& f, double speed, const Tunings& t = {}, bool holds = false, bool boost = false) {
    f.tick({speed, 0, 0}, kSide, kForward, holds, boost, t);
}

TEST(Flyer, NewPlaysTheBaseLayersCapeAndCycles) {
    const Flyer f = make(0);
    EXPECT_EQ(playing(f, 0), "med_na_na_hover_c");
    EXPECT_EQ(playing(f, 1), "med_na_na_fly_c");
    EXPECT_EQ(playing(f, 2), "med_na_na_flyright_c");
    EXPECT_EQ(playing(f, 6), "med_na_na_cape_slow_straight");
    EXPECT_EQ(playing(f, 7), "hair_cycle");
    EXPECT_EQ(playing(f, 10), "broomtail_cycle");
    for (std::size_t s : {3, 4, 5}) EXPECT_EQ(playing(f, s), "") << s;
    // The three base layers start at full weight, and the event slots stay at 0 until a request
    // fills them.
    const float weights[] = {1, 1, 1, 0, 0, 0};
    for (std::size_t s = 0; s < 6; ++s) EXPECT_EQ(f.control.slots[s].weight, weights[s]) << s;
    EXPECT_EQ(f.turn_row, std::optional<std::size_t>(4));
    EXPECT_EQ(f.motion, kCruising);
    // Beaters and the seeker read their own columns.
    EXPECT_EQ(playing(make(2), 0), "med_na_bt_hover_c");
    EXPECT_EQ(playing(make(1), 2), "sml_na_na_flyright_c");
}

TEST(Flyer, TheLobbetSwitchesTheBaseClipsOnTheNextTickUnlessAMovePlays) {
    Flyer keeper = make(0);
    tick_at(keeper, 5, {}, true);
    EXPECT_EQ(keeper.variant, 1);
    EXPECT_EQ(playing(keeper, 0), "med_na_na_hover_c_lb");
    EXPECT_EQ(playing(keeper, 1), "med_na_na_fly_c_lb");
    EXPECT_EQ(playing(keeper, 2), "med_na_na_flyright_c_lb");

    Flyer busy = make(0);
    ASSERT_TRUE(busy.event({{"throw_a"}}, 100, {}));
    tick_at(busy, 5, {}, true);
    // The new variant is recorded even while the throw keeps the old base clips in place, so the
    // two can differ for a time.
    EXPECT_EQ(busy.variant, 1);
    EXPECT_EQ(playing(busy, 0), "med_na_na_hover_c");
    EXPECT_EQ(playing(busy, 2), "med_na_na_flyright_c");
}

// What a refused request must leave as it was.
struct Snapshot {
    std::array<std::optional<EventSlot>, 3> events;
    std::size_t last_event_slot;
    bool event_active;
    std::array<std::uint8_t, 3> fades;
    bool cape_braking;
    std::vector<float> weights;
    std::vector<std::uint32_t> slot_fades, states;
    std::vector<std::vector<std::size_t>> records;
    std::vector<std::uint32_t> clips;
    std::vector<std::size_t> free;

    // Copies the state by value, so a snapshot taken before a call stays as it was while the flyer
    // changes. The clip ids are read from the whole record table, not just from records in use,
    // which also exposes a record taken and not returned.
    explicit Snapshot(const Flyer& f)
        : events(f.events), last_event_slot(f.last_event_slot), event_active(f.event_active), fades(f.fades),
          cape_braking(f.cape_braking), free(f.control.free) {
        for (const ctl::Slot& s : f.control.slots) {
            weights.push_back(s.weight);
            slot_fades.push_back(s.fade);
            states.push_back(s.state);
            records.push_back(s.records);
        }
        for (const ctl::Record& r : f.control.records) clips.push_back(r.clip);
    }
    // The defaulted comparison takes in whatever members are added here; weights must match
    // exactly, with no tolerance.
    bool operator==(const Snapshot&) const = default;
};

TEST(Flyer, RefusedRequestsChangeNothing) {
    Flyer f = make(0);
    // The rotation starts after slot 3.
    EXPECT_TRUE(f.event({{"throw_a"}}, 100, {}));
    EXPECT_TRUE(f.event({{"throw_b"}, {"throw_a"}}, 100, {}));
    EXPECT_TRUE(f.event({{"med_na_kpch_brake_c"}}, 100, {}));
    // `last_event_slot` starts at 3, so the three requests land in slots 4, 5 and then 3 again.
    EXPECT_EQ(playing(f, 4), "throw_a");
    EXPECT_EQ(playing(f, 5), "throw_b");
    EXPECT_EQ(playing(f, 3), "med_na_kpch_brake_c");
    // The brake clip came in through `event`, yet the cape changed too: a request can alter slot 6
    // as well as its own slot, which is why the snapshot holds `cape_braking`.
    EXPECT_EQ(playing(f, 6), "med_na_na_cape_slow_brake");
    // Each new request fades the others out.
    EXPECT_EQ(f.events[1]->state, kFadingOut);
    EXPECT_EQ(f.events[2]->state, kFadingOut);
    EXPECT_EQ(f.events[0]->state, kFadingIn);
    EXPECT_EQ(f.last_event_slot, 3u);
    EXPECT_EQ(f.fades, (std::array<std::uint8_t, 3>{kLayerOut, kLayerOut, kLayerOut}));

    const Snapshot busy(f);
    // Two of the three sequences are already fading out, but `busy()` is true for everything
    // except `kFinished`, so no slot is free for a fourth.
    EXPECT_FALSE(f.event({{"throw_a"}}, 100, {}));
    EXPECT_EQ(Snapshot(f), busy);

    Flyer g = make(0);
    const Snapshot fresh(g);
    // The second clip exists, but an unknown first clip is enough to refuse the whole request.
    EXPECT_FALSE(g.event({{"no_such_clip"}, {"throw_a"}}, 100, {}));
    EXPECT_FALSE(g.event({}, 100, {}));
    EXPECT_EQ(Snapshot(g), fresh);
}

TEST(Flyer, ASequencePlaysItsSecondClipWithTheSurplusCarried) {
    Flyer f = make(0);
    Triggers triggers;
    // A 1 ms fade-in is over within the first 40 ms step, so the slot is plainly `kPlaying` when
    // the checks begin.
    ASSERT_TRUE(f.event({{"throw_a"}, {"throw_b"}}, 1, {}));
    EXPECT_FLOAT_EQ(f.events[1]->length, 500.0f);
    for (int i = 0; i < 12; ++i) f.update({}, triggers, 0.04f);  // 480 ms
    EXPECT_EQ(f.events[1]->index, 0u);
    EXPECT_EQ(f.events[1]->state, kPlaying);
    // The thirteenth step reaches 520 ms against a 500 ms clip; the 20 ms left over count towards
    // the second clip, so a sequence doesn't drift with the step size.
    f.update({}, triggers, 0.04f);
    EXPECT_EQ(f.events[1]->index, 1u);
    EXPECT_NEAR(f.events[1]->elapsed, 20.0f, 1e-3f);
    EXPECT_FLOAT_EQ(f.events[1]->length, 1000.0f);
    EXPECT_EQ(playing(f, 4), "throw_b");
    EXPECT_TRUE(f.event_active);

    // The last clip ends early by the early-fade time: the base layers return.
    for (int i = 0; i < 18; ++i) f.update({}, triggers, 0.04f);  // 740 ms of 1000
    EXPECT_TRUE(f.event_active);
    f.update({}, triggers, 0.04f);
    EXPECT_FALSE(f.event_active);
    EXPECT_EQ(f.events[1]->state, kFadingOut);
    // They fade in from their targets, so the same update lands them.
    EXPECT_EQ(f.fades, (std::array<std::uint8_t, 3>{kSteady, kSteady, kSteady}));
    EXPECT_EQ(f.hover, 1.0f);
}

TEST(Flyer, SlowClipsPlaySlowerAndLastLonger) {
    Tunings t;
    t.ANIM_GLOBAL_PLAYBACK_SPEED = 2.0f;
    Flyer f = make(0, t);
    const Clip slow{"MED_NA_KPCH_THROW_PH_LB", 1.3f, 0};
    ASSERT_TRUE(f.event({slow}, 100, t));
    // The clip's own 1.3, a slow-clip factor of 0.5 and the global 2 multiply to 1.3. The length
    // divides by the same product, so 2000 ms become about 1538 and the sequence ends with its
    // clip.
    EXPECT_FLOAT_EQ(playing_speed(f, 4), 1.3f * 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(f.events[1]->length, 2000.0f / (1.3f * 0.5f * 2.0f));
    // A start frame shortens the length by its share of the clip.
    EXPECT_FLOAT_EQ(f.length({"throw_a", 1.0f, 6.0f}), 250.0f / 2.0f);
    // An unknown clip has length zero, not an error.
    EXPECT_FLOAT_EQ(f.length({"no_such_clip", 1.0f, 0}), 0.0f);
}

TEST(Flyer, BrakesNeedLittleBankingAndACooldown) {
    Flyer f = make(0);
    tick_at(f, 20);
    tick_at(f, 10);  // slowing by 10 in a tick at speed 10
    EXPECT_EQ(f.motion, kBraking);
    EXPECT_EQ(playing(f, 4), "med_na_kpch_brake_c");
    EXPECT_TRUE(f.cape_braking);
    EXPECT_EQ(f.brake_cooldown, 8u);

    // The brake ends on the first tick that fails the test.
    tick_at(f, 10);
    EXPECT_EQ(f.motion, kCruising);
    EXPECT_FALSE(f.cape_braking);
    EXPECT_EQ(f.events[1]->state, kFadingOut);
    // Ticks 2 to 7 after the attempt slow down every other tick: no brake.
    int first_brake = 0;
    for (int n = 2; n <= 9 && !first_brake; ++n) {
        // Odd ticks drop from 24 to 10 and are the ones that could brake. Those at 3, 5 and 7 fall
        // inside the cooldown, so 9 is the first to succeed. The upper speed stays below 25, where
        // the boost move would start and take an event slot.
        tick_at(f, n % 2 ? 10 : 24);
        if (f.motion == kBraking) first_brake = n;
    }
    EXPECT_EQ(first_brake, 9);

    // Banking hard: no brake, though the attempt still starts the cooldown.
    Flyer banked = make(0);
    // Here `side` equals the heading, so the full speed of 20 counts as sideways motion and the
    // bank builds up over three ticks.
    for (int i = 0; i < 3; ++i) banked.tick({20, 0, 0}, {1, 0, 0}, kForward, false, false, {});
    // Without this precondition the missing brake below could have another cause than the banking.
    ASSERT_GE(std::fabs(banked.bank), 0.2f);
    banked.tick({10, 0, 0}, {1, 0, 0}, kForward, false, false, {});
    EXPECT_NE(banked.motion, kBraking);
    EXPECT_FALSE(banked.events[1]);
}

TEST(Flyer, ABoostingSeekerShowsItsBoostMoveWhileNoOtherPlays) {
    Flyer seeker = make(1);
    tick_at(seeker, 5, {}, false, true);
    EXPECT_EQ(playing(seeker, 4), "sml_na_sk_flycrouch_c");
    EXPECT_TRUE(seeker.event_active);
    tick_at(seeker, 5, {}, false, true);
    // The rotation would put a second boost move in slot 5, so an empty `events[2]` shows that the
    // running one was not started again.
    EXPECT_FALSE(seeker.events[2]);

    Flyer busy = make(1);
    ASSERT_TRUE(busy.event({{"throw_a"}}, 100, {}));
    tick_at(busy, 5, {}, false, true);
    EXPECT_FALSE(busy.events[2]);
    // Past 25 units a second any flyer shows the boost.
    Flyer fast = make(0);
    // The boost flag is off here; speed alone brings the move up.
    tick_at(fast, 30);
    EXPECT_EQ(playing(fast, 4), "med_na_na_fly_bst_c");
}

TEST(Flyer, HostileTuningsKeepEveryWeightFiniteAndInRange) {
    Tunings zero_divisor;
    zero_divisor.BlendHairSwishValueUD = 0;
    zero_divisor.BlendBroomSwishValueUD = 0;
    Tunings damper;
    damper.FLYING_POSITION_BLEND_FACTOR_VELOCITY_DAMPER = 1.5f;
    Tunings nan;
    nan.FLYING_POSITION_BLEND_FACTOR_VELOCITY_DAMPER = std::nanf("");
    nan.BlendHairDamping = std::nanf("");
    nan.ANIM_GLOBAL_PLAYBACK_SPEED = std::nanf("");
    nan.FLYING_POSITION_BLEND_FACTOR_VELOCITY = std::nanf("");
    for (const Tunings& t : {zero_divisor, damper, nan}) {
        Flyer f = make(0, t);
        Triggers triggers;
        for (int i = 0; i < 100; ++i) {
            const double a = 0.3 * i;
            const Vec3d heading{std::cos(a), 0, std::sin(a)};
            // The heading turns 0.3 radians a tick while the speed climbs from 0 to 29 and then
            // falls to 0 at once, so the run passes through turning, boosting and hard slowing
            // under the same tunings.
            f.tick({heading[0] * (i % 30), 0, heading[2] * (i % 30)}, {heading[2], 0, -heading[0]}, heading, false,
                   false, t);
            f.update(t, triggers, 1.0f / 24);
            for (const ctl::Slot& s : f.control.slots) {
                // Comparisons with NaN are false, so the range test rejects NaN as well as values
                // outside 0 to 1.
                ASSERT_TRUE(s.weight >= 0 && s.weight <= 1) << "tick " << i << " weight " << s.weight;
            }
            ASSERT_TRUE(f.blend >= 0 && f.blend <= 1);
            ASSERT_TRUE(std::isfinite(f.hair.side) && std::isfinite(f.broom.side));
        }
        for (const auto& r : f.control.pose->rotations) {
            // Bones without a rotation in the pose have nothing to check.
            if (!r) continue;
            for (float v : *r) ASSERT_TRUE(std::isfinite(v));
        }
    }
}

}  // namespace
}  // namespace zvk_game::flyer
