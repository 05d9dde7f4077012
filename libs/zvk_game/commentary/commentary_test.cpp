/*
 * Checks the commentary from match event to sound. The `MatchEvents` tests script a match, collect
 * the posts and compare ids and values exactly; they use no banks, so nothing is spoken there.
 * Which posts appear depends on a generator with a fixed start, so the order and number of events
 * in a test decide its expected values. The `Speaking` tests open the game data, hand ready-made
 * lines to `update` and look at the voices, the log and the rendered samples.
 */
#include "zvk_game/commentary/commentary.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"
#include "testing/run_command.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scripted_match.hpp"
#include "zvk_game/commentary/speech_io.hpp"
#include "zvk_game/commentary/setup.hpp"
#include "zvk_audio/output.hpp"

namespace {

namespace zc = zvk_game::commentary;
using zvk_sim::world::EventKind;
using zc::Post;
using Posts = std::vector<Post>;

// Without tables or a record the pair of commentators follows from the stadium: "england" gives 5
// and "brk_sum" gives 2.
zc::Setup carrow_vask(std::string_view stadium = "england") {
    return zc::setup("Carrow", "vask", stadium, nullptr, nullptr, 0);
}

TEST(CommentarySetup, CodesBitsAndPairs) {
    EXPECT_EQ(zc::team_code("Carrow"), 1u);
    EXPECT_EQ(zc::team_code("ENGLAND"), 6u);
    EXPECT_EQ(zc::team_code("xyz"), 0u);
    // The bit is not simply one shifted by the code less one: codes 2 and 3 swap places, giving 4
    // and 2, while 13 gives 1 << 12. Code 0, an unknown team, has no bit, so it can match no mask.
    EXPECT_EQ(zc::team_bit(2), 4u);
    EXPECT_EQ(zc::team_bit(3), 2u);
    EXPECT_EQ(zc::team_bit(13), 1u << 12);
    EXPECT_EQ(zc::team_bit(0), 0u);
    EXPECT_EQ(zc::stadium_number("BRK_WIN"), 1u);
    EXPECT_EQ(zc::stadium_number("skyhop"), 11u);
    EXPECT_EQ(zc::stadium_number("moon"), 0u);

    EXPECT_EQ(carrow_vask("brk_sum").pair(), 2u);
    EXPECT_EQ(carrow_vask().pair(), 5u);
    // The tables give the ids C1 and C2 their names, and field 6 of the record refers to them by
    // id. C1 makes the setup `listed`, C2 does not. Field 4 gives the index: "ger" is 3, and an
    // unknown text falls to 14.
    const auto tables = zvk_game::ccs::Tables::parse(
        "ccs.addccscharacteritem C1 Tovin\nccs.addccscharacteritem C2 harnemy\n");
    zvk_game::ccs::Record r;
    r.fields[4] = "ger";
    r.fields[6] = "C1";
    const auto s = zc::setup("a", "b", "france", &tables, &r, 0x0100);
    EXPECT_EQ(s.pair(), 3u);
    EXPECT_TRUE(s.listed);
    EXPECT_EQ(s.code_index, 3u);
    EXPECT_EQ(s.team_flags, 0x0100);
    r.fields[6] = "C2";
    r.fields[4] = "nowhere";
    const auto t = zc::setup("a", "b", "france", &tables, &r, 0);
    EXPECT_EQ(t.pair(), 4u);
    EXPECT_FALSE(t.listed);
    EXPECT_EQ(t.code_index, 14u);
    EXPECT_EQ(zc::commentators(2), (std::pair<std::string_view, std::string_view>{"QZ", "XJ"}));
}

// The LCG from 0x4D41524B by v = v * 69069 + 41: 2160571704 (mod 3 = 0),
// 4183291393, 418319350 (even), 654184999 (mod 3 = 1), 847742052 (even),
// 3701610557 (odd), 21332482 (even), then alternately odd and even.
class MatchEvents : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: `m` refers into `sm`, and the player
    // indices are read through `m`, so `sm` must stay first. The fixture is rebuilt for each test,
    // which also puts the generator of `c` back to its start.
    zvk_testing::ScriptedMatch sm;
    zvk_sim::world::Match& m = sm.match();
    zc::Commentary c = zc::Commentary::create(carrow_vask(), {}, {});
    std::size_t c0 = m.teams[0].chasers[0], c1 = m.teams[0].chasers[1];
    std::size_t v0 = m.teams[1].chasers[0], k1 = m.teams[1].keeper;
};

