#pragma once
// The audio output layer: a host that hands out the default output device,
// the device's default configuration, and a stream that calls a data
// callback on a thread of its own for every device buffer.
//
// Threads: a Host, a Device and a Stream are used from one thread (the one
// that made them). The data and error callbacks run on the stream's own
// thread, from `play` until the stream is destroyed; destroying the stream
// stops that thread and waits for it, so the callbacks never run after it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <tl/expected.hpp>

namespace audio {

struct Error {
    std::string message;
    std::string text() const { return message; }
};

template <class T>
using Result = tl::expected<T, Error>;

inline tl::unexpected<Error> fail(std::string message) { return tl::unexpected<Error>(Error{std::move(message)}); }

// The sample types a stream can carry (native byte order); `Other` is a
// format the device takes that no stream carries.
enum class SampleFormat { I16, I32, U16, F32, F64, Other };

std::size_t sample_bytes(SampleFormat format);

struct SupportedConfig {
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    SampleFormat format = SampleFormat::Other;
    std::string format_name;  // short name as the layer prints it: "f32", "i16", "u8", ...
};

struct StreamConfig {
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
};

// One device buffer: `samples` interleaved samples of `format`.
struct SampleBuffer {
    SampleFormat format = SampleFormat::F32;
    void* data = nullptr;
    std::size_t samples = 0;

    template <class T>
    std::span<T> as() const {
        return {static_cast<T*>(data), samples};
    }
};

using DataCallback = std::function<void(const SampleBuffer&)>;
using ErrorCallback = std::function<void(const Error&)>;

class Stream {
public:
    virtual ~Stream() = default;
    // Starts the stream's thread; the data callback runs from then on.
    virtual Result<void> play() = 0;
    // The largest buffer, in samples, that the data callback will be given.
    virtual std::size_t buffer_samples() const = 0;
    // The device's period and buffer in frames; 0 when it does not say.
    virtual std::size_t period_frames() const { return 0; }
    virtual std::size_t device_buffer_frames() const { return 0; }
};

class Device {
public:
    virtual ~Device() = default;
    virtual std::optional<std::string> name() const = 0;
    virtual Result<SupportedConfig> default_output_config() = 0;
    virtual Result<std::unique_ptr<Stream>> build_output_stream(const StreamConfig& config, SampleFormat format,
                                                                DataCallback data, ErrorCallback error) = 0;
};

class Host {
public:
    virtual ~Host() = default;
    // None when the machine has no usable output device.
    virtual std::unique_ptr<Device> default_output_device() = 0;
};

// The machine's host: ALSA's playback PCM "default".
std::unique_ptr<Host> default_host();

}  // namespace audio
