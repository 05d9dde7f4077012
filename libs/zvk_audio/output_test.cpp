/*
 * Tests the audio output against a fake host, without a real device. Most tests describe a device,
 * open an Output on it, play sounds through the mixer lock and then feed device buffers by hand to
 * check the samples that come back. Others cover failed opens, the offline output, allocations
 * during the callback, a sink that fails while a stream runs, and the error texts.
 */
#include "zvk_audio/output.hpp"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "audio/fake.hpp"
#include "testing/alloc_counter.hpp"
#include "zvk_audio/error.hpp"

namespace {

using audio::SampleFormat;
using audio::SupportedConfig;
using FakeSetup = audio::fake::Setup;
using zvk_audio::mixer::Params;
using zvk_audio::mixer::Sound;
using zvk_audio::output::Output;
using zvk_audio::output::to_device;
using zvk_formats::ovra_audio::Pcm;

// Samples are interleaved, so their number should be a multiple of channels.
Sound sound(std::vector<std::int16_t> samples, std::size_t channels, std::uint32_t rate) {
    return std::make_shared<const Pcm>(Pcm{std::move(samples), channels, rate});
}

// A stereo sound held still at (left, right), in 16-bit steps.
Sound still(std::int16_t left, std::int16_t right) { return sound({left, right, left, right}, 2, 48000); }

// At speed 0 a voice stays on its first frame, so every rendered frame has the same known value
// and the voice does not run out.
Params standing() {
    Params p;
    p.speed = 0.0f;
    return p;
}

// name is the sample format's name, not the device's. buffer counts samples over all channels:
// 2048 on 2 channels are 1024 frames.
FakeSetup device(std::uint16_t channels, SampleFormat format, std::string name, std::size_t buffer = 2048) {
    FakeSetup s;
    s.config = SupportedConfig{channels, 48000, format, std::move(name)};
    s.buffer_samples = buffer;
    return s;
}

// Full scale is the edge to watch: 1.0 scales to one past the signed maximum and has to clamp,
// while -1.0 fits exactly. The unsigned results are the signed ones moved up by 32768.
TEST(Output, ConversionsToDeviceTypes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(to_device<std::int16_t>(1.0f), 32767);
    EXPECT_EQ(to_device<std::int16_t>(-1.0f), -32768);
    EXPECT_EQ(to_device<std::int16_t>(1.5f / 32768), 1);  // truncated, not rounded to 2
    EXPECT_EQ(to_device<std::int16_t>(-1.5f / 32768), -1);
    EXPECT_EQ(to_device<std::int16_t>(0.5f), 16384);
    EXPECT_EQ(to_device<std::int16_t>(nan), 0);
    EXPECT_EQ(to_device<std::uint16_t>(1.0f), 65535);
    EXPECT_EQ(to_device<std::uint16_t>(-1.0f), 0);
    EXPECT_EQ(to_device<std::uint16_t>(0.0f), 32768);
    EXPECT_EQ(to_device<std::int32_t>(1.0f), 2147483647);
    EXPECT_EQ(to_device<std::int32_t>(-1.0f), -2147483647 - 1);
    EXPECT_EQ(to_device<std::int32_t>(nan), 0);
    EXPECT_EQ(to_device<float>(-0.25f), -0.25f);
    EXPECT_EQ(to_device<double>(0.1f), static_cast<double>(0.1f));
}

// The values 9.0 and 77 passed to feed appear in no expected result, so a sample left unwritten by
// the callback would show up.
TEST(Output, ChannelMappingAndTheTailAfterTheLastFrame) {
    {
        audio::fake::Host host(device(1, SampleFormat::F32, "f32"));
        auto out = Output::open(host);
        ASSERT_TRUE(out) << out.error().text();
        out->mixer->lock()->play(still(16384, 8192), standing());
        // Mono takes the average of both sides: (0.5 + 0.25) / 2 = 0.375.
        EXPECT_EQ(host.stream()->feed<float>(3, 9.0f), std::vector<float>(3, 0.375f));
    }
    {
        audio::fake::Host host(device(6, SampleFormat::I16, "i16"));
        auto out = Output::open(host);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->channels, 6);
        out->mixer->lock()->play(still(32767, -32768), standing());
        // 14 samples on 6 channels are two whole frames and two samples over. Channels 2 to 5 and
        // the two left over must be silent.
        const auto got = host.stream()->feed<std::int16_t>(14, 77);
        const std::vector<std::int16_t> frame = {32767, -32768, 0, 0, 0, 0};
        for (std::size_t s = 0; s < 12; ++s) EXPECT_EQ(got[s], frame[s % 6]) << s;
        EXPECT_EQ(got[12], 0);
        EXPECT_EQ(got[13], 0);
    }
    {
        audio::fake::Host host(device(2, SampleFormat::U16, "u16"));
        auto out = Output::open(host);
        ASSERT_TRUE(out);
        out->mixer->lock()->play(still(32767, -32768), standing());
        // Three stereo frames and one sample over, whose silence is the unsigned midpoint 32768,
        // not 0.
        const auto got = host.stream()->feed<std::uint16_t>(7, 77);
        EXPECT_EQ(got, (std::vector<std::uint16_t>{65535, 0, 65535, 0, 65535, 0, 32768}));
    }
    {
        audio::fake::Host host(device(3, SampleFormat::I32, "i32"));
        auto out = Output::open(host);
        ASSERT_TRUE(out);
        out->mixer->lock()->play(still(16384, -16384), standing());
        // One frame of three channels and one sample over. 16384 is 0.5 of full scale, and 0.5 *
        // 2^31 is 2^30.
        EXPECT_EQ(host.stream()->feed<std::int32_t>(4, 77), (std::vector<std::int32_t>{1 << 30, -(1 << 30), 0, 0}));
    }
    {
        audio::fake::Host host(device(2, SampleFormat::F64, "f64"));
        auto out = Output::open(host);
        ASSERT_TRUE(out);
        out->mixer->lock()->play(still(16384, -8192), standing());
        EXPECT_EQ(host.stream()->feed<double>(3, 9.0), (std::vector<double>{0.5, -0.25, 0.0}));
    }
}

