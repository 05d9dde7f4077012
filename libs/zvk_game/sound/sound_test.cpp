// The `sound` and `music` commands run as the built program, so that the
// exits, the streams and the written WAV files are the real ones.

#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/audio_writer.hpp"
#include "testing/mpf_writer.hpp"
#include "testing/ovra_xa_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/sound_data_writer.hpp"
#include "testing/sound_map_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_audio/library.hpp"
#include "zvk_audio/music.hpp"
#include "zvk_core/files.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_game/sound/sink.hpp"

namespace {

namespace fs = std::filesystem;
namespace wo = zvk_testing::ovra;
namespace wm = zvk_testing::sound_map;
namespace wp = zvk_testing::mpf;
namespace wd = zvk_testing::sound_data;

// `status` is the exit code, or -1 when the shell itself did not exit normally, which none of the
// expected codes equals.
struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together
};

// A data folder whose bank "sfx\beep" holds a click, an empty slot and a
// 1.5 s 440 Hz tone at 22050 Hz; gui.map's event 77 has no choices; the FE
// score loops two 0.5 s segments at 44100 Hz.
class SoundCommands : public ::testing::Test {
protected:
    zvk_testing::TempDir dir;
    // Initialised from `dir`, so it must stay declared after it.
    fs::path data = dir.path() / "data";

    void SetUp() override {
        const wo::BankSound click{{wo::sine(1200, 22050, 441, 9000)}, 22050, wo::Xa::Type1, {}, {}, false};
        const wo::BankSound beep{{wo::sine(440, 22050, 33075, 12000)}, 22050, wo::Xa::Type1, {}, {}, false};
        // The commands count these slots from 1: 2 is the empty one and 3 the tone.
        const auto bank = wo::write_bnk({click, std::nullopt, beep});
        dir.write("data/Audio/banks.dat", bank);
        // banks.dat holds this one bank and nothing else, so its entry starts at offset 0 and
        // spans the whole file.
        dir.write("data/Audio/cats/banks.fat",
                  zvk_testing::audio::write_fat({{"", {{"beep.sdt", 0, static_cast<std::uint32_t>(bank.size())}}}}));
        wm::Map gui;
        gui.banks = {{"sfx\\beep"}};
        // Event 61 has one choice, while the variant of event 77 is left empty, which is what
        // makes it play nothing.
        gui.groups = {{{{61, {wm::Variant{{{1, 65535}}, {}, {}}}}, {77, {wm::Variant{}}}}}};
        dir.write("data/Audio/cats/gui.map", wm::write_map(gui));
        const auto mus = wd::write_mus({wd::tone(262, 22050, 44100), wd::tone(392, 22050, 44100)});
        auto music = wp::chain(mus.offsets);
        // Leads from the last node back to the first, so the score does not end by itself and the
        // time limit alone decides a file's length.
        music.nodes.back().branches = {{0, 0}};
        dir.write("data/Audio/Music/FE/fe.mpf", wp::write_mpf(music).bytes);
        dir.write("data/Audio/Music/zvkfe.mus", mus.bytes);
        std::vector<std::vector<std::uint8_t>> clips;
        // The clips hold 4410, 5292, 6174 and 7056 samples, which is 5, 6, 7 and 8 whole steps of
        // 882. Their different pitches and lengths make a swapped or dropped clip show up in the
        // comparison.
        for (int i = 0; i < 4; ++i) clips.push_back(wd::tone(300 + 100 * i, 4410 + 882 * i, 44100));
        const std::vector<std::uint8_t> sentences = {'A', 0};
        const auto speech = wd::write_speech({{"", "four.dat", wd::speech_entry(clips, sentences)}});
        dir.write("data/Audio/English/dat.dat", speech.dat);
        dir.write("data/Audio/English/fat/dat.fat", speech.fat);
        // Makes the default ALSA device a card that does not exist, so that commands without --out
        // fail in the same way on a machine that has sound.
        dir.write("home/.asoundrc", "pcm.!default { type hw card \"NoSuchCard\" }\nctl.!default { type hw card \"NoSuchCard\" }\n");
    }

