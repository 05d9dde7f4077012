// The director's cutscene cues over an offline output, on the test writers'
// Audio/ tree with the maps, mix script and speech data each test needs.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/audio_tree.hpp"
#include "testing/audio_writer.hpp"
#include "testing/mix_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/sound_data_writer.hpp"
#include "testing/sound_map_writer.hpp"
#include "testing/speech_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/audio/audio.hpp"

namespace {

using zvk_assets::vfs::Vfs;
using zvk_audio::mixer::Bus;
using zvk_audio::output::Output;
using zvk_game::audio::Audio;
namespace wm = zvk_testing::sound_map;
namespace sd = zvk_testing::sound_data;
namespace ws = zvk_testing::speech;

// Runs the work and hands back what it printed. gtest allows one stderr capture at a time, so work
// given to this must not call cue(), which captures on its own.
std::string stderr_of(const std::function<void()>& work) {
    ::testing::internal::CaptureStderr();
    // Errors the work reports by return value are lost here; only printed text comes back.
    work();
    return ::testing::internal::GetCapturedStderr();
}

// A map of the "sfx" bank whose events each play one of its sounds.
std::vector<std::uint8_t> map_of(std::vector<std::pair<std::uint32_t, std::uint32_t>> events) {
    // The pair {105, 3} becomes event 105 with sound 3 as its single choice, so a test can tell
    // which event was picked from the printed number.
    wm::Map m;
    m.banks = {{"sfx"}};
    wm::Group g;
    for (const auto& [number, sound] : events) g.events.push_back({number, {{{{sound, 65535}}, {}, {}}}, {}});
    m.groups = {g};
    return wm::write_map(m);
}

// One test's files and the volume opened on them. Extra files, such as those of write_speech, go
// into dir before the first make(), which opens the volume. Each test declares its Tree ahead of
// its Audio, so the folder and volume are destroyed last.
struct Tree {
    zvk_testing::TempDir dir;
    std::optional<Vfs> vfs;

