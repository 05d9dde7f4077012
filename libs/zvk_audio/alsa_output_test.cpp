// The real path through alsa-lib, without a sound card: HOME points at a
// temporary folder whose .asoundrc defines the default PCM. alsa-lib reads
// its configuration once per process, so each test needs a process of its
// own (CTest gives it one); a second one in the same process is skipped.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "testing/run_command.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_audio/output.hpp"

namespace {

using zvk_audio::output::Output;

// True for the first caller in this process only.
bool first_alsa_test() {
    static bool used = false;
    return !std::exchange(used, true);
}

struct AlsaHome {
    zvk_testing::TempDir dir;
    zvk_testing::ScopedEnv env;
    explicit AlsaHome(const std::string& asoundrc) {
        dir.write(".asoundrc", asoundrc);
        env.set("HOME", dir.path().string());
        env.set("XDG_CONFIG_HOME", dir.path().string());
        env.set("ALSA_CONFIG_PATH", std::nullopt);
    }
};

// Standard error (the file descriptor, so alsa-lib's own writes count too)
// gathered while a piece of work runs.
template <class F>
std::string stderr_of(F&& work) {
    std::fflush(stderr);
    char name[] = "/tmp/zvk_stderr.XXXXXX";
    const int file = ::mkstemp(name);
    const int saved = ::dup(2);
    ::dup2(file, 2);
    work();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    ::unlink(name);
    return text.str();
}

// The number on the line of `sox ... stat` output that starts with `label`.
double number_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return std::nan("");
    const std::size_t colon = text.find(':', at);
    if (colon == std::string::npos) return std::nan("");
    return std::strtod(text.c_str() + colon + 1, nullptr);
}

TEST(AlsaOutput, PlaysASineIntoAWavFileThroughThePlugPlugin) {
    if (!first_alsa_test()) GTEST_SKIP() << "needs a process of its own";
    zvk_testing::TempDir out_dir;
    const auto wav = out_dir.path() / "out.wav";
    const AlsaHome home(R"(pcm.!default {
    type plug
    slave {
        pcm { type file slave.pcm { type null } file ")" + wav.string() + R"(" format wav }
        format S16_LE
        rate 44100
        channels 2
    }
}
)");
    {
        auto out = Output::open();
        ASSERT_TRUE(out) << out.error().text();
        // The plug takes anything: our default configuration's first choices.
        EXPECT_EQ(out->name, "default");
        EXPECT_EQ(out->channels, 2);
        EXPECT_EQ(out->sample_rate(), 48000u);
        // Left to itself alsa-lib would grant the plug seconds of buffer.
        EXPECT_GT(out->period_frames, 0u);
        EXPECT_LE(out->buffer_frames, out->sample_rate() / 10) << "more than 100 ms";
        EXPECT_GE(out->buffer_frames, out->period_frames);
        zvk_formats::ovra_audio::Pcm sine{{}, 1, 22050};
        for (int k = 0; k < 11025; ++k)
            sine.samples.push_back(static_cast<std::int16_t>(std::lround(32767.0 * std::sin(2 * M_PI * 1000.0 * k / 22050.0))));
        zvk_audio::mixer::Params p;
        p.gain = 0.5f;
        const auto id = out->mixer->lock()->play(std::make_shared<const zvk_formats::ovra_audio::Pcm>(sine), p);
        // The null slave keeps no time: the voice ends as fast as it is mixed.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (out->mixer->lock()->is_playing(id) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(out->mixer->lock()->is_playing(id));
    }
    const auto info = zvk_testing::run_command("soxi '" + wav.string() + "'");
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("Channels       : 2"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Sample Rate    : 44100"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Precision      : 16-bit"), std::string::npos) << info.output;

    // stat reads a stereo file's samples as one interleaved run, which makes
    // its rough frequency 1/sqrt(2) of the tone's: measure the left channel.
    const auto stat =
        zvk_testing::run_command("sox '" + wav.string() + "' -n remix 1 silence 1 0.01 1% trim 0 0.4 stat");
    ASSERT_EQ(stat.status, 0) << stat.output;
    const double frequency = number_after(stat.output, "Rough   frequency");
    const double rms = number_after(stat.output, "RMS     amplitude");
    EXPECT_NEAR(frequency, 1000.0, 20.0) << stat.output;
    EXPECT_NEAR(rms, 0.354, 0.354 * 0.03) << stat.output;
}

TEST(AlsaOutput, TheNullDeviceIsGrantedAShortBuffer) {
    if (!first_alsa_test()) GTEST_SKIP() << "needs a process of its own";
    const AlsaHome home("pcm.!default { type null }\n");
    const auto out = Output::open();
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_GT(out->period_frames, 0u);
    EXPECT_GT(out->buffer_frames, 0u);
    EXPECT_LE(out->buffer_frames, out->sample_rate() / 10) << "more than 100 ms";
}

TEST(AlsaOutput, ACardThatDoesNotExistIsNoDeviceAndAlsaStaysSilent) {
    if (!first_alsa_test()) GTEST_SKIP() << "needs a process of its own";
    const AlsaHome home("pcm.!default { type hw card \"NoSuchCard\" }\nctl.!default { type hw card \"NoSuchCard\" }\n");
    std::string text;
    const std::string err = stderr_of([&] {
        const auto out = Output::open();
        text = out ? "opened " + out->name : out.error().text();
    });
    EXPECT_EQ(text, "audio output: no audio output device");
    EXPECT_EQ(err, "");
}

}  // namespace
