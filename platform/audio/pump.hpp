#pragma once
// The playback thread behind a stream: once per period it calls the data
// callback and writes the period to a sink, waiting on the sink's readiness
// and on a stop descriptor together, so that destruction never waits on a
// stalled device. Underruns and suspends are left to the sink to mend; any
// other write error is reported once through the error callback, after
// which the thread keeps calling the data callback at the period's pace and
// discards the samples (voices still end).

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/device.hpp"

namespace audio {

// What the pump needs of a device. Called only from the pump's thread
// (after construction); nothing here may allocate once the stream runs.
class Sink {
public:
    virtual ~Sink() = default;
    // Blocks until the device takes frames (1) or `stop_fd` is readable (0);
    // a negative errno when the device reports an error instead.
    virtual int wait(int stop_fd) = 0;
    // Frames written (possibly fewer than asked), or a negative errno.
    virtual long write(const void* data, std::size_t frames) = 0;
    // 0 when the error `err` was mended (underrun, suspend, interrupt).
    virtual int recover(int err) = 0;
    virtual std::string describe(int err) const = 0;
};

struct PumpConfig {
    SampleFormat format = SampleFormat::F32;
    std::uint16_t channels = 2;
    std::uint32_t sample_rate = 48000;
    std::size_t period_frames = 1024;
    // What the device holds ahead of the speaker; 0 when it does not say.
    std::size_t device_buffer_frames = 0;
};

class PumpStream final : public Stream {
public:
    PumpStream(std::unique_ptr<Sink> sink, const PumpConfig& config, DataCallback data, ErrorCallback error);
    ~PumpStream() override;
    PumpStream(const PumpStream&) = delete;
    PumpStream& operator=(const PumpStream&) = delete;

    Result<void> play() override;
    std::size_t buffer_samples() const override { return config_.period_frames * config_.channels; }
    std::size_t period_frames() const override { return config_.period_frames; }
    std::size_t device_buffer_frames() const override { return config_.device_buffer_frames; }

private:
    void run();
    // False when the stream was told to stop.
    bool write_period(bool& failed);

    std::unique_ptr<Sink> sink_;
    PumpConfig config_;
    DataCallback data_;
    ErrorCallback error_;
    std::vector<std::byte> buffer_;
    int stop_fd_ = -1;
    // Also checked once per write, for sinks whose wait does not block.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace audio
