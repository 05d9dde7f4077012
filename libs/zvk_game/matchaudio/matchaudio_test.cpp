/*
 * Runs `MatchAudio` against a scripted match and a real mixer, with sound maps written to a
 * temporary directory, and checks the recorded voices, their levels and the ticks at which they
 * come and go. `Sounds` holds the files, library and mixer; `Played` adds the script and advances
 * it once before each audio tick. The mixer moves on only when a test renders it, so one-shot
 * voices otherwise stay alive and timing depends on ticks alone. The last test checks the choice
 * of stadium folder by itself.
 */
#include "zvk_game/matchaudio/matchaudio.hpp"

#include <gtest/gtest.h>

#include "testing/audio_tree.hpp"
#include "testing/scripted_match.hpp"
#include "testing/sound_map_writer.hpp"
#include "testing/temp_dir.hpp"

namespace {

using zvk_assets::vfs::Vfs;
using zvk_game::matchaudio::Emitter;
using zvk_game::matchaudio::MatchAudio;
using zvk_sim::world::EventKind;
using zvk_testing::ScriptedMatch;
namespace wm = zvk_testing::sound_map;

// A crowd and a stadium map for "england" whose every event the match
// sounds use plays the tree's first crowd tone (looping ones loop on it).
struct Sounds {
    // The order matters: members are destroyed in reverse, so the library goes before the file
    // system it was opened from, and that before the directory. Both are optional because they can
    // be opened only after the constructor has written the files.
    zvk_testing::TempDir dir;
    std::optional<Vfs> vfs;
    std::optional<zvk_audio::library::Library> library;
    zvk_audio::SharedMixer mixer{44100};
    zvk_game::audio::Faders faders;