    // Runs in `dir`, so relative --out names land there, and with a home folder that supplies the
    // .asoundrc above; ALSA_CONFIG_PATH is removed so that it cannot point elsewhere. `words` goes
    // into the shell line as it is: it must bring its own quotes, and it may hold shell syntax, as
    // the long render's does.
    Outcome run(const std::string& words) const {
        const std::string home = (dir.path() / "home").string();
        const std::string line = fmt::format(
            "cd '{}' && env -u ALSA_CONFIG_PATH HOME='{}' XDG_CONFIG_HOME='{}' ZVK_LIBRARY='{}' ZVK_SETTINGS='{}' '{}' "
            "--data '{}' {}",
            dir.path().string(), home, home, (dir.path() / "library").string(), (dir.path() / "settings.ron").string(),
            ZVK_GAME_PROGRAM, data.string(), words);
        const auto r = zvk_testing::run_command(line);
        return {WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1, r.output};
    }

    // A missing file reads as empty, so it is the size checks in the tests that fail.
    std::vector<std::uint8_t> file(const std::string& name) const {
        return zvk_core::read_file(dir.path() / name).value_or(std::vector<std::uint8_t>{});
    }
};

// The top byte is made unsigned before its shift, since as an int a byte of 128 or more would run
// into the sign bit.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// `i` counts 16-bit values after the 44-byte header: frame f has its left sample at 2f and its
// right one at 2f + 1.
std::int16_t sample(const std::vector<std::uint8_t>& wav, std::size_t i) {
    return static_cast<std::int16_t>(le16(wav, 44 + 2 * i));
}

const std::string usage_line = std::string(zvk_game::usage_text) + "\n";

TEST_F(SoundCommands, BankSoundToAFile) {
    const Outcome o = run("sound bank 'sfx\\beep' +3 --out b.wav");
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "22050 Hz, 1 channels, 1.50 s\nwrote b.wav (1.5 s)\n");
    const auto wav = file("b.wav");
    ASSERT_GE(wav.size(), 44u);
    // Byte offsets in the WAV header: 22 holds the channels, 24 the sample rate, 34 the bits a
    // sample and 40 the size of the sound data. The source has one channel at 22050 Hz, so 2 and
    // 44100 show the mixer's format, not the bank's.
    EXPECT_EQ(le16(wav, 22), 2);
    EXPECT_EQ(le32(wav, 24), 44100u);
    EXPECT_EQ(le16(wav, 34), 16);
    EXPECT_EQ(le32(wav, 40), 76u * 882 * 4);  // 75 steps of sound, one in which the voice is found ended
    ASSERT_EQ(wav.size(), 44u + 76 * 882 * 4);
    // The tone's frequency from the left channel's rising zero crossings.
    std::size_t rising = 0;
    // A sine rises through zero once a period, so 440 Hz over 1.5 s (66150 frames) should give
    // about 660 crossings; the 2% leaves room for some 13 either way.
    for (std::size_t f = 1; f < 66150; ++f) rising += sample(wav, 2 * (f - 1)) < 0 && sample(wav, 2 * f) >= 0;
    EXPECT_NEAR(rising / 1.5, 440.0, 440.0 * 0.02);
    // The last step is silent.
    for (std::size_t f = 75 * 882; f < 76 * 882; ++f) ASSERT_EQ(sample(wav, 2 * f), 0) << f;
}

