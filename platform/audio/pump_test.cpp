/*
 * Checks the pump against two fake sinks at opposite extremes: one whose wait blocks until the
 * stop descriptor fires, and one that is ready at once but fails regularly with an underrun. Each
 * test starts a real thread through play, destroys the stream to join it, and then checks counters
 * that the callbacks or the sink updated.
 */
#include "audio/pump.hpp"

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A device that stopped taking samples: it waits on the stop descriptor only.
class StalledSink final : public audio::Sink {
public:
    int wait(int stop_fd) override {
        pollfd p{stop_fd, POLLIN, 0};
        return ::poll(&p, 1, -1) > 0 ? 0 : -errno;
    }
    // The pump never gets here, since wait above never returns 1.
    long write(const void*, std::size_t) override { return -EIO; }
    int recover(int err) override { return err; }
    std::string describe(int) const override { return "stalled"; }
};

// Underruns every third write; the sink mends them itself.
class UnderrunSink final : public audio::Sink {
public:
    explicit UnderrunSink(std::atomic<int>& frames) : frames_(frames) {}
    // Ignores the stop descriptor, so with this sink it is the pump's stopping flag that ends the
    // thread.
    int wait(int) override { return 1; }
    long write(const void*, std::size_t n) override {
        // Writes 3, 6, 9 and so on take no frames. recover answers 0 for -EPIPE, so the pump
        // offers the same frames again in the next write.
        if (++writes_ % 3 == 0) return -EPIPE;
        frames_ += static_cast<int>(n);
        return static_cast<long>(n);
    }
    int recover(int err) override { return err == -EPIPE ? 0 : err; }
    std::string describe(int) const override { return "underrun"; }

private:
    std::atomic<int>& frames_;
    int writes_ = 0;
};

audio::PumpConfig config() {
    audio::PumpConfig c;
    c.format = audio::SampleFormat::I16;
    c.channels = 2;
    c.sample_rate = 48000;
    c.period_frames = 64;
    return c;
}

TEST(Pump, DroppingAStreamOnAStalledDeviceDoesNotWait) {
    std::atomic<int> calls{0};
    auto stream = std::make_unique<audio::PumpStream>(
        std::make_unique<StalledSink>(), config(), [&](const audio::SampleBuffer&) { ++calls; },
        [](const audio::Error&) {});
    ASSERT_TRUE(stream->play());
    std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    stream.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // Exactly one whatever the timing: run calls the data callback before its first wait, and the
    // stop ends the thread before a second call.
    EXPECT_EQ(calls.load(), 1);
}

TEST(Pump, UnderrunsAreMendedWithoutAReport) {
    // The counters sit outside the inner block because the stream's thread uses them until the
    // destructor has joined it.
    std::atomic<int> frames{0};
    std::atomic<int> errors{0};
    std::atomic<int> calls{0};
    {
        audio::PumpStream stream(
            std::make_unique<UnderrunSink>(frames), config(),
            [&](const audio::SampleBuffer& b) {
                EXPECT_EQ(b.samples, 128u);
                ++calls;
            },
            [&](const audio::Error&) { ++errors; });
        EXPECT_EQ(stream.buffer_samples(), 128u);
        ASSERT_TRUE(stream.play());
        while (calls.load() < 50) std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(errors.load(), 0);
    // The 50th callback starts only after 49 periods of 64 frames were written in full, so at
    // least 3136 frames are counted; the last period may be cut off by the stop.
    EXPECT_GE(frames.load(), 49 * 64);
}

}  // namespace