    Sounds() {
        for (const auto& f : zvk_testing::audio_tree::write_audio_tree()) dir.write(f.path, f.bytes);
        wm::Map map;
        map.banks = {{"sfx\\crowd"}};
        std::vector<wm::Event> events;
        // These are the event ids the tests can hear. The same map is written under both names, so
        // crowd emitters and stadium emitters such as 7 (id 65) and 8 (id 27) find theirs.
        for (std::uint32_t id : {15u, 18u, 19u, 20u, 27u, 29u, 31u, 65u}) events.push_back({id, {{{{1, 65535}}, {}, {}}}, {}});
        map.groups = {{events, {}}};
        dir.write("Audio/Stadium/england/crowd.map", wm::write_map(map));
        dir.write("Audio/Stadium/england/stadium.map", wm::write_map(map));
        vfs = Vfs::open(dir.path()).value();
        library = zvk_audio::library::Library::open(*vfs).value();
    }
    zvk_game::matchaudio::Context cx() { return {*library, *vfs, mixer, faders}; }
    bool playing(zvk_audio::mixer::VoiceId id) { return mixer.lock()->is_playing(id); }
};

// `has` asks the class's own record, not the mixer; `Sounds::playing` asks the mixer. Ticks made
// here pass no pad.
struct Played {
    Sounds sounds;
    ScriptedMatch s;
    MatchAudio m{"Audio/Stadium/england"};
    void tick(std::uint32_t n = 1) {
        for (std::uint32_t i = 0; i < n; ++i) {
            s.advance();
            m.tick(sounds.cx(), *s, nullptr);
        }
    }
    bool has(Emitter e) const { return m.voices.contains(e); }
};

TEST(MatchAudio, PlayReplacesTheEmittersVoiceAndSetsItsFade) {
    Sounds sounds;
    // Name and group faders multiply, hence the gain of 0.25 expected below.
    sounds.faders = {{"CrowdLow", 0.5f}, {"Crowd", 0.5f}};
    MatchAudio m("Audio/Stadium/england");
    m.play(sounds.cx(), 0, 18, 1.0f, 0.0f);
    const auto first = m.voices.at(0).id;
    m.play(sounds.cx(), 0, 18, 0.0f, 1000.0f);
    EXPECT_FALSE(sounds.playing(first));
    const auto& v = m.voices.at(0);
    EXPECT_EQ(v.level, 0.0f);
    EXPECT_EQ(v.step, 1.0f / 24.0f);
    EXPECT_EQ(v.gain, 0.25f);
    auto p = sounds.mixer.lock()->params(v.id);
    EXPECT_EQ(p->gain, 0.0f);
    EXPECT_TRUE(p->looping);
    // 10 ms is 0.24 ticks, rounded to 0 and raised to 1, so the whole way from 0.5 to 1.0 is a
    // single step of 0.5.
    m.play(sounds.cx(), 3, 15, 0.5f, 10.0f);  // still one tick
    EXPECT_EQ(m.voices.at(3).step, 0.5f);
    m.play(sounds.cx(), 3, 15, 0.25f, 0.0f);  // no fade: full level
    EXPECT_EQ(m.voices.at(3).level, 1.0f);
    EXPECT_EQ(m.voices.at(3).step, 0.0f);
    // An event the map lacks, and a map that does not exist, play nothing silently.
    ::testing::internal::CaptureStderr();
    m.play(sounds.cx(), 9, 99, 1.0f, 0.0f);
    m.play(sounds.cx(), 13, 6, 1.0f, 0.0f);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(m.voices.contains(9));
    EXPECT_FALSE(m.voices.contains(13));
    // The fade reaches 1.0 after 24 ticks.
    for (int i = 0; i < 24; ++i) m.apply_fades(*sounds.mixer.lock());
    EXPECT_EQ(m.voices.at(0).level, 1.0f);
    EXPECT_EQ(m.voices.at(0).step, 0.0f);
    EXPECT_EQ(sounds.mixer.lock()->params(m.voices.at(0).id)->gain, 0.25f);
}

TEST(MatchAudio, OpeningSoundsOnTheFirstTickOnly) {
    Played r;
    r.tick();
    EXPECT_TRUE(r.has(0));
    const auto low = r.m.voices.at(0).id;
    r.tick();
    // An unchanged voice id shows that the low bed was not started a second time.
    EXPECT_EQ(r.m.voices.at(0).id, low);
}

TEST(MatchAudio, GoalSoundsAndTheirDelayedHornCheerAndFades) {
    for (const zvk_sim::Index scorer : {0u, 1u}) {
        Played r;
        r.tick();
        r.s.goal(scorer);
        r.tick();
        const std::uint64_t goal = r.m.ticks;
        EXPECT_TRUE(r.has(3));
        EXPECT_TRUE(r.has(8));
        // The high bed joins only for scorer 0; the other goal sounds are the same for both.
        EXPECT_EQ(r.has(2), scorer == 0);
        EXPECT_FALSE(r.has(6));
        EXPECT_FALSE(r.has(7));
        std::optional<std::uint64_t> horn, cheer;
        std::map<Emitter, std::uint64_t> fade_start, gone;
        // 200 ticks cover the slowest case: the horn at 12 at the latest, its fade 96 later and
        // its end 23 after that, 131 in all.
        while (r.m.ticks < goal + 200) {
            r.tick();
            for (const Emitter e : {3, 6, 7, 8}) {
                const auto v = r.m.voices.find(e);
                if (v == r.m.voices.end()) {
                    // The delayed emitters 6 and 7 have no voice at first, so their absence counts
                    // as an end only once they have been heard.
                    if (!gone.contains(e) && (e == 3 || e == 8 || (e == 6 && cheer) || (e == 7 && horn)))
                        gone[e] = r.m.ticks;
                    continue;
                }
                if (e == 6 && !cheer) cheer = r.m.ticks;
                if (e == 7 && !horn) horn = r.m.ticks;
                if (v->second.step < 0 && !fade_start.contains(e)) fade_start[e] = r.m.ticks;
            }
        }
        ASSERT_TRUE(cheer && horn);
        EXPECT_EQ(*cheer, goal + 5);
        EXPECT_GE(*horn, goal + 5);
        EXPECT_LE(*horn, goal + 12);
        for (const auto& [e, start] : {std::pair<Emitter, std::uint64_t>{6, *cheer}, {7, *horn}}) {
            // The fade takes its first step in the tick that sets it, so steps 1 to 24 fall on
            // ticks 96 to 119 after the start.
            EXPECT_EQ(fade_start[e], start + 96) << int(e);
            EXPECT_EQ(gone[e], start + 96 + 23) << int(e);  // 24 fade steps, the last one at level 0
        }
        // The cheer and the explosion do not fade: still sounding, unrendered.
        EXPECT_FALSE(fade_start.contains(3));
        EXPECT_FALSE(fade_start.contains(8));
        EXPECT_TRUE(r.has(3));
        EXPECT_TRUE(r.has(8));
    }
}

TEST(MatchAudio, HolderChangesRestartTheLowBed) {
    Played r;
    r.tick();
    r.s.goal(0);
    r.tick();
    ASSERT_TRUE(r.has(2));
    const auto low = r.m.voices.at(0).id;
    const auto cheer = r.m.voices.at(3).id;
    // To team 1 in a kick-off tick: no tackle sound.
    r.s.holder(1);
    r.s.event(EventKind::Restart, 1);
    r.tick();
    // The low bed restarts and the high bed stops even at a kick-off; only the reaction to the new
    // side is left out.
    EXPECT_NE(r.m.voices.at(0).id, low);
    EXPECT_FALSE(r.has(2));
    EXPECT_FALSE(r.has(5));
    EXPECT_EQ(r.m.voices.at(3).id, cheer);
    // Otherwise a change to team 1 is a tackle, to team 0 a cheer.
    r.s.holder(0);
    r.tick();
    EXPECT_NE(r.m.voices.at(3).id, cheer);
    r.s.holder(1);
    r.tick();
    EXPECT_TRUE(r.has(5));
    EXPECT_EQ(r.m.holder_team, 1u);
}

TEST(MatchAudio, CrowdBedsFollowTheZoneAndFadeDownOverTheirTicks) {
    Played r;
    r.s.holder(0);
    r.s.ball(-20.0, 0.0);  // forward half: the middle bed swells
    r.tick();
    ASSERT_TRUE(r.has(1));
    r.tick(30);
    EXPECT_EQ(r.m.voices.at(1).level, 1.0f);
    const auto mid = r.m.voices.at(1).id;
    r.s.ball(20.0, 0.0);  // own half: down over 72 ticks
    // The first of these ticks sees the new zone and already takes a step, so after 71 steps of
    // -1/72 about 1/72 is left, and the next tick removes the voice.
    r.tick(71);
    ASSERT_TRUE(r.has(1));
    EXPECT_GT(r.m.voices.at(1).level, 0.0f);
    r.tick();
    EXPECT_FALSE(r.has(1));
    EXPECT_FALSE(r.sounds.playing(mid));
    // The attack zone brings the high bed, a cheer and the horns.
    r.s.ball(-140.0, 0.0);
    r.tick();
    EXPECT_TRUE(r.has(1));
    EXPECT_TRUE(r.has(2));
    EXPECT_TRUE(r.has(4));
}

TEST(MatchAudio, StopSilencesEverythingAndForgetsThePendingHorn) {
    Played r;
    r.tick();
    r.s.goal(1);
    r.tick();
    r.m.stop(r.sounds.mixer);
    EXPECT_TRUE(r.m.voices.empty());
    EXPECT_TRUE(r.sounds.mixer.lock()->voices().empty());
    // Long enough to pass the due ticks of both queued sounds, 5 for the cheer and at most 12 for
    // the horn.
    for (int i = 0; i < 130; ++i) {
        r.tick();
        ASSERT_FALSE(r.has(7));
        ASSERT_FALSE(r.has(6));
    }
}

TEST(MatchAudio, AVoiceThatEndsIsDroppedAtTheNextFadeStep) {
    Played r;
    r.tick();
    r.s.goal(1);
    r.tick();
    // Rendering is what brings the one-shots to their end; the tick after it then finds them no
    // longer playing and drops them.
    std::vector<float> buffer(2 * 44100);
    r.sounds.mixer.render(buffer);  // the one-shots end, the low bed loops
    r.tick();
    EXPECT_FALSE(r.has(3));
    EXPECT_FALSE(r.has(8));
    EXPECT_TRUE(r.has(0));
}

TEST(MatchAudio, SeekerRaceAndBoost) {
    Played r;
    r.s.match().teams[0].human = true;
    r.s.match().race_rules.boost_recharge_sweet_spot_size = 0.5;
    r.s.race(0.0, 0.0);
    r.tick();
    r.s.event(EventKind::PowerFull);
    r.tick();
    ASSERT_TRUE(r.has(19));
    EXPECT_EQ(r.m.voices.at(19).target, 0.5f);
    // The swell to half level takes 24 ticks, so 30 leave room and also show that it stays there.
    r.tick(30);
    EXPECT_EQ(r.m.voices.at(19).level, 0.5f);
    // Leads decided over more than 1.0; a change of leader cheers.
    r.s.race(5.0, 0.0);
    r.tick();
    EXPECT_EQ(r.m.race_leader, false);
    // Emitter 21 already sounded with the PowerFull event; clearing it makes a later voice proof
    // of a new cheer.
    r.m.silence(r.sounds.mixer, 21);
    // The gap is now -0.5, too small to change the leader, although seeker 1 is ahead.
    r.s.race(5.0, 5.5);
    r.tick();
    EXPECT_FALSE(r.has(21));
    r.s.race(0.0, 5.0);
    r.tick();
    EXPECT_TRUE(r.has(21));
    EXPECT_EQ(r.m.race_leader, true);
    // A seeker reaching the edge sounds the horns once.
    r.m.silence(r.sounds.mixer, 22);
    r.s.race(0.0, 5.0, -1.0, 0.0);
    r.tick();
    EXPECT_TRUE(r.m.horn0);
    EXPECT_TRUE(r.has(22));
    r.m.silence(r.sounds.mixer, 22);
    // The seeker is still at the edge and `horn0` still set, so the horns stay quiet.
    r.tick();
    EXPECT_FALSE(r.has(22));
    // The human seeker's boost and its sweet spot, silently kept while boosting.
    r.s.boosting(0, true);
    r.tick();
    EXPECT_TRUE(r.m.seeker_boosting);
    // The offset is still -1.0, outside a sweet spot of 0.5; the 0.1 set next lies inside it.
    EXPECT_FALSE(r.m.in_sweet_spot);
    r.s.race(0.0, 5.0, 0.1, 0.0);
    r.s.boosting(0, false);
    r.tick();
    EXPECT_FALSE(r.m.seeker_boosting);
    EXPECT_TRUE(r.m.in_sweet_spot);
}

TEST(MatchAudio, ChaserBoostOutsideTheRace) {
    Played r;
    // `Played::tick` passes no pad, so this test advances the script and calls the class itself.
    zvk_sim::human::Input pad;
    r.tick();
    pad.boost_held = true;
    r.s.advance();
    r.m.tick(r.sounds.cx(), *r.s, &pad);
    EXPECT_TRUE(r.m.boost_held);
    pad.boost_held = false;
    r.s.advance();
    r.m.tick(r.sounds.cx(), *r.s, &pad);
    EXPECT_FALSE(r.m.boost_held);
}

TEST(StadiumFolder, ByNameAndTheMapsThere) {
    zvk_testing::TempDir dir;
    // Only the existence of a map is checked, so any content will do. Each folder has just one of
    // the two maps, which must be enough.
    dir.write("Audio/Stadium/Brk_Sum/crowd.map", "x");
    dir.write("Audio/Stadium/chal_01/stadium.map", "x");
    dir.write("Audio/Stadium/Skyhop/crowd.map", "x");
    const Vfs vfs = Vfs::open(dir.path()).value();
    // "su" and "cha" are one letter short of their prefixes and name no folder here, so they end
    // at england like "nowhere".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SUMMER", "Audio/Stadium/Brk_Sum"}, {"brk", "Audio/Stadium/Brk_Sum"}, {"chal", "Audio/Stadium/chal_01"},
        {"Skyhop", "Audio/Stadium/Skyhop"},  {"SKYHOP", "Audio/Stadium/SKYHOP"}, {"nowhere", "Audio/Stadium/england"},
        {"su", "Audio/Stadium/england"},     {"cha", "Audio/Stadium/england"},   {"", "Audio/Stadium/england"},
    };
    for (const auto& [name, want] : cases) {
        const std::string got = zvk_game::matchaudio::stadium_folder(vfs, name);
        // The file system folds case, so the name's own spelling is kept.
        EXPECT_EQ(got, want) << name;
    }
}

}  // namespace
