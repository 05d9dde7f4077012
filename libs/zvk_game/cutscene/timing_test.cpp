/*
 * Exercises the parts of a cutscene that need no drawing, on small values built in each test:
 * trigger lists turned into segments, events, cuts and lenses; the two clocks and the event
 * windows over those segments; fades and placement matrices read from script entries; then a whole
 * `Cutscene` and single poses. Numbers reach this code as text in scripts and trigger names, so
 * many cases are odd ones such as "nan", blanks and missing values. No test depends on another.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "zvk_formats/btf.hpp"
#include "zvk_game/cutscene/cutscene.hpp"
#include "zvk_game/cutscene/placement.hpp"
#include "zvk_game/cutscene/timing.hpp"
#include "zvk_game/cutscene/triggers.hpp"

namespace {

namespace cs = zvk_game::cutscene;
using cs::Segment;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

cs::TriggerEntry entry(std::vector<cs::NamedTrigger> triggers) { return {"clip", std::move(triggers)}; }

TEST(CutsceneTriggers, SlowMotionSegmentsEndAtTheFirstEndValue) {
    // Both starts take the first OFF value, 3. The second segment thus ends before it starts and
    // adds nothing, so at cutscene time 6 the wall clock shows 6 + (1 / 0.5 - 1) * 1 = 7.
    const auto both = cs::timed(entry({{"ON_CS_SLOWMO_0.5", {2, 4}}, {"OFF_CS_SLOWMO_0.5", {3, 5}}}), "A");
    EXPECT_EQ(both.segments, (std::vector<Segment>{{2, 3, 0.5}, {4, 3, 0.5}}));
    EXPECT_TRUE(both.events.empty());
    EXPECT_NEAR(cs::wall_time(both.segments, 6), 7, 1e-12);
    // With no OFF trigger each segment ends where it starts: its span is 0 and the clock runs as
    // if it were absent.
    const auto alone = cs::timed(entry({{"ON_CS_SLOWMO_0.5", {2, 4}}}), "A");
    EXPECT_EQ(alone.segments, (std::vector<Segment>{{2, 2, 0.5}, {4, 4, 0.5}}));
    EXPECT_EQ(cs::wall_time(alone.segments, 6), 6);
    // The end must match the rest exactly, untrimmed.
    const auto spaced = cs::timed(entry({{"ON_CS_SLOWMO_ 2", {1}}, {"OFF_CS_SLOWMO_2", {3}}}), "A");
    EXPECT_EQ(spaced.segments, (std::vector<Segment>{{1, 1, 2}}));
}

TEST(CutsceneTriggers, RatesThatWouldStallTheClockAddNothing) {
    // 1e-320 is above 0, but its reciprocal is past the range of doubles, so it is turned away
    // with the others. These names do read as numbers, and so do not become events either.
    for (const char* name : {"ON_CS_SLOWMO_0", "ON_CS_SLOWMO_-1", "ON_CS_SLOWMO_nan", "ON_CS_SLOWMO_inf",
                             "ON_CS_SLOWMO_1e-320"}) {
        const auto t = cs::timed(entry({{name, {1}}, {"OFF_CS_SLOWMO_x", {2}}}), "A");
        EXPECT_TRUE(t.segments.empty()) << name;
        EXPECT_TRUE(t.events.empty()) << name;
    }
    const auto minus_inf = cs::timed(entry({{"ON_CS_SLOWMO_0.5", {-std::numeric_limits<float>::infinity(), 1}},
                                            {"OFF_CS_SLOWMO_0.5", {2}}}),
                                     "A");
    EXPECT_EQ(minus_inf.segments, (std::vector<Segment>{{1, 2, 0.5}}));

    // Given such segments anyway, the clock skips them; beside a valid one
    // the cutscene still ends and every event comes.
    const std::vector<Segment> segments{{1, 2, 0}, {1, 2, -1}, {1, 2, kNan}, {-kInf, 2, 0.5}, {1, 2, 0.5}};
    const double played = cs::wall_time(segments, 3);
    EXPECT_NEAR(played, 4, 1e-12);
    EXPECT_NEAR(cs::cutscene_time(segments, 3, played), 3, 1e-9);
    const std::vector<cs::CsEvent> events{{"A", "start", 0}, {"A", "mid", 1.5}, {"A", "end", 3}};
    // The bisection lands near 3, perhaps just below; the added 1e-6 makes sure that the event at
    // exactly 3 is inside. The start of -1 brings in the one at 0.
    EXPECT_EQ(cs::events_between(events, segments, 3, -1, played + 1e-6).size(), 3u);
}

TEST(CutsceneTriggers, EventsCamerasAndOddNames) {
    // A trigger gives one event for each of its values. "fast" is not a number, so that ON name
    // stays an ordinary event, while the camera names and the OFF name give none.
    const auto t = cs::timed(entry({{"ON_AUDIO_CHEER", {0, 1.5f}},
                                    {"ON_CS_SLOWMO_fast", {2}},
                                    {"CS_CAM_CUT", {1}},
                                    {"CS_CAM_LENS_35", {0}},
                                    {"OFF_CS_SLOWMO_fast", {3}}}),
                             "Hero");
    EXPECT_EQ(t.events, (std::vector<cs::CsEvent>{{"Hero", "ON_AUDIO_CHEER", 0}, {"Hero", "ON_AUDIO_CHEER", 1.5},
                                                   {"Hero", "ON_CS_SLOWMO_fast", 2}}));
    EXPECT_TRUE(t.segments.empty());

    // The first CS_CAM_CUT decides, even without a value: the 4 of the second is not looked at,
    // and -1 stands for no cut.
    const cs::TriggerEntry no_value{"c", {{"CS_CAM_CUT", {}}, {"CS_CAM_CUT", {4}}}};
    EXPECT_EQ(cs::cut_of(&no_value), -1.0);
    EXPECT_EQ(cs::cut_of(nullptr), -1.0);
    const cs::TriggerEntry cut{"c", {{"CS_CAM_CUT", {2, 9}}}};
    EXPECT_EQ(cs::cut_of(&cut), 2.0);
    // Blanks round the number are allowed, a name without a number is passed over for the next,
    // and 17 is left when no usable lens is found.
    const std::pair<std::vector<cs::NamedTrigger>, double> lenses[] = {
        {{{"CS_CAM_LENS_35", {0}}}, 35}, {{{"CS_CAM_LENS_x", {0}}}, 17},   {{{"CS_CAM_LENS_ 24 ", {0}}}, 24},
        {{{"CS_CAM_LENS_x", {0}}, {"CS_CAM_LENS_50", {0}}}, 50},           {{{"CS_CAM_LENS_0", {0}}}, 17},
        {{{"CS_CAM_LENS_nan", {0}}}, 17}, {{}, 17},
    };
    for (const auto& [triggers, mm] : lenses) {
        const cs::TriggerEntry e{"c", triggers};
        EXPECT_EQ(cs::lens_of(&e), mm);
    }
}

TEST(CutsceneTriggers, TableKeepsNamedTriggersAndFindsClipsInLowerCase) {
    zvk_formats::btf::Btf file;
    // The first list has a trigger without a name, which is dropped; the second list has no name
    // itself and is kept as "". "Clip_A" and "clip_a" are the same in lower case, and the search
    // gives the earlier.
    file.lists = {{"Clip_A", {{{1}, std::nullopt, "ON_X", 0}, {{2}, std::nullopt, std::nullopt, 0}}},
                  {std::nullopt, {{{3}, std::nullopt, "ON_Y", 0}}},
                  {"clip_a", {{{4}, std::nullopt, "ON_Z", 0}}}};
    std::vector<cs::TriggerEntry> table;
    cs::add_triggers(table, file);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].triggers.size(), 1u);
    EXPECT_EQ(table[1].clip, "");
    EXPECT_EQ(cs::entry_for(table, "CLIP_A"), &table[0]);
    EXPECT_EQ(cs::entry_for(table, "clip_b"), nullptr);
}

TEST(CutsceneClock, WallAndCutsceneTime) {
    const std::vector<Segment> none;
    for (const double t : {0.0, 0.7, 2.5, 3.0}) EXPECT_NEAR(cs::cutscene_time(none, 3, t), t, 1e-12);
    EXPECT_NEAR(cs::cutscene_time(none, 3, -1), 0, 1e-12);
    EXPECT_NEAR(cs::cutscene_time(none, 3, kNan), 0, 1e-12);

    const std::vector<Segment> slow{{1, 2, 0.5}};
    EXPECT_NEAR(cs::wall_time(slow, 3), 4, 1e-12);
    // Wall time 2 is one second at full speed and one at half: 1 + 0.5 = 1.5.
    EXPECT_NEAR(cs::cutscene_time(slow, 3, 2), 1.5, 1e-9);
    EXPECT_NEAR(cs::cutscene_time(slow, 3, 1), 1, 1e-9);
    // Without the limit to the length that `frame` applies.
    EXPECT_NEAR(cs::cutscene_time(slow, 3, 10), 9, 1e-9);
    // An end that is not a number stretches up to the asked time.
    EXPECT_NEAR(cs::wall_time(std::vector<Segment>{{1, kNan, 0.5}}, 3), 5, 1e-12);
}

TEST(CutsceneClock, EventsBetweenTakesTimeZeroOnlyFromTheStart) {
    // The time that is not a number fails each comparison, so "bad" is in no window. Adjoining
    // windows share the wall time 1 and still give "one" once, to the window that ends there.
    const std::vector<cs::CsEvent> events{{"A", "before", -0.5}, {"A", "zero", 0}, {"A", "half", 0.5},
                                          {"A", "one", 1}, {"A", "two", 2}, {"A", "bad", kNan}};
    const auto names = [&](double from, double to) {
        std::vector<std::string> out;
        for (const auto* e : cs::events_between(events, {}, 3, from, to)) out.push_back(e->name);
        return out;
    };
    EXPECT_EQ(names(-1, 0), (std::vector<std::string>{"before", "zero"}));
    EXPECT_EQ(names(0, 1), (std::vector<std::string>{"half", "one"}));
    EXPECT_EQ(names(0, 0), std::vector<std::string>{});
    EXPECT_EQ(names(1, 10), std::vector<std::string>{"two"});
}

cs::Block script(std::vector<std::pair<std::string, std::string>> entries) {
    return {"CUTSCENE", "t", std::move(entries)};
}

TEST(CutscenePlacement, Fades) {
    // A script without entries fades in over 0.25 s, hence 0.5 at 0.125, and does not fade out.
    const cs::Block plain = script({});
    EXPECT_EQ(cs::fade(plain, 10, 0), 1);
    EXPECT_NEAR(cs::fade(plain, 10, 0.125), 0.5, 1e-12);
    EXPECT_EQ(cs::fade(plain, 10, 0.25), 0);
    EXPECT_EQ(cs::fade(plain, 10, 9.99), 0);
    EXPECT_EQ(cs::fade(script({{"FADE_IN_INITIAL_SECS", "0"}}), 10, 0), 0);
    // A fade-out of 1 s ends at the length: it starts at 9, is half done at 9.5 and stays at 1
    // past 10.
    const cs::Block out = script({{"FADE_IN_INITIAL_SECS", " 0 "}, {"FADE_OUT_SECS", "1"}});
    EXPECT_NEAR(cs::fade(out, 10, 9.5), 0.5, 1e-12);
    EXPECT_EQ(cs::fade(out, 10, 10), 1);
    EXPECT_EQ(cs::fade(out, 10, 12), 1);
    for (const char* odd : {"nan", "inf", "-1", "x"}) {
        const cs::Block b = script({{"FADE_IN_INITIAL_SECS", odd}, {"FADE_OUT_SECS", odd}});
        for (const double t : {0.0, 0.1, 5.0, 10.0}) {
            const double f = cs::fade(b, 10, t);
            EXPECT_TRUE(f >= 0 && f <= 1) << odd << " " << t;
        }
    }
}

TEST(CutscenePlacement, Vec3ReadsCommasAndBlanks) {
    // Empty pieces vanish and do not count as 0: "0,,90" is (0, 90, 0), not (0, 0, 90). Pieces
    // that are not finite numbers vanish too, missing ones at the end are 0, and those past the
    // third are ignored.
    const std::pair<const char*, cs::Vec3> cases[] = {
        {"0,,90", {0, 90, 0}}, {"1 2 3 4", {1, 2, 3}}, {" 1.5 ,\t-2", {1.5, -2, 0}}, {"x 5 nan inf 6", {5, 6, 0}},
        {"", {0, 0, 0}},
    };
    for (const auto& [text, v] : cases) EXPECT_EQ(cs::vec3(script({{"K", text}}), "K"), v) << text;
    EXPECT_EQ(cs::vec3(script({}), "K"), (cs::Vec3{0, 0, 0}));
}

TEST(CutscenePlacement, TurnedAddsTheNamedHoopHeight) {
    const std::array<double, 6> hoops{10, 20, 30, 40, 50, 60};
    // The index counts from 0: "+2" adds 30 to the offset's 1, " 5 " adds 60. An index past the
    // end, or a text that is no plain number, adds nothing.
    const std::pair<const char*, double> cases[] = {{"+2", 31}, {"6", 1}, {"-1", 1}, {"+", 1}, {"2x", 1}, {" 5 ", 61}};
    for (const auto& [goal, y] : cases) {
        const cs::Matrix m = cs::turned(script({{"REPOSITION_OFFSET", "4 1 2"}, {"HEIGHT_RELATIVE_TO_GOAL_IDX", goal}}),
                                        hoops, 0);
        EXPECT_EQ(m[12], 4) << goal;
        EXPECT_DOUBLE_EQ(m[13], y) << goal;
        EXPECT_EQ(m[14], 2) << goal;
    }
    // 270 degrees: the x axis turns to +z.
    const cs::Matrix m = cs::turned(script({}), hoops, 270);
    EXPECT_NEAR(m[0], 0, 1e-12);
    EXPECT_NEAR(m[2], 1, 1e-12);
    EXPECT_NEAR(m[8], -1, 1e-12);
}

TEST(CutscenePlacement, PlacedFacesTheTargetFromItsOrigin) {
    const cs::Matrix m = cs::placed(script({}), {1, 2, 3}, {1, 2, 13}, std::nullopt);
    EXPECT_EQ((std::array{m[12], m[13], m[14]}), (std::array{1.0, 2.0, 3.0}));
    EXPECT_NEAR(m[8], 0, 1e-12);
    EXPECT_NEAR(m[10], 1, 1e-12);
    // Up and to the side: the z axis points at the target.
    const cs::Matrix up = cs::placed(script({}), {0, 0, 0}, {3, 4, 0}, std::nullopt);
    EXPECT_NEAR(up[8], 0.6, 1e-12);
    EXPECT_NEAR(up[9], 0.8, 1e-12);
    EXPECT_NEAR(up[10], 0, 1e-12);
    // Set back 5 on the line from the target, less the scorer's start.
    const cs::Matrix back = cs::placed(script({{"EVENT_FRAME_OFFSET", "0 0 5"}, {"REPOSITION_OFFSET", "0 0 1"}}),
                                       {0, 0, 0}, {0, 0, 20}, cs::Vec3{0, 0, 3});
    // The origin starts 5 before the target, at 20 - 5 = 15; the offset adds 1 and the scorer's
    // start takes 3 away: 13.
    EXPECT_NEAR(back[14], 13, 1e-9);
}

// The set-back origin and the right axis are divided by their lengths, as
// written, bit for bit: a multiplication by the reciprocal differs in the
// last bit in about half of these.
TEST(CutscenePlacement, PlacedDividesByTheLengths) {
    std::mt19937_64 rng(109);
    std::uniform_real_distribution<double> any(-60, 60);
    const auto length = [](double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); };
    for (int k = 0; k < 2000; ++k) {
        const cs::Vec3 at{any(rng), any(rng), any(rng)};
        const cs::Vec3 toward{any(rng), any(rng), any(rng)};
        const double set_back = any(rng);
        // `fmt` prints a double with enough digits to read back the same value, so `set_back`
        // passes through the script's text unchanged. The offset's first two numbers do not enter
        // the expected origin.
        const cs::Matrix m = cs::placed(
            script({{"EVENT_FRAME_OFFSET", fmt::format("{} {} {}", any(rng), any(rng), set_back)}}), at, toward,
            std::nullopt);
        const cs::Vec3 back{at[0] - toward[0], at[1] - toward[1], at[2] - toward[2]};
        const double l = std::max(length(back[0], back[1], back[2]), 1e-9);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(m[12 + i], toward[i] + back[i] / l * set_back) << k;
        const double fx = m[8], fz = m[10];
        const double r = std::max(length(fz, 0, -fx), 1e-9);
        ASSERT_EQ(m[0], fz / r) << k;
        ASSERT_EQ(m[2], -fx / r) << k;
    }
}

}  // namespace

namespace {

TEST(CutscenePlacement, AnchorsAndTheSoundsOfAWindow) {
    zvk_game::cutscene::Cutscene c;
    c.script = script({{"REORIENT_ANGLES", "0 90 0"}});
    const std::array<double, 6> hoops{};
    // Rounding removes the residue of sines and cosines at right angles; a resulting -0.0 still
    // equals 0.0.
    const auto x_axis = [](const cs::Matrix& m) { return std::array{std::round(m[0]), std::round(m[2])}; };
    // Team 1: 180 + 90; team 0: 90; side-on: 270 for team 0, 90 for team 1.
    EXPECT_EQ(x_axis(c.anchor(cs::anchor::Reoriented{1, hoops})), (std::array{0.0, 1.0}));
    EXPECT_EQ(x_axis(c.anchor(cs::anchor::Reoriented{0, hoops})), (std::array{0.0, -1.0}));
    // The 90 of REORIENT_ANGLES plays no part here: added to 270 it would give a full turn and the
    // axis (1, 0).
    EXPECT_EQ(x_axis(c.anchor(cs::anchor::SideOn{0, hoops})), (std::array{0.0, 1.0}));
    EXPECT_EQ(x_axis(c.anchor(cs::anchor::SideOn{1, hoops})), (std::array{0.0, -1.0}));
    c.length = 3;
    c.slow_motion = {{1, 2, 0.5}};
    c.events = {{"A", "ON_AUDIO_A", 0}, {"B", "CS_SUBT_B", 1.5}, {"A", "ON_AUDIO_C", 2.5}};
    // Wall time 2.1 is cutscene time 1.55, past the event at 1.5. The next window starts there and
    // runs to the played length, 3 + 1 = 4.
    EXPECT_EQ(c.sounds(-1, 2.1), (std::vector<std::string>{"ON_AUDIO_A", "CS_SUBT_B"}));
    EXPECT_EQ(c.sounds(2.1, c.played_length()), std::vector<std::string>{"ON_AUDIO_C"});
    EXPECT_EQ(c.anchor(cs::anchor::None{}), (cs::Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // Toward the other end from the scorer's side, without a scorer actor.
    const cs::Matrix m = c.anchor(cs::anchor::ScorerToward{{0, 5, 0}, 1});
    EXPECT_NEAR(m[8], -1, 1e-12);
    EXPECT_EQ(m[13], 5);
}

}  // namespace

namespace {

TEST(CutscenePose, ClipFramesCamerasAndBonelessNodes) {
    zvk_anim::Clip clip;
    clip.end_frame = 48;
    // 0.5 s at 24 fps is frame 12. A rate that is not finite gives frame 0, and a huge one is held
    // to the clip's last frame.
    const std::pair<float, double> rates[] = {{24, 12}, {std::nanf(""), 0}, {INFINITY, 0}, {1e30f, 48}};
    for (const auto& [fps, frame] : rates) {
        clip.fps = fps;
        EXPECT_EQ(cs::clip_frame(clip, 0.5), frame) << fps;
    }
    clip.fps = 24;
    EXPECT_EQ(cs::clip_frame(clip, 5), 48);

    const cs::Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const auto lens24 = cs::camera_of(identity, 24);
    EXPECT_NEAR(lens24.fov_y, 2 * std::atan(0.5), 1e-6);
    EXPECT_EQ(lens24.target, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(lens24.near, 0.3f);
    EXPECT_EQ(lens24.far, 4000.0f);
    // Axes of no length, or not numbers, fall back to looking along z with y up.
    cs::Matrix flat{};
    // This spoils the up axis, which starts at element 4; the forward axis, from 8, is all zeros.
    // The 2 moves the camera, so the fallback target is one ahead of it, (2, 0, 1).
    flat[5] = kNan;
    flat[12] = 2;
    const auto fallback = cs::camera_of(flat, 17);
    EXPECT_EQ(fallback.target, (std::array<float, 3>{2, 0, 1}));
    EXPECT_EQ(fallback.up, (std::array<float, 3>{0, 1, 0}));

    // A prop carried by a skeleton without bones stands at the placement.
    cs::Actor prop{true, 0, "prop", {}, zvk_anim::Rig(zvk_formats::skl::Skeleton{}), clip, "", "", {}, std::nullopt};
    cs::Matrix placement = identity;
    placement[12] = 5;
    const auto pose = cs::pose_of(prop, placement, 1.0);
    ASSERT_TRUE(pose.transform);
    EXPECT_EQ(*pose.transform, placement);
}

}  // namespace
