#pragma once
// Devices for tests: any default configuration, channel count and buffer
// size. A fake stream is either fed by hand (the test calls the data
// callback through `feed`) or, given a sink, runs the real pump over it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/device.hpp"
#include "audio/pump.hpp"

namespace audio::fake {

struct Setup {
    std::optional<std::string> name = "fake";
    Result<SupportedConfig> config = SupportedConfig{2, 48000, SampleFormat::F32, "f32"};
    std::size_t buffer_samples = 2048;
    // Stream building fails with this text when set.
    std::optional<std::string> build_error;
    // When set, streams run the pump over the sink it makes.
    std::function<std::unique_ptr<Sink>()> sink;
};

class ManualStream final : public Stream {
public:
    ManualStream(SampleFormat format, std::size_t buffer_samples, DataCallback data, ErrorCallback error)
        : format_(format), buffer_samples_(buffer_samples), data_(std::move(data)), error_(std::move(error)) {}

    Result<void> play() override {
        playing_ = true;
        return {};
    }
    std::size_t buffer_samples() const override { return buffer_samples_; }
    bool playing() const { return playing_; }

    // One call of the data callback on `buffer` (its format must be the stream's).
    void feed(const SampleBuffer& buffer) { data_(buffer); }
    void report(const Error& e) { error_(e); }

    // A buffer of `samples` values of T, each `fill` before the callback.
    template <class T>
    std::vector<T> feed(std::size_t samples, T fill) {
        std::vector<T> out(samples, fill);
        feed(SampleBuffer{format_, out.data(), out.size()});
        return out;
    }

private:
    SampleFormat format_;
    std::size_t buffer_samples_;
    DataCallback data_;
    ErrorCallback error_;
    bool playing_ = false;
};

class Host final : public audio::Host {
public:
    // No setup: a machine without an output device.
    explicit Host(std::optional<Setup> setup) : setup_(std::move(setup)) {}

    std::unique_ptr<Device> default_output_device() override;

    // The last hand-fed stream built on this host's devices; it lives as
    // long as whoever holds the stream.
    ManualStream* stream() const { return last_; }

private:
    std::optional<Setup> setup_;
    ManualStream* last_ = nullptr;
};

}  // namespace audio::fake