TEST_F(SoundCommands, SpeechClipsPlayBackToBackOnOneVoice) {
    const Outcome o = run("sound speech English four.dat --out s.wav");
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output,
              "44100 Hz, 1 channels, 0.10 s\n44100 Hz, 1 channels, 0.12 s\n44100 Hz, 1 channels, 0.14 s\n"
              "44100 Hz, 1 channels, 0.16 s\nwrote s.wav (0.5 s)\n");
    auto vfs = zvk_assets::vfs::Vfs::open(data).value();
    const auto library = zvk_audio::library::Library::open(vfs).value();
    std::vector<std::int16_t> joined;
    const auto clips = library.speech(vfs, "English", "four.dat").value();
    for (const auto& clip : clips)
        joined.insert(joined.end(), clip->samples.begin(), clip->samples.end());
    // 17640 + 5292 = 22932 samples, which is 26 steps of 882 with nothing left over.
    ASSERT_EQ(joined.size(), 4u * 4410 + 6 * 882);
    const auto wav = file("s.wav");
    // 26 steps of sound and one in which the voice is found ended.
    ASSERT_EQ(wav.size(), 44u + 27 * 882 * 4);
    // Compared sample by sample over the joined clips, so even one frame of silence between two of
    // them would shift the rest and fail.
    for (std::size_t f = 0; f < joined.size(); ++f)
        ASSERT_EQ(sample(wav, 2 * f), static_cast<std::int16_t>(std::lround(joined[f] / 32768.0 * 32767.0))) << f;
}

TEST_F(SoundCommands, BadWordsAreUsageExits) {
    // The first five try the number: a minus, a trailing letter, an empty word, a lone plus and
    // one more than 32 bits hold. Then come wrong word counts, an unknown kind, a bad event number
    // and a time above the 24347 s a file may have.
    for (const char* words : {"sound bank 'sfx\\beep' -3", "sound bank 'sfx\\beep' 3x", "sound bank 'sfx\\beep' ''",
                              "sound bank 'sfx\\beep' +", "sound bank 'sfx\\beep' 4294967296", "sound bank 'sfx\\beep'",
                              "sound bank 'sfx\\beep' 3 4", "sound tune 'sfx\\beep' 3", "sound event Audio/cats/gui.map",
                              "music", "music FE 1 2", "music FE x", "music FE --time 30000 --out m.wav"}) {
        const Outcome o = run(words);
        EXPECT_EQ(o.status, 2) << words;
        // The usage line must be the whole output, so nothing may be loaded and reported before
        // the words are refused: the score's line would show up here.
        EXPECT_EQ(o.output, usage_line) << words;
    }
    // An infinite time is refused with a line of its own ahead of the usage text, unlike the
    // finite but too long 30000 s above.
    const Outcome endless = run("music FE --time inf --out m.wav");
    EXPECT_EQ(endless.status, 2);
    EXPECT_EQ(endless.output, "zvk-game: --time: not a finite number: inf\n" + usage_line);
}

TEST_F(SoundCommands, FailuresEndWithTheirText) {
    struct Case {
        const char* words;
        const char* text;
    };
    // The output is compared whole, so the lines before an error count too: the sound's
    // description or the score's summary shows how far the command got. A null text asks only for
    // the program's prefix.
    const std::vector<Case> cases = {
        {"sound event Audio/cats/gui.map 77 --out e.wav", "zvk-game: that event plays no sound\n"},
        {"sound bank 'sfx\\beep' 2 --out e.wav", "zvk-game: that event plays no sound\n"},
        {"sound bank 'sfx\\beep' 3", "22050 Hz, 1 channels, 1.50 s\nzvk-game: audio output: no audio output device\n"},
        {"music FE 99 --out m.wav", "FE: 2 nodes, 1 events\nzvk-game: not found: event 99 of FE\n"},
        // The words are checked before the device is looked for.
        {"music FE 99", "FE: 2 nodes, 1 events\nzvk-game: not found: event 99 of FE\n"},
        {"music FE", "FE: 2 nodes, 1 events\nzvk-game: audio output: no audio output device\n"},
        {"music BR --out m.wav", nullptr},
    };
    for (const Case& c : cases) {
        const Outcome o = run(c.words);
        EXPECT_EQ(o.status, 1) << c.words;
        if (c.text) EXPECT_EQ(o.output, c.text) << c.words;
        else EXPECT_TRUE(o.output.starts_with("zvk-game: ")) << o.output;
    }
    // These commands fail before the Sink is opened, so no empty WAV file may be left behind.
    EXPECT_FALSE(fs::exists(dir.path() / "e.wav"));
    EXPECT_FALSE(fs::exists(dir.path() / "m.wav"));
}