// Events are written by number in these tests, as the ids of the expected posts are.
EventKind kind(int n) { return static_cast<EventKind>(n); }

TEST_F(MatchEvents, EveryKindPostsItsLinesInOrder) {
    m.players[c0].pos = {0, 0, 0};
    m.players[c0].vel = {1, 0, 0};
    m.players[c1].pos = {30, 0, 0};
    sm.event(kind(1), 0, c0, c1);   // LCG 1 (mod 3 = 0): a long pass straight on, bits 1
    sm.event(kind(4), 0, c0);       // LCG 2 odd: nothing said
    sm.event(kind(4), 0, c0);       // LCG 3 even
    sm.event(kind(5), k1, 0, 0, 9); // LCG 4 (mod 3 = 1); the keeper is no chaser
    sm.event(kind(10), 0, c0);      // the first possession opens
    sm.event(kind(17), 0, v0);      // LCG 5 even: a restart
    sm.event(kind(2), v0);          // LCG 6 odd: same side, nothing
    sm.event(kind(2), c0);          // LCG 7 even: a turnover
    sm.event(kind(11), 1);
    // Posts compare by id and all their values, so a missing, extra or reordered post fails here.
    EXPECT_EQ(c.event_posts(m), (Posts{
                                    {3, {2, 1, 2, 1, 2, 0x2000}},
                                    {5, {0, 2, 1, 1, 2}},
                                    {7, {2, 1, 4, 64, 2, 0}},
                                    {8, {}},
                                    {14, {1, 2, 2, 4, 1}},
                                    {30, {2, 2, 32, 4}},
                                }));
    EXPECT_EQ(c.event_posts(m), Posts{});  // handled already

    // Goals: each after an involvement whose odd LCG says nothing, so that
    // the goal's even one adds the reaction.
    const auto goal = [&](std::size_t team, std::int32_t s0, std::int32_t s1) {
        // `event_posts` sees the match as it stands when it is called, so the scores and both
        // events must be in place before it. Each call uses two draws, which keeps the odd and
        // even turns in step from one goal to the next.
        sm.scores(s0, s1);
        sm.event(kind(4), 0, team == 0 ? c0 : v0);
        sm.goal(static_cast<zvk_sim::Index>(team));
        return c.event_posts(m);
    };
    // Among goals of the same team only the fifth, sixth and eighth values of post 15 change. For
    // the first team at 0:0 they are 1, 2 and 1; at 90:40 they are 8, 16 and 32.
    EXPECT_EQ(goal(0, 0, 0), (Posts{{4, {2, 1, 1, 2}}, {15, {2, 1, 4, 8, 1, 2, 2, 1, 1}}}));
    EXPECT_EQ(goal(1, 10, 0), (Posts{{4, {1, 4, 1, 2}}, {15, {1, 4, 1, 1, 4, 2, 2, 0, 1}}}));
    EXPECT_EQ(goal(1, 10, 30), (Posts{{4, {1, 4, 1, 2}}, {15, {1, 4, 1, 1, 0, 4, 2, 4, 1}}}));
    EXPECT_EQ(goal(0, 20, 40), (Posts{{4, {2, 1, 1, 2}}, {15, {2, 1, 4, 8, 2, 4, 2, 0, 1}}}));
    EXPECT_EQ(goal(0, 70, 40), (Posts{{4, {2, 1, 1, 2}}, {15, {2, 1, 4, 8, 16, 8, 2, 8, 1}}}));
    EXPECT_EQ(goal(0, 90, 40), (Posts{{4, {2, 1, 1, 2}}, {15, {2, 1, 4, 8, 8, 16, 2, 32, 1}}}));

    // Specials only where asked for.
    sm.event(kind(8), 0, c0);
    EXPECT_EQ(c.event_posts(m), Posts{});
    zc::Setup with = carrow_vask();
    with.specials = true;
    // A new commentary has handled nothing yet and reads the match's events from the beginning.
    // That is why only the last two of its posts are compared below.
    zc::Commentary s = zc::Commentary::create(with, {}, {});
    sm.event(kind(9), 1, v0);
    // 9999 is no player's index, yet the event still makes a post, with 0x80000000 as its first
    // value.
    sm.event(kind(8), 0, 9999);
    const Posts special = s.event_posts(m);
    ASSERT_GE(special.size(), 2u);
    EXPECT_EQ(special[special.size() - 2], (Post{35, {1u << 26, 4, 1, 4}}));
    EXPECT_EQ(special.back(), (Post{35, {0x80000000u, 1, 128, 4}}));

    // Seeker races go by the low byte of e1; then the end.
    sm.event(kind(20), 1, 0);
    // 0x104 has the low byte 4, so it gives post 9 just as the plain 4 below does, for the other
    // side. The two special events added above are also new to `c`, which passes over them because
    // its setup leaves specials off.
    sm.event(kind(20), 0x104, 1);
    sm.event(kind(20), 4, 0);
    sm.event(kind(20), 7, 0);
    sm.event(kind(14));
    EXPECT_EQ(c.event_posts(m), (Posts{{23, {1, 32, 4, 2}}, {9, {1, 32, 4, 2}}, {9, {4, 32, 4, 1}}, {13, {}}}));

    // The race lead changing hands, then the new leader boosting.
    sm.race(5.0, 2.0);
    EXPECT_EQ(c.event_posts(m), Posts{});
    sm.race(2.0, 5.0);
    EXPECT_EQ(c.event_posts(m), (Posts{{22, {4, 32, 4, 1}}}));
    sm.boosting(1, true);
    EXPECT_EQ(c.event_posts(m), (Posts{{24, {4, 32, 4, 1}}}));
    EXPECT_EQ(c.event_posts(m), Posts{});
}

