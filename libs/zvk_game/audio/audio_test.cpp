/*
 * Drives the audio director over an offline output and checks what it leaves behind: voices and
 * gains in the mixer, its own getters and the text on stderr. Files are written to a temporary
 * directory, opened as a Vfs and handed to Audio, so the tree must be complete before make is
 * called. Within a test the checks build on earlier calls, because voice slots, music state and
 * pending events carry over.
 */
#include "zvk_game/audio/audio.hpp"

#include <gtest/gtest.h>

#include "testing/audio_tree.hpp"
#include "testing/mix_writer.hpp"
#include "testing/sound_map_writer.hpp"
#include "testing/temp_dir.hpp"

namespace {

using zvk_assets::vfs::Vfs;
using zvk_audio::output::Output;
using zvk_game::audio::Audio;

// The shared Audio/ tree over an offline output, with an optional mix script.
struct Director {
    zvk_testing::TempDir dir;
    std::optional<Vfs> vfs;

    explicit Director(const std::optional<std::string>& mix = std::nullopt) {
        for (const auto& f : zvk_testing::audio_tree::write_audio_tree()) dir.write(f.path, f.bytes);
        if (mix) dir.write("root/audio/cli/mix.cli", *mix);
        vfs = Vfs::open(dir.path()).value();
    }
    Audio make() { return Audio::with(*vfs, Output::offline(44100)); }
};

std::string stderr_of(const std::function<void()>& work) {
    ::testing::internal::CaptureStderr();
    // GoogleTest allows one stderr capture at a time, so work must not call stderr_of itself.
    work();
    return ::testing::internal::GetCapturedStderr();
}

// The sound the music voice plays now.
zvk_audio::mixer::Sound current(Audio& a) {
    // The caller must have music, as a null player would be dereferenced here. The voice id may
    // still be empty; then nothing matches and the result is null.
    const auto voice = a.music()->voice();
    auto m = a.mixer().lock();
    for (const auto& v : m->voices())
        if (voice && v.id == *voice) return v.current;
    return nullptr;
}

TEST(Audio, OpensWithoutMixScriptOrLibraryAndSaysSo) {
    zvk_testing::TempDir empty;
    const Vfs vfs = Vfs::open(empty.path()).value();
    // Optional, so that Audio can be built inside the captured call and still be used after it.
    std::optional<Audio> a;
    const std::string err = stderr_of([&] { a.emplace(Audio::with(vfs, Output::offline(44100))); });
    EXPECT_NE(err.find("no sound effects: "), std::string::npos) << err;
    EXPECT_NE(err.find("root/audio/cli/mix.cli: "), std::string::npos) << err;
    EXPECT_FALSE(a->has_library());
    EXPECT_TRUE(a->faders().empty());
    EXPECT_FALSE(a->context());
    // Front-end sounds do nothing; a score that does not load keeps no player.
    EXPECT_EQ(stderr_of([&] { a->tick({1, 9, 26}, true); }), "");
    EXPECT_TRUE(a->mixer().lock()->voices().empty());
    EXPECT_NE(stderr_of([&] { a->select("Intl"); }).find("music Intl: "), std::string::npos);
    EXPECT_EQ(a->music(), nullptr);
}

TEST(Audio, SelectsScoresIgnoringCaseAndReportsThem) {
    Director d(zvk_testing::write_mix({{"Music", "0.5"}, {"INT", "0.5"}, {"FE", "2"}}));
    Audio a = d.make();
    EXPECT_EQ(stderr_of([&] { a.select("Intl"); }), "music: Intl\n");
    const auto first = a.music()->voice();
    ASSERT_TRUE(first);
    // The Music and INT faders multiply: 0.5 * 0.5 = 0.25. For FE below it is 0.5 * 2 = 1.
    EXPECT_EQ(a.music()->params().gain, 0.25f);
    // Naming the running score again, in another case, is a no-op: no message, and the same voice
    // id shows that it did not restart.
    EXPECT_EQ(stderr_of([&] { a.select("intl"); }), "");
    EXPECT_EQ(a.music()->voice(), first);
    EXPECT_EQ(stderr_of([&] { a.select("FE"); }), "music: FE\n");
    EXPECT_EQ(a.music()->score().name, "FE");
    EXPECT_EQ(a.music()->params().gain, 1.0f);
    EXPECT_FALSE(a.mixer().lock()->is_playing(*first));
    // The name must match the running score, so deselecting Intl leaves FE playing.
    a.deselect("intl");
    EXPECT_NE(a.music(), nullptr);
    a.deselect("fe");
    EXPECT_EQ(a.music(), nullptr);
}

TEST(Audio, OnlyTheLastEventPostedBeforeAScoreIsDelivered) {
    Director d;
    auto score = zvk_audio::music::Score::load(*d.vfs, "Intl").value();
    const auto third = score.segment(3).value();
    const auto first = score.segment(1).value();
    // Both orders run, so the result can't come from one event outranking the other. With
    // jump_last true, 0 is posted and then 1, and the third segment plays.
    for (const bool jump_last : {true, false}) {
        Audio a = d.make();
        // Event 1 jumps to the third segment at once, event 0 waits for node 0.
        a.post(jump_last ? 0 : 1);
        a.post(jump_last ? 1 : 0);
        EXPECT_EQ(a.pending_event(), jump_last ? 1u : 0u);
        (void)stderr_of([&] { a.select("Intl"); });
        EXPECT_FALSE(a.pending_event());
        EXPECT_EQ(current(a)->samples, (jump_last ? third : first)->samples) << jump_last;
    }
}

TEST(Audio, HushSilencesOnlyMusicAndNewScoresStartSilent) {
    Director d(zvk_testing::write_mix({{"Music", "0.5"}}));
    Audio a = d.make();
    a.hush(true);
    (void)stderr_of([&] { a.select("Intl"); });
    const auto voice = *a.music()->voice();
    // The voice exists while hushed, at gain 0, so lifting the hush brings the music back at its
    // fader's 0.5 without another select.
    EXPECT_EQ(a.mixer().lock()->params(voice)->gain, 0.0f);
    a.hush(false);
    EXPECT_EQ(a.mixer().lock()->params(voice)->gain, 0.5f);
    EXPECT_EQ(a.music()->params().gain, 0.5f);
    a.hush(true);
    a.tick({1}, false);  // a front-end sound still plays
    EXPECT_TRUE(a.gui_voices()[0]);
    EXPECT_EQ(a.mixer().lock()->params(*a.gui_voices()[0])->gain, 1.0f);
}

TEST(Audio, SetVolumesWritesTheBusGains) {
    Director d;
    Audio a = d.make();
    // Settings are brought into 0 to 1 before they are multiplied: 0.5 * 0.5 = 0.25, the 2.0
    // counts as 1 and gives 0.5, and the -1.0 counts as 0.
    a.set_volumes(zvk_settings::Sound{0.5f, 0.5f, 2.0f, -1.0f});
    auto m = a.mixer().lock();
    EXPECT_EQ(m->buses[2], 0.25f);
    EXPECT_EQ(m->buses[0], 0.5f);
    EXPECT_EQ(m->buses[1], 0.0f);
    EXPECT_EQ(m->master, 1.0f);
}

TEST(Audio, SharedGroupPlaysOncePerFrameAndKeepsThreeVoices) {
    Director d(zvk_testing::write_mix({{"GenGUI", "0.5"}, {"GUI", "0.5"}}));
    Audio a = d.make();
    // Four codes of one group in one tick start a single voice, at 0.5 * 0.5 = 0.25 from the two
    // faders.
    a.tick({1, 2, 3, 4}, false);
    EXPECT_EQ(a.mixer().lock()->voices().size(), 1u);
    const auto oldest = *a.gui_voices()[0];
    EXPECT_EQ(a.mixer().lock()->params(oldest)->gain, 0.25f);
    a.tick({7}, false);
    a.tick({5}, false);
    const auto second = *a.gui_voices()[1];
    const auto third = *a.gui_voices()[2];
    // With three voices held, a fourth stops the oldest and the others move down: second goes from
    // slot 1 to 0, third from 2 to 1.
    a.tick({1}, false);
    EXPECT_FALSE(a.mixer().lock()->is_playing(oldest));
    EXPECT_EQ(*a.gui_voices()[0], second);
    EXPECT_EQ(*a.gui_voices()[1], third);
    EXPECT_EQ(a.mixer().lock()->voices().size(), 3u);
    // A slot whose voice ended is used again first.
    {
        // The inner scope releases the mixer lock before the next tick needs it. Stopping third
        // frees slot 1, and the new voice lands there.
        auto m = a.mixer().lock();
        m->stop(third);
    }
    a.tick({1}, false);
    EXPECT_NE(*a.gui_voices()[1], third);
    // No choices, an empty slot and an unknown code play nothing.
    const auto before = a.gui_voices();
    a.tick({6}, false);
    a.tick({13}, false);
    a.tick({99}, false);
    EXPECT_EQ(a.gui_voices(), before);
}

TEST(Audio, EmittersHoldOneVoiceEach) {
    Director d;
    namespace wm = zvk_testing::sound_map;
    const auto plays = [](std::uint32_t sound) { return wm::Variant{{{sound, 65535}}, {}, {}}; };
    wm::Map gui;
    gui.banks = {{"sfx"}};
    gui.groups = {{{{14, {plays(1)}}, {26, {plays(3)}}, {61, {plays(1)}}}}};
    d.dir.write("Audio/cats/gui.map", wm::write_map(gui));
    // The map was written after the constructor had opened the tree, so the Vfs is opened again
    // before Audio is made.
    d.vfs = Vfs::open(d.dir.path()).value();
    Audio a = d.make();
    using zvk_game::audio::Emitter;
    a.tick({10, 11}, false);  // one emitter: the second replaces the first
    EXPECT_EQ(a.mixer().lock()->voices().size(), 1u);
    const auto player = a.emitter_voices().at(Emitter::PlayerGUI);
    // Code 9 belongs to another emitter and code 1 goes to the shared group, so the player's voice
    // is untouched. The mixer then holds three voices, but emitter_voices two.
    a.tick({9, 1}, false);
    EXPECT_EQ(a.emitter_voices().size(), 2u);
    EXPECT_EQ(a.emitter_voices().at(Emitter::PlayerGUI), player);
    a.tick({10}, false);
    EXPECT_FALSE(a.mixer().lock()->is_playing(player));
    EXPECT_EQ(a.mixer().lock()->voices().size(), 3u);
    // A map event that is missing is reported with the map's path.
    const std::string err = stderr_of([&] { a.tick({8}, false); });
    EXPECT_NE(err.find("Audio/cats/gui.map: "), std::string::npos) << err;
}

TEST(Audio, FrontEndMusicStates) {
    Director d;
    Audio a = d.make();
    const auto tick = [&](std::vector<std::uint32_t> codes, bool active = true) {
        (void)stderr_of([&] { a.tick(codes, active); });
    };
    tick({12});
    ASSERT_NE(a.music(), nullptr);
    EXPECT_EQ(a.music()->score().name, "FE");
    EXPECT_EQ(a.fe_posted(), 0u);
    tick({23});
    EXPECT_EQ(a.music(), nullptr);
    tick({12});
    EXPECT_EQ(a.music(), nullptr);  // once per activation
    tick({24});
    ASSERT_NE(a.music(), nullptr);
    tick({16});
    EXPECT_EQ(a.fe_state(), 2u);
    EXPECT_EQ(a.fe_posted(), 2u);
    tick({21});
    EXPECT_EQ(a.fe_posted(), 3u);
    // A repeated 21 doesn't stack: one 22 is enough to get back to state 2.
    tick({21});
    tick({22});
    EXPECT_EQ(a.fe_state(), 2u);
    tick({19, 15});
    EXPECT_EQ(a.fe_state(), 1u);
    EXPECT_EQ(a.fe_posted(), 0u);
    // With 21 ahead of 15 in one tick the state ends at 3, while 19 ahead of 15 ended at 1.
    tick({21, 15});
    EXPECT_EQ(a.fe_state(), 3u);
    // Leaving the front end ends its music; coming back starts again at 1.
    tick({}, false);
    EXPECT_EQ(a.music(), nullptr);
    tick({12});
    ASSERT_NE(a.music(), nullptr);
    EXPECT_EQ(a.fe_state(), 1u);
    // Music codes count only while the front end is active.
    tick({23}, false);
    // 24 can start the score, as shown above, so the null music here comes from the front end
    // being inactive.
    tick({24}, false);
    EXPECT_EQ(a.music(), nullptr);
}

TEST(Audio, RouteFiltersRepeatsAndTheMusicsState) {
    Director d;
    Audio a = d.make();
    a.route(6);
    EXPECT_FALSE(a.routed());  // no match score
    (void)stderr_of([&] { a.match_started("Intl", "Audio/Stadium/england"); });
    EXPECT_EQ(a.routed(), 0u);
    EXPECT_NE(a.matchaudio(), nullptr);
    // routed is the last event let through, so a refused event leaves the previous number.
    struct Step {
        std::uint64_t event;
        std::uint64_t routed;
    };
    // One continuous run in which order matters: 1 is refused after 5 but passes after 4, and 6
    // passes at the start but is refused after 10, 7 and 13.
    const std::vector<Step> steps = {
        {6, 6}, {6, 6}, {5, 5}, {1, 5}, {12, 5}, {4, 4},  {1, 1}, {5, 5},
        {10, 10}, {6, 10}, {11, 11}, {12, 11}, {7, 7}, {6, 7}, {3, 7}, {13, 13}, {6, 13},
    };
    for (const Step& s : steps) {
        (void)stderr_of([&] { a.route(s.event); });
        EXPECT_EQ(a.routed(), s.routed) << s.event;
    }
    // A new match clears the state; event 0 always passes.
    (void)stderr_of([&] { a.match_started("Intl", "Audio/Stadium/england"); });
    EXPECT_EQ(a.routed(), 0u);
    a.route(5);
    EXPECT_EQ(a.routed(), 5u);
    a.match_ended();
    EXPECT_EQ(a.music(), nullptr);
    EXPECT_EQ(a.matchaudio(), nullptr);
    // Without a match score route changes nothing, and match_ended leaves the old 5 readable.
    a.route(6);
    EXPECT_EQ(a.routed(), 5u);
}

TEST(Audio, ChallengeSelectsItsScoreAndPostsNothing) {
    Director d;
    Audio a = d.make();
    const std::string err = stderr_of([&] { a.challenge_started("Audio/Stadium/chal_01", 3); });
    EXPECT_NE(err.find("music chal: "), std::string::npos) << err;  // the tree has no challenge score
    EXPECT_EQ(a.challenge(), 3u);
    EXPECT_FALSE(a.routed());
    EXPECT_NE(a.matchaudio(), nullptr);
    // There is no player to take the event, so it stays pending.
    a.post(4);
    EXPECT_EQ(a.pending_event(), 4u);
    a.match_ended();
    EXPECT_EQ(a.challenge(), 0u);
}

}  // namespace