    Tree() {
        for (const auto& f : zvk_testing::audio_tree::write_audio_tree()) dir.write(f.path, f.bytes);
        // Three different values, so the gain of a started voice tells which fader it went
        // through: 0.5 for a stadium cue, 0.25 for cues from the cats maps, 0.75 for speech.
        dir.write("root/audio/cli/mix.cli", zvk_testing::write_mix({{"animSound", "0.5"}, {"animStreamed", "0.25"},
                                                                    {"Speech", "0.75"}}));
        dir.write("Audio/cats/UEng.map", map_of({{15, 1}}));
        dir.write("Audio/cats/cutcrowd.map", map_of({{105, 3}, {107, 3}}));
        dir.write("Audio/cats/chlange.map", map_of({{24, 1}, {104, 1}}));
        // Both stadium maps hold event 29, so only the folder printed in the log line separates
        // the default stadium from a match played in england.
        dir.write("Audio/Stadium/Brk_Sum/stadium.map", map_of({{29, 1}}));
        dir.write("Audio/Stadium/england/stadium.map", map_of({{29, 3}}));
        // The one team map in this set. A team cue can sound for Vask, and finds no map for the
        // team set at the start.
        dir.write("Audio/Teams/vask/team.map", map_of({{15, 3}}));
    }
    void open() { vfs = Vfs::open(dir.path()).value(); }
    Audio make() {
        // Opened once and kept, so a second make() reuses the same volume.
        if (!vfs) open();
        Audio a = Audio::with(*vfs, Output::offline(44100));
        return a;
    }
};

// What one cue did: what it printed and the voice it started, if any.
struct Played {
    std::string err;
    std::optional<zvk_audio::mixer::Voice> voice;
};

// Fires one cue and compares the voice count before and after. A cue that starts nothing, or that
// only adds to the queue of a voice already there, leaves voice empty. The new voice is taken to
// be the last in the list.
Played cue(Audio& a, std::string_view name) {
    // The lock is a temporary that ends with this statement, so it is not held while
    // cutscene_event runs below.
    const std::size_t before = a.mixer().lock()->voices().size();
    Played p;
    p.err = stderr_of([&] { a.cutscene_event(name); });
    auto m = a.mixer().lock();
    if (m->voices().size() > before) {
        const auto& v = m->voices().back();
        // Fields are copied one by one so the result can be read after the lock is gone. The queue
        // is left out, and a test that needs it must ask the mixer.
        p.voice.emplace();
        p.voice->id = v.id;
        p.voice->params = v.params;
        p.voice->current = v.current;
        p.voice->position = v.position;
    }
    return p;
}

// Runs from plain cues with no match, through a named team and a match, to two challenges. The
// order matters, because each step changes the team or stadium that later cues are looked up with.
TEST(CutsceneSounds, CuesPickTheirMapFolderAndFader) {
    Tree t;
    Audio a = t.make();
    zvk_testing::ScopedEnv env;
    // The exact lines in the table are printed only while this is set. ScopedEnv is told of each
    // change through set().
    env.set("ZVK_AUDIO_LOG", "1");
    struct Case {
        const char* name;
        // For a filled line, the expected text is built as "cutscene sound NAME: LINE", so it
        // holds just the map path and event number.
        std::string line;  // empty: plays and prints nothing
        float gain;
    };
    // The silent names cover the near misses: wrong letter case in either word, a group without a
    // word, an unknown word, a speech name cut short, a bare prefix and another prefix altogether.
    const Case cases[] = {
        {"ON_AUDIO_STADIUM_AIRHORNS", "Audio/Stadium/Brk_Sum/stadium.map 29", 0.5f},
        {"ON_AUDIO_UENG_CHEER", "Audio/cats/UEng.map 15", 0.25f},
        {"ON_AUDIO_CHLANGE_SPMOVE", "Audio/cats/chlange.map 104", 0.25f},
        {"ON_AUDIO_TEAM_CHEER", "", 0},  // the team is still "carrow", whose map is not there
        {"ON_AUDIO_ueng_CHEER", "", 0},
        {"ON_AUDIO_UENG_cheer", "", 0},
        {"ON_AUDIO_CROWD", "", 0},
        {"ON_AUDIO_CROWD_LOUD", "", 0},
        {"ON_AUDIO_SPEECH_MRL0", "", 0},
        {"ON_AUDIO_", "", 0},
        {"CS_SUBT_GOAL", "", 0},
    };
    for (const Case& c : cases) {
        const Played p = cue(a, c.name);
        if (c.line.empty()) {
            // This cue is silent but does print while logging, since its map is absent. Its
            // message is checked after the loop instead.
            if (std::string_view(c.name) != "ON_AUDIO_TEAM_CHEER") {
                EXPECT_EQ(p.err, "") << c.name;
            }
            EXPECT_FALSE(p.voice) << c.name;
            continue;
        }
        EXPECT_EQ(p.err, fmt::format("cutscene sound {}: {}\n", c.name, c.line));
        ASSERT_TRUE(p.voice) << c.name;
        EXPECT_EQ(p.voice->params, (zvk_audio::mixer::Params{c.gain, 0.0f, 1.0f, Bus::Effects, false})) << c.name;
    }
    // A map event that is not there is said only while logging.
    EXPECT_NE(cue(a, "ON_AUDIO_UENG_CHANT").err.find("cutscene sound ON_AUDIO_UENG_CHANT: "), std::string::npos);
    EXPECT_NE(cue(a, "ON_AUDIO_TEAM_CHEER").err.find("cutscene sound ON_AUDIO_TEAM_CHEER: "), std::string::npos);
    // With logging off the same absent event must print nothing, which shows the message depends
    // on the setting and not on being told once.
    env.set("ZVK_AUDIO_LOG", std::nullopt);
    EXPECT_EQ(cue(a, "ON_AUDIO_UENG_CHANT").err, "");

    // The cutscene's team names the team folder; match sounds the stadium's.
    a.cutscene_started("testcs", "Vask", nullptr);
    // The same cue was silent in the loop; only the team has changed, and Vask has a map with the
    // event.
    EXPECT_TRUE(cue(a, "ON_AUDIO_TEAM_CHEER").voice);
    (void)stderr_of([&] { a.match_started("Intl", "Audio/Stadium/england"); });
    env.set("ZVK_AUDIO_LOG", "1");
    EXPECT_EQ(cue(a, "ON_AUDIO_STADIUM_AIRHORNS").err,
              "cutscene sound ON_AUDIO_STADIUM_AIRHORNS: Audio/Stadium/england/stadium.map 29\n");
    // Ends the match so that the challenge below starts from no match.
    a.match_ended();

    // Two challenges keep one training sound each to themselves.
    (void)stderr_of([&] { a.challenge_started("Audio/Stadium/chal_01", 2); });
    // Challenge 2 mutes SPMOVE and plays TACKLE, and challenge 5 does the reverse. Testing both
    // words in both challenges rules out a sound that is simply absent from the map.
    EXPECT_FALSE(cue(a, "ON_AUDIO_CHLANGE_SPMOVE").voice);
    EXPECT_TRUE(cue(a, "ON_AUDIO_CHLANGE_TACKLE").voice);
    a.match_ended();
    (void)stderr_of([&] { a.challenge_started("Audio/Stadium/chal_01", 5); });
    EXPECT_TRUE(cue(a, "ON_AUDIO_CHLANGE_SPMOVE").voice);
    EXPECT_FALSE(cue(a, "ON_AUDIO_CHLANGE_TACKLE").voice);
}

// cutscene_started arms a single crowd cue, and the next CROWDCUT name uses it up whether or not
// it finds a sound. Each block arms it afresh before checking one way of spending it.
TEST(CutsceneSounds, OnlyTheFirstCrowdCutOfACutsceneSounds) {
    Tree t;
    Audio a = t.make();
    EXPECT_FALSE(cue(a, "ON_AUDIO_CROWDCUT_CROWD01").voice);  // no cutscene yet
    a.cutscene_started("testcs", "Vask", nullptr);
    EXPECT_EQ(a.cutscene_team(), "Vask");
    EXPECT_EQ(a.cutscene_team_code(), 4u);
    EXPECT_TRUE(a.crowd_cue_pending());
    zvk_testing::ScopedEnv env;
    env.set("ZVK_AUDIO_LOG", "1");
    const Played first = cue(a, "ON_AUDIO_CROWDCUT_CROWD01");
    EXPECT_EQ(first.err, "cutscene sound ON_AUDIO_CROWDCUT_CROWD01: Audio/cats/cutcrowd.map 105\n");
    ASSERT_TRUE(first.voice);
    EXPECT_EQ(first.voice->params.gain, 0.25f);
    EXPECT_FALSE(a.crowd_cue_pending());
    // The same name played a moment ago, so the silence comes from the spent cue and not from a
    // lookup that failed.
    EXPECT_FALSE(cue(a, "ON_AUDIO_CROWDCUT_CROWD01").voice);

    // Carrow has no CROWD01: the first one is silent and still disarms the cue.
    a.cutscene_started("testcs", "carrow", nullptr);
    EXPECT_EQ(a.cutscene_team_code(), 1u);
    // Logging is still on here, so a word this team lacks is passed over without a message.
    EXPECT_EQ(cue(a, "ON_AUDIO_CROWDCUT_CROWD01").err, "");
    EXPECT_FALSE(a.crowd_cue_pending());
    EXPECT_FALSE(cue(a, "ON_AUDIO_CROWDCUT_CROWD03").voice);
    // A word no table holds disarms it too.
    a.cutscene_started("testcs", "carrow", nullptr);
    EXPECT_FALSE(cue(a, "ON_AUDIO_CROWDCUT_ROAR").voice);
    EXPECT_FALSE(cue(a, "ON_AUDIO_CROWDCUT_CROWD03").voice);
    a.cutscene_started("testcs", "carrow", nullptr);
    // The counterpart of the two silent CROWD03 checks above: armed and asked first, the same word
    // does sound for carrow.
    EXPECT_TRUE(cue(a, "ON_AUDIO_CROWDCUT_CROWD03").voice);

    // Without a library the cue is disarmed all the same.
    zvk_testing::TempDir empty;
    // An empty folder gives a volume that opens but holds no audio files.
    const Vfs none = Vfs::open(empty.path()).value();
    // Optional, so the Audio can be built inside the lambda whose output is swallowed and still be
    // used after it.
    std::optional<Audio> bare;
    (void)stderr_of([&] { bare.emplace(Audio::with(none, Output::offline(44100))); });
    bare->cutscene_started("testcs", "Vask", nullptr);
    EXPECT_EQ(cue(*bare, "ON_AUDIO_CROWDCUT_CROWD01").err, "");
    EXPECT_FALSE(bare->crowd_cue_pending());
    EXPECT_EQ(cue(*bare, "ON_AUDIO_SPEECH_MRL00WINBRK").err, "");
}

// The cutscene speech bank: clips of 1000, 2000 and 3000 frames said by
// MRL (the Dunwhistle win lines) and TBW (intro line 7).
void write_speech(Tree& t, bool with_entry = true) {
    // Tags are the bit numbers of the keys a cue asks for: TBW07 finds tags {2, 6}, and the
    // message for TBW08 shows keys 4 and 128, which are bits 2 and 7.
    ws::Bank bank;
    bank.key = 7;
    bank.slots = 2;
    bank.history = 1;
    std::vector<std::vector<std::uint8_t>> streams;
    std::uint16_t block = 0;
    const std::pair<std::size_t, std::vector<std::uint8_t>> clips[] = {{1000, {3, 9}}, {2000, {3, 10}}, {3000, {2, 6}}};
    for (const auto& [frames, tags] : clips) {
        streams.push_back(sd::tone(300, frames));
        bank.clips.push_back({block, tags});
        // Clips start on 256-byte blocks, so the size is rounded up: a 300-byte stream takes (300
        // + 255) / 256 = 2 blocks. The sum after the last clip becomes bank.end.
        block = static_cast<std::uint16_t>(block + (streams.back().size() + 255) / 256);
    }
    bank.end = block;
    // The same table goes into the header file and the data entry, so the two describe the same
    // clips.
    const auto table = ws::write_bank(bank);
    t.dir.write("Audio/English/hdr/Chal/CS.hdr", zvk_testing::audio::write_hdr("Audio\\English\\dat\\Chal\\CS.dat", table));
    std::vector<sd::SpeechFile> files;
    // Without the entry, the header still names CS.dat but the data holds only Other.dat, which
    // makes a bank whose header reads well and whose clips cannot be found.
    files.push_back({"Chal", with_entry ? "CS.dat" : "Other.dat", sd::speech_entry(streams, table)});
    const auto data = sd::write_speech(files);
    t.dir.write("Audio/English/dat.dat", data.dat);
    t.dir.write("Audio/English/fat/dat.fat", data.fat);
}

// Covers a cue with two lines, a cue with one, lines that have no clip, and names that cannot be
// split into speaker, number and form.
TEST(CutsceneSpeech, LinesComeFromTheBankByTheirKeys) {
    Tree t;
    write_speech(t);
    Audio a = t.make();
    a.cutscene_started("testcs", "Dunwhis", nullptr);
    zvk_testing::ScopedEnv env;
    env.set("ZVK_AUDIO_LOG", "1");
    const Played win = cue(a, "ON_AUDIO_SPEECH_MRL00WINBRK");
    EXPECT_EQ(win.err, "speech ON_AUDIO_SPEECH_MRL00WINBRK\n");
    ASSERT_TRUE(win.voice);
    EXPECT_EQ(win.voice->params, (zvk_audio::mixer::Params{0.75f, 0.0f, 1.0f, Bus::Speech, false}));
    EXPECT_EQ(win.voice->current->frames(), 1000u);
    {
        // Read straight from the mixer because cue() does not copy the queue. The braces release
        // the lock before the next cue takes it.
        auto m = a.mixer().lock();
        EXPECT_EQ(m->voices().back().queue.size(), 1u);  // the second line waits on the same voice
    }
    env.set("ZVK_AUDIO_LOG", std::nullopt);
    const Played intro = cue(a, "ON_AUDIO_SPEECH_TBW07FEINTRO");
    EXPECT_EQ(intro.err, "");
    ASSERT_TRUE(intro.voice);
    EXPECT_EQ(intro.voice->current->frames(), 3000u);
    // A failed lookup prints even with logging off, as the TBW08 check below shows, so empty
    // output means this name caused none.
    EXPECT_EQ(cue(a, "ON_AUDIO_SPEECH_tbw25feintro").err, "");

    // A win cue asks for two clips, so an unknown speaker gives two messages, one for each pair of
    // keys.
    const Played missing = cue(a, "ON_AUDIO_SPEECH_NRB01WINBRK");
    EXPECT_EQ(missing.err,
              "cutscene speech ON_AUDIO_SPEECH_NRB01WINBRK: no clip for keys [16, 512]\n"
              "cutscene speech ON_AUDIO_SPEECH_NRB01WINBRK: no clip for keys [16, 1024]\n");
    EXPECT_FALSE(missing.voice);
    EXPECT_EQ(cue(a, "ON_AUDIO_SPEECH_TBW08FEINTRO").err,
              "cutscene speech ON_AUDIO_SPEECH_TBW08FEINTRO: no clip for keys [4, 128]\n");

    // Names too short for a form, or cut inside a character, ask for nothing.
    std::string name = "ON_AUDIO_SPEECH_";
    // Each name is tried before its next letter is added, so the loop starts from the bare prefix.
    for (const char c : std::string("MRL00WINBR")) {
        EXPECT_FALSE(cue(a, name).voice) << name;
        name.push_back(c);
    }
    // The two-byte letter lies across the cut after the three-letter speaker in the first name,
    // and across the cut after the two digits in the second. The first literal is split because a
    // hex escape would otherwise take in the digit 0 that follows.
    for (const char* straddles : {"ON_AUDIO_SPEECH_MR\xC3\xA9" "0WINBRK", "ON_AUDIO_SPEECH_MRL0\xC3\xA9WINBRK"}) {
        const Played p = cue(a, straddles);
        EXPECT_EQ(p.err, "") << straddles;
        EXPECT_FALSE(p.voice) << straddles;
    }
}

// Three ways to fail, each on its own Tree so that nothing remembered from one bank reaches the
// next: no header, a header that does not parse, and a header whose data entry is absent.
TEST(CutsceneSpeech, ABankThatDoesNotLoadIsToldOnceAndStaysSilent) {
    {
        Tree t;
        Audio a = t.make();
        const std::string err = cue(a, "ON_AUDIO_SPEECH_MRL00WINBRK").err;
        EXPECT_TRUE(err.starts_with("Audio/English/hdr/Chal/CS.hdr: ")) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
        // A different line of the same bank stays quiet, so the failure is remembered for the bank
        // and not for the name.
        EXPECT_EQ(cue(a, "ON_AUDIO_SPEECH_TBW07FEINTRO").err, "");
    }
    {
        Tree t;
        t.dir.write("Audio/English/hdr/Chal/CS.hdr", std::string_view("not a header"));
        Audio a = t.make();
        const std::string err = cue(a, "ON_AUDIO_SPEECH_MRL00WINBRK").err;
        EXPECT_TRUE(err.starts_with("Audio/English/hdr/Chal/CS.hdr: ")) << err;
    }
    {
        Tree t;
        write_speech(t, false);
        Audio a = t.make();
        a.cutscene_started("testcs", "Dunwhis", nullptr);
        const Played p = cue(a, "ON_AUDIO_SPEECH_MRL00WINBRK");
        // The header loaded this time, so the message names the bank and not the header's path.
        EXPECT_TRUE(p.err.starts_with("CS speech: ")) << p.err;
        EXPECT_FALSE(p.voice);
        EXPECT_EQ(cue(a, "ON_AUDIO_SPEECH_MRL00WINBRK").err, "");
    }
}

}  // namespace