// Each fresh commentary's first LCG value is a multiple of 3, so every
// pass speaks; its bits tell crosses from long and short passes.
TEST_F(MatchEvents, PassBitsByTheDirectionAgainstTheFlight) {
    struct Case {
        double to_x, to_z, vel_x, vel_z;
        std::uint32_t bits;
    };
    // The passer flies along x in the first four rows. A receiver 30 to the side gives 8 or 4 by
    // the sign of z; one straight ahead gives 1 at a distance of 30 and 2 at 10. A passer standing
    // still has no direction to cross, and the 30 counts as long. The height of 5 is the same in
    // all rows.
    for (const Case& k : std::vector<Case>{{0, 30, 1, 0, 8}, {0, -30, 1, 0, 4}, {30, 0, 1, 0, 1}, {10, 0, 1, 0, 2},
                                           {30, 0, 0, 0, 1}}) {
        zvk_testing::ScriptedMatch fresh;
        auto& f = fresh.match();
        const std::size_t a = f.teams[1].chasers[0], b = f.teams[1].chasers[2];
        f.players[a].pos = {0, 0, 0};
        f.players[a].vel = {k.vel_x, 0, k.vel_z};
        f.players[b].pos = {k.to_x, 5, k.to_z};
        fresh.event(kind(1), 0, a, b);
        // Created after the event was added, but it still sees the event, since it starts from the
        // first one.
        zc::Commentary one = zc::Commentary::create(carrow_vask(), {}, {});
        EXPECT_EQ(one.event_posts(f), (Posts{{3, {1, 4, 2, k.bits, 2, 0x2000}}})) << k.to_x << " " << k.to_z;
    }
}

TEST_F(MatchEvents, CatchCueNeedsACatchByTheLeadingTeam) {
    const std::string cue = "ON_AUDIO_SPEECH_NRB01CATCHKLM";
    sm.scores(0, 30);
    EXPECT_EQ(c.trigger_posts(cue, m), Posts{});
    sm.event(kind(20), 2, 1);
    // Called for its effect on `c`: the catching team is noted while the events are worked
    // through, and the cue below relies on it. The posts themselves do not matter here.
    c.event_posts(m);
    // The lower-case ending shows that the cue is matched without regard to case. The bare prefix
    // below names no cue, and once the catching team is behind, the full cue is silent too.
    EXPECT_EQ(c.trigger_posts("ON_AUDIO_SPEECH_NRB01catchklm", m), (Posts{{21, {1, 4, 32, 4}}}));
    EXPECT_EQ(c.trigger_posts("ON_AUDIO_SPEECH_", m), Posts{});
    sm.scores(30, 0);
    EXPECT_EQ(c.trigger_posts(cue, m), Posts{});
}