TEST_F(SoundCommands, MusicRendersTheScoresSegmentsForItsTime) {
    const Outcome o = run("music FE --time 1 --out m.wav");
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "FE: 2 nodes, 1 events\nwrote m.wav (1.0 s)\n");
    const auto wav = file("m.wav");
    // Exactly 50 steps: the limit is reached on a step boundary and checked before the next step,
    // so there is no silent extra one as with a single sound.
    ASSERT_EQ(wav.size(), 44u + 44100 * 4);
    auto vfs = zvk_assets::vfs::Vfs::open(data).value();
    auto score = zvk_audio::music::Score::load(vfs, "FE").value();
    std::vector<std::int16_t> joined;
    // The two segments have 22050 samples each and together fill the rendered second, so the loop
    // back to the first node is not reached here.
    for (std::uint16_t n : {1, 2}) {
        const auto s = score.segment(n).value();
        joined.insert(joined.end(), s->samples.begin(), s->samples.end());
    }
    ASSERT_EQ(joined.size(), 44100u);
    std::size_t loud = 0;
    for (std::size_t f = 0; f < 44100; ++f) {
        // Repeats the way a sample takes through the mixer, to a float over 32768 and back to 16
        // bits times 32767, so the match can be exact.
        const auto want = static_cast<std::int16_t>(std::lround(joined[f] / 32768.0 * 32767.0));
        ASSERT_EQ(sample(wav, 2 * f), want) << f;
        ASSERT_EQ(sample(wav, 2 * f + 1), want) << f;
        // Counts clearly audible frames, since two silent signals would match just as well.
        loud += std::abs(want) > 1000;
    }
    EXPECT_GT(loud, 20000u);
}

// An hour's WAV is written as it renders, not held whole until the end:
// killed after a moment, the file already holds sound.
TEST_F(SoundCommands, ALongRenderIsWrittenAsItGoes) {
    // SIGKILL leaves the program no chance to run finish(), so what is in the file was written by
    // the steps. `wait` hands the killed program's status to the shell, which makes the exit code
    // nonzero.
    const Outcome o = run("music FE --time 3600 --out m.wav & pid=$!; sleep 3; kill -9 $pid; wait $pid");
    EXPECT_NE(o.status, 0) << o.output;
    ASSERT_TRUE(fs::exists(dir.path() / "m.wav"));
    // 100 steps are two seconds of sound, far less than the hour asked for.
    EXPECT_GT(fs::file_size(dir.path() / "m.wav"), 44u + 100 * 882 * 4);
}

// No time, zero and a negative time must all give 60 s, which is 3000 steps of 20 ms. The explicit
// 0 names the same event that is taken when the word is left out.
TEST_F(SoundCommands, MusicWithoutAPositiveTimeTakesTheDefaultMinute) {
    for (const char* time : {"", "--time 0", "--time -5"}) {
        const Outcome o = run(fmt::format("music FE 0 {} --out m.wav", time));
        ASSERT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(o.output, "FE: 2 nodes, 1 events\nwrote m.wav (60.0 s)\n") << time;
        EXPECT_EQ(file("m.wav").size(), 44u + 3000u * 882 * 4) << time;
    }
}

TEST(Sink, SamplesRoundHalvesAwayFromZeroAndClamp) {
    using zvk_game::sound::to_i16;
    EXPECT_EQ(to_i16(0.0f), 0);
    EXPECT_EQ(to_i16(1.0f), 32767);
    // The scale is 32767 in both directions, so only the clamped -2 below reaches -32768.
    EXPECT_EQ(to_i16(-1.0f), -32767);
    EXPECT_EQ(to_i16(2.0f), 32767);
    EXPECT_EQ(to_i16(-2.0f), -32768);
    EXPECT_EQ(to_i16(0.5f), 16384);  // 16383.5
    EXPECT_EQ(to_i16(-0.5f), -16384);
    EXPECT_EQ(to_i16(0.25f), 8192);  // 8191.75
    EXPECT_EQ(to_i16(std::nanf("")), 0);
}

}  // namespace