// A device buffer larger than the scratch buffer is mixed in pieces, with
// the same samples as one long render.
TEST(Output, LargeDeviceBuffersMatchOneRender) {
    std::vector<std::int16_t> samples(20000);
    // A sawtooth from -15000 to 14999, so a frame lost or repeated where two pieces meet changes
    // the output.
    for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<std::int16_t>((k * 131) % 30000 - 15000);
    const Sound s = sound(samples, 1, 22050);

    // 64 samples are only 32 frames, so scratch gets its minimum of 1024. The 5000 frames fed
    // below then take four pieces of 1024 and one of 904.
    audio::fake::Host host(device(2, SampleFormat::F32, "f32", 64));
    auto out = Output::open(host);
    ASSERT_TRUE(out);
    out->mixer->lock()->play(s, Params{});
    const auto got = host.stream()->feed<float>(2 * 5000, 9.0f);

    // The reference renders all 5000 frames in one call at the same rate. The floats are compared
    // exactly, so the mixer must carry its position between pieces without drift.
    auto offline = Output::offline(48000);
    offline.mixer->lock()->play(s, Params{});
    std::vector<float> expect(2 * 5000);
    offline.mixer->render(expect);
    EXPECT_EQ(got, expect);
}

// Each case stops Output::open at a different step: finding the device, choosing the format,
// reading the configuration and building the stream. All of them must carry the same prefix.
TEST(Output, OpenFailures) {
    struct Case {
        std::optional<FakeSetup> setup;
        std::string text;
    };
    FakeSetup u8 = device(2, SampleFormat::Other, "u8");
    FakeSetup broken;
    broken.config = tl::unexpected(audio::Error{"config refused"});
    FakeSetup unbuildable;
    unbuildable.build_error = "device busy";
    for (const Case& c : {Case{std::nullopt, "audio output: no audio output device"},
                          Case{u8, "audio output: unsupported sample format u8"},
                          Case{broken, "audio output: config refused"}, Case{unbuildable, "audio output: device busy"}}) {
        audio::fake::Host host(c.setup);
        const auto out = Output::open(host);
        ASSERT_FALSE(out) << c.text;
        EXPECT_EQ(out.error().text(), c.text);
    }
}