TEST_F(MatchEvents, IntroAndResultLines) {
    zc::Commentary home = zc::Commentary::create(carrow_vask("brk_sum"), {}, {});
    Posts want{{0, {1, 1, 8, 8}}, {16, {8, 1}}};
    // The intro files post 20 ten times over. The cutscene and the cue give the same list from one
    // commentary, so making the intro posts does not use anything up.
    for (int i = 0; i < 10; ++i) want.push_back({20, {0}});
    EXPECT_EQ(home.cutscene_posts("SchIntV2", m), want);
    EXPECT_EQ(home.trigger_posts("ON_AUDIO_SPEECH_NRB01INTROV3", m), want);

    EXPECT_EQ(c.cutscene_posts("OutroSch", m), Posts{});  // level
    sm.scores(100, 40);
    // LCG 1 is 2160571704, not a multiple of 5.
    EXPECT_EQ(c.cutscene_posts("OutroSch", m), (Posts{{31, {2, 2, 4, 4, 2, 8}}}));
    // The result line depends on the team flags and the cutscene: with flag 1 and "WinWorld" the
    // first value is 256, where the plain setup had 2. A cutscene name that is not known posts
    // nothing.
    zc::Setup flagged = carrow_vask();
    flagged.team_flags = 0x0001;
    zc::Commentary f = zc::Commentary::create(flagged, {}, {});
    EXPECT_EQ(f.cutscene_posts("WinWorld", m), (Posts{{31, {256, 1, 1, 4, 0, 1}}}));
    EXPECT_EQ(f.cutscene_posts("nothing", m), Posts{});
}

TEST_F(MatchEvents, FilterStopsAfterTheResultAndKeepsTheIntroInOrder) {
    // These calls build on one another and cannot be reordered. 16 is refused until 0 has been let
    // through, a second 20 straight after the first is refused, and 31 closes the commentary, so
    // that 9 gets nothing. The number returned is the context the engine then holds variants
    // against.
    EXPECT_EQ(c.filter(16), std::nullopt);
    EXPECT_EQ(c.filter(0), 2);
    EXPECT_EQ(c.filter(16), 0);
    EXPECT_EQ(c.filter(20), 2);
    EXPECT_EQ(c.filter(20), std::nullopt);
    EXPECT_EQ(c.filter(4), 0);
    EXPECT_EQ(c.filter(14), std::nullopt);
    EXPECT_EQ(c.filter(43), std::nullopt);  // match number 0 is even
    EXPECT_EQ(c.filter(31), 0);
    EXPECT_EQ(c.filter(9), std::nullopt);

    zc::Commentary e = zc::Commentary::create(carrow_vask(), {}, {});
    // Once the end event is worked off, ordinary lines such as 5 are refused while 13 passes. Here
    // 31 has to wait until 21 has been let through.
    sm.event(kind(14));
    e.event_posts(m);
    EXPECT_EQ(e.filter(5), std::nullopt);
    EXPECT_EQ(e.filter(13), 0);
    EXPECT_EQ(e.filter(31), std::nullopt);
    EXPECT_EQ(e.filter(21), 0);
    EXPECT_EQ(e.filter(31), 0);
    EXPECT_EQ(e.filter(22), std::nullopt);
}

TEST_F(MatchEvents, MentionsRememberTheLastTwoPairs) {
    sm.event(kind(4), 0, c0);
    sm.event(kind(4), 0, c0);  // LCG 2 odd, LCG 3 even: (1, 1) pushed
    c.event_posts(m);
    const zvk_formats::speech::Entry player{1, 3, 0};
    // Set means the value was not remembered, Clear that it was. The two places are written in
    // turn: 1 goes to the first, 2 to the second, 4 to the first again. By then 1 is forgotten, so
    // asking for it once more gives Set.
    EXPECT_EQ(c.mention(player, 1), zc::Mention::Set);
    EXPECT_EQ(c.mention(player, 1), zc::Mention::Clear);
    EXPECT_EQ(c.mention(player, 2), zc::Mention::Set);
    EXPECT_EQ(c.mention(player, 4), zc::Mention::Set);  // over (1, 1)
    EXPECT_EQ(c.mention(player, 1), zc::Mention::Set);
    EXPECT_EQ(c.mention({2, 3, 0}, 1), zc::Mention::Set);
    EXPECT_EQ(c.mention({2, 0, 0}, 1), zc::Mention::Clear);
    EXPECT_EQ(c.mention({3, 1, 0}, 1), zc::Mention::Clear);
}

// Speaking over the game data's banks and an offline mixer.
class Speaking : public zvk_testing::game_data::Suite {
protected:
    // The library is opened from the file system, so the order matters. Both are optionals because
    // the data directory is opened here and not when the fixture is constructed.
    void SetUp() override {
        vfs.emplace(zvk_assets::vfs::Vfs::open(data_dir->path()).value());
        library.emplace(zvk_audio::library::Library::open(*vfs).value());
    }
    zc::Commentary load() {
        auto c = zc::Commentary::load(*vfs, *library, carrow_vask());
        EXPECT_TRUE(c);
        return std::move(*c);
    }
    // A line of the first two clips of bank `b`.
    static zc::Line line(std::uint16_t id, std::size_t b, std::size_t first = 0) {
        return zc::Line{{{b, first}, {b, first + 1}}, id};
    }
    std::optional<zvk_assets::vfs::Vfs> vfs;
    std::optional<zvk_audio::library::Library> library;
    zvk_audio::SharedMixer mixer{22050};
};

TEST_F(Speaking, CuesCutTheLineAndOnlyTheLastIsSpoken) {
    zvk_testing::ScopedEnv env;
    env.set("ZVK_AUDIO_LOG", "1");
    zc::Commentary c = load();
    ASSERT_FALSE(c.engine().banks.empty());
    c.update({line(4, 0)}, *library, *vfs, mixer);
    const auto first = c.voice();
    ASSERT_TRUE(first);
    // The second clip waits on the same voice.
    ASSERT_EQ(mixer.lock()->voices().size(), 1u);
    EXPECT_EQ(mixer.lock()->voices()[0].queue.size(), 1u);

    testing::internal::CaptureStderr();
    // Both lines are pending in one update, but the log holds the second alone, with clips 4 and
    // 5. The whole of stderr is compared, so any trace of the first line would fail.
    c.update({line(3, 0, 2), line(4, 0, 4)}, *library, *vfs, mixer);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string label = c.engine().banks[0].label;
    EXPECT_EQ(err, "commentary: GOAL_SCORED: " + label + " 4, " + label + " 5\n");
    ASSERT_TRUE(c.voice());
    // A new line gets a new voice instead of joining the queue of the old one, which is cut at
    // once.
    EXPECT_NE(*c.voice(), *first);
    EXPECT_FALSE(mixer.lock()->is_playing(*first));
    EXPECT_TRUE(mixer.lock()->is_playing(*c.voice()));
    c.stop(mixer);
    EXPECT_FALSE(c.voice());
    EXPECT_TRUE(mixer.lock()->voices().empty());
}