TEST(Output, NamesAndOffline) {
    FakeSetup nameless = device(2, SampleFormat::F32, "f32");
    nameless.name = std::nullopt;
    audio::fake::Host host(nameless);
    const auto out = Output::open(host);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->name, "default");
    EXPECT_EQ(out->sample_rate(), 48000u);
    EXPECT_TRUE(host.stream()->playing());

    // A rate of 0 is read back as 1, because the output asks the mixer for its rate and does not
    // keep the argument.
    const Output off = Output::offline(0);
    EXPECT_EQ(off.name, "offline");
    EXPECT_EQ(off.channels, 2);
    EXPECT_EQ(off.sample_rate(), 1u);
    EXPECT_FALSE(off.stream);
}

// Neither allocations nor frees are allowed in the callback, also while voices run out and queued
// sounds take over.
TEST(Output, CallbackAllocatesNothingAfterItsFirstBuffer) {
    audio::fake::Host host(device(2, SampleFormat::I16, "i16", 1024));
    auto out = Output::open(host);
    ASSERT_TRUE(out);
    std::vector<std::int16_t> samples(3000, 1000);
    {
        // The guard must be gone before the first feed, since render takes the same mutex.
        auto m = out->mixer->lock();
        for (int v = 0; v < 32; ++v) {
            const auto id = m->play(sound(samples, 1 + v % 2, 22050), Params{});
            if (v % 3 == 0) m->queue(id, sound(samples, 1, 44100));
        }
    }
    std::vector<std::int16_t> buffer(1024);
    // Made ahead and reused, because the feed that returns a vector would itself allocate during
    // the count.
    const audio::SampleBuffer device_buffer{SampleFormat::I16, buffer.data(), buffer.size()};
    host.stream()->feed(device_buffer);
    zvk_testing::start_counting();
    // Each feed is 512 frames, so 200 of them cover over two seconds at 48000, far longer than the
    // 3000-sample sounds.
    for (int k = 0; k < 200; ++k) host.stream()->feed(device_buffer);
    const auto counted = zvk_testing::stop_counting();
    EXPECT_EQ(counted.allocations, 0);
    EXPECT_EQ(counted.frees, 0);
    // Locked only after counting has stopped: the guard frees the finished sounds when it goes,
    // which would count as frees.
    EXPECT_TRUE(out->mixer->lock()->voices().empty());
}

// A sink whose device went away: every write fails with ENODEV.
class UnpluggedSink final : public audio::Sink {
public:
    int wait(int) override { return 1; }
    long write(const void*, std::size_t) override { return -ENODEV; }
    // Hands the error back unchanged, so the failure stands.
    int recover(int err) override { return err; }
    // Errors arrive as negative errno values, while strerror wants them positive.
    std::string describe(int err) const override { return std::strerror(-err); }
};

// The voice lasts 4800 samples at 48000, or 0.1 s, about 20 periods. It can only end if the
// callback keeps rendering after the writes have failed.
TEST(Output, UnpluggedDeviceReportsOnceAndVoicesStillEnd) {
    FakeSetup s = device(2, SampleFormat::F32, "f32", 2 * 240);  // 5 ms periods
    s.sink = [] { return std::make_unique<UnpluggedSink>(); };
    audio::fake::Host host(s);
    testing::internal::CaptureStderr();
    {
        auto out = Output::open(host);
        ASSERT_TRUE(out);
        const auto id = out->mixer->lock()->play(sound(std::vector<std::int16_t>(4800), 1, 48000), Params{});
        // A generous deadline, so that a stalled stream fails the test and does not hang it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The guard is a temporary that goes with the condition, so the callback can take the lock
        // during the sleep.
        while (out->mixer->lock()->is_playing(id) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_FALSE(out->mixer->lock()->is_playing(id));
    }
    // Read after the scope above has destroyed the output and stopped its stream. The exact match
    // allows one report, not one per failed write.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio output: No such device\n");
}

// Each kind adds its own prefix, except that a vfs error keeps its text unchanged.
TEST(Error, Texts) {
    EXPECT_EQ(zvk_audio::Error::not_found("bank 7").text(), "not found: bank 7");
    EXPECT_EQ(zvk_audio::Error::output("gone").text(), "audio output: gone");
    EXPECT_EQ(zvk_audio::Error::from_format("sfx.bnk", zvk_formats::util::Error::msg("bad magic")).text(),
              "sfx.bnk: bad magic");
    const auto vfs = zvk_assets::vfs::Error::not_found("audio/x.fat");
    EXPECT_EQ(zvk_audio::Error::from_vfs(vfs).text(), vfs.text());
}

}  // namespace