// What a reviewer hears: a line's clips one after the other on one voice of
// an offline output at twice their rate, written out as a WAV file.
TEST_F(Speaking, ALinesClipsPlayBackToBackIntoAWavFile) {
    if (!zvk_testing::have_program("soxi") || !zvk_testing::have_program("sox")) GTEST_SKIP() << "no sox";
    zc::Commentary c = load();
    ASSERT_FALSE(c.engine().banks.empty());
    const zc::Line said = line(4, 0);
    // Fetched separately to learn how many frames the voice should last. The rate check below
    // matters because the factor of two at the end holds only for 22050 against 44100.
    const auto clips = zc::fetch(c.engine(), said, *library, *vfs, false);
    ASSERT_EQ(clips.size(), 2u);
    std::size_t clip_frames = 0;
    for (const auto& clip : clips) {
        ASSERT_EQ(clip->rate, 22050u);
        clip_frames += clip->frames();
    }

    auto out = zvk_audio::output::Output::offline(44100);
    c.update({said}, *library, *vfs, *out.mixer);
    ASSERT_TRUE(c.voice());
    ASSERT_EQ(out.mixer->lock()->voices().size(), 1u);
    // A frame at a time, so that the count stops with the voice.
    zvk_formats::ovra_audio::Pcm heard{{}, 2, 44100};
    std::array<float, 2> frame{};
    // Stops after 20 seconds of sound at the latest, so a voice that does not end fails the test
    // instead of hanging it.
    for (std::size_t k = 0; k < 44100 * 20; ++k) {
        frame = {};
        out.mixer->lock()->render(frame);
        // Checked after rendering and before storing, so the frame in which the voice turns out to
        // have ended is not counted.
        if (!out.mixer->lock()->is_playing(*c.voice())) break;
        for (const float x : frame)
            heard.samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f)));
    }
    EXPECT_TRUE(out.mixer->lock()->voices().empty());

    dir.write("line.wav", heard.to_wav());
    const auto wav = path("line.wav");
    const auto frames = zvk_testing::run_command("soxi -s " + zvk_testing::shell_quoted(wav.string()));
    ASSERT_EQ(frames.status, 0) << frames.output;
    // soxi prints the samples per channel, which is the number of frames. A gap between the clips
    // or a lost tail would change it.
    EXPECT_EQ(frames.output, std::to_string(clip_frames * 2) + "\n");
    // sox writes its statistics to stderr, hence the redirection.
    const auto stat = zvk_testing::run_command("sox " + zvk_testing::shell_quoted(wav.string()) + " -n stat 2>&1");
    ASSERT_EQ(stat.status, 0) << stat.output;
    const std::size_t at = stat.output.find("RMS     amplitude:");
    ASSERT_NE(at, std::string::npos) << stat.output;
    // The label searched for is 18 characters long, so the number starts right behind it. The
    // limit catches a file of the right length that holds silence.
    EXPECT_GT(std::strtod(stat.output.c_str() + at + 18, nullptr), 0.001) << stat.output;
}

TEST_F(Speaking, AClipThatCannotBeFetchedIsLeftOut) {
    zc::Commentary loaded = load();
    auto events = loaded.engine().events;
    auto banks = loaded.engine().banks;
    ASSERT_GE(banks.size(), 2u);
    // One bank now names a data file that does not exist, while its clip list stays intact. The
    // engine can still choose such a clip; it fails when the sound is fetched.
    banks[1].data_file = "zq\\missing.dat";
    zc::Commentary c = zc::Commentary::create(carrow_vask(), std::move(events), std::move(banks));
    testing::internal::CaptureStderr();
    c.update({zc::Line{{{0, 0}, {1, 0}}, 4}}, *library, *vfs, mixer);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("speech: ")) << err;
    ASSERT_TRUE(c.voice());
    EXPECT_EQ(mixer.lock()->voices()[0].queue.size(), 0u);

    // A line of nothing but missing clips starts no voice.
    testing::internal::CaptureStderr();
    // The update still ends the voice of the previous line, so none is left afterwards.
    c.update({zc::Line{{{1, 0}}, 4}}, *library, *vfs, mixer);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(c.voice());
}

TEST_F(Speaking, WithoutBanksTheCommentaryLoadsAndSaysNothing) {
    const auto copy = path("data");
    // Works on a copy, because the bank headers are deleted next and the shared game data must
    // stay whole. The event file remains, so loading succeeds with 0 banks.
    std::filesystem::copy(data_dir->path(), copy, std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(copy / "Audio/English/hdr");
    auto bare = zvk_assets::vfs::Vfs::open(copy).value();
    testing::internal::CaptureStderr();
    auto c = zc::Commentary::load(bare, *library, carrow_vask());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "commentary: ZQ and XQ, 0 banks\n");
    ASSERT_TRUE(c);
    zvk_testing::ScriptedMatch sm;
    c->file(c->cutscene_posts("IntIntV1", *sm));
    for (int i = 0; i < 5; ++i) c->update({}, *library, bare, mixer);
    EXPECT_FALSE(c->voice());
    EXPECT_TRUE(mixer.lock()->voices().empty());
}

}  // namespace
