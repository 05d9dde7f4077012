/*
 * Opens the machine's audio output and feeds it from a SharedMixer. Output::open takes the
 * device's default format, rate and channel count, picks the build instantiation for that sample
 * type and then starts the stream. The stream's callback runs fill, which renders stereo floats
 * into scratch, spreads them over the device channels and converts them with to_device. Scratch
 * has to be sized between building and playing.
 */
#include "zvk_audio/output.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "zvk_core/cast.hpp"

namespace zvk_audio::output {

namespace {

// The smallest scratch buffer in frames, so that a device that names no
// buffer size still gets whole chunks.
constexpr std::size_t kMinScratchFrames = 1024;

// Held by the callback lambda, so it lives as long as the callback does. channels is at least 1,
// since fill divides by it.
struct Callback {
    std::shared_ptr<SharedMixer> mixer;
    std::uint16_t channels = 1;
    std::vector<float> scratch;  // sized before the stream starts; never grows
};

// Device buffers larger than the scratch buffer are rendered in pieces
// rather than growing it on the callback thread.
template <class T>
void fill(Callback& cb, std::span<T> out) {
    const std::size_t ch = cb.channels;
    const std::size_t frames = out.size() / ch;
    // Scratch is interleaved stereo whatever the device has, so two floats per frame. It must not
    // be empty here, or n would be 0 and the loop would never advance.
    const std::size_t chunk_frames = cb.scratch.size() / 2;
    // Not zero in every type: for unsigned 16-bit samples silence is 32768.
    const T silence = to_device<T>(0.0f);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t n = std::min(frames - done, chunk_frames);
        const std::span<float> mix(cb.scratch.data(), 2 * n);
        // Each call takes the mixer lock anew, so a change from another thread can land between
        // two pieces.
        cb.mixer->render(mix);
        T* frame = out.data() + done * ch;
        for (std::size_t k = 0; k < n; ++k, frame += ch) {
            const float l = mix[2 * k];
            const float r = mix[2 * k + 1];
            if (ch == 1) {
                // Halving the sum keeps two full-scale sides at 1.0 instead of 2.0.
                frame[0] = to_device<T>((l + r) * 0.5f);
                continue;
            }
            frame[0] = to_device<T>(l);
            frame[1] = to_device<T>(r);
            for (std::size_t c = 2; c < ch; ++c) frame[c] = silence;
        }
        done += n;
    }
    // Whatever the device buffer held after the last whole frame would play.
    for (std::size_t s = frames * ch; s < out.size(); ++s) out[s] = silence;
}

// Handed to the stream as its error callback: an error after open has returned has no caller to go
// to. The prefix matches the one Error::output gives.
void report(const audio::Error& e) { fmt::print(stderr, "audio output: {}\n", e.text()); }

}  // namespace

template <>
float to_device<float>(float x) {
    return x;
}
template <>
double to_device<double>(float x) {
    return x;
}
// 1.0 becomes 32768, one past the range, and saturates to 32767; -1.0 gives -32768 exactly.
// Fractions are cut toward zero.
template <>
std::int16_t to_device<std::int16_t>(float x) {
    return zvk_core::saturating_cast<std::int16_t>(x * 32768.0f);
}
// Flipping the top bit shifts the signed range up by 32768: -32768 becomes 0, 0 becomes 32768 and
// 32767 becomes 65535.
template <>
std::uint16_t to_device<std::uint16_t>(float x) {
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(to_device<std::int16_t>(x)) ^ 0x8000u);
}
template <>
std::int32_t to_device<std::int32_t>(float x) {
    return zvk_core::saturating_cast<std::int32_t>(x * 2147483648.0f);
}

Error playback(const audio::Error& e) { return Error::output(e.text()); }

template <class T>
Result<std::unique_ptr<audio::Stream>> build(audio::Device& device, const audio::StreamConfig& config,
                                             std::shared_ptr<SharedMixer> mixer) {
    auto cb = std::make_shared<Callback>();
    cb->mixer = std::move(mixer);
    cb->channels = std::max<std::uint16_t>(config.channels, 1);
    // Has to agree with T, because the callback reads the buffer as T. A further sample type needs
    // its own branch, or it would be taken for U16.
    const audio::SampleFormat format = std::is_same_v<T, float>          ? audio::SampleFormat::F32
                                       : std::is_same_v<T, double>       ? audio::SampleFormat::F64
                                       : std::is_same_v<T, std::int16_t> ? audio::SampleFormat::I16
                                       : std::is_same_v<T, std::int32_t> ? audio::SampleFormat::I32
                                                                         : audio::SampleFormat::U16;
    // The lambda's copy of cb keeps the state alive after this function returns; the local one
    // lets scratch be sized once the stream can tell its buffer size.
    auto stream = device.build_output_stream(
        config, format, [cb](const audio::SampleBuffer& buffer) { fill<T>(*cb, buffer.as<T>()); }, report);
    if (!stream) return zvk_core::fail(playback(stream.error()));
    // The thread has not started: sizing here keeps allocation off it.
    const std::size_t frames = std::max((*stream)->buffer_samples() / cb->channels, kMinScratchFrames);
    // 2048 samples on 2 channels make 1024 frames, so 2048 floats; 64 samples make 32 frames,
    // raised to 1024.
    cb->scratch.assign(2 * frames, 0.0f);
    return std::move(*stream);
}

template Result<std::unique_ptr<audio::Stream>> build<float>(audio::Device&, const audio::StreamConfig&,
                                                             std::shared_ptr<SharedMixer>);
template Result<std::unique_ptr<audio::Stream>> build<double>(audio::Device&, const audio::StreamConfig&,
                                                              std::shared_ptr<SharedMixer>);
template Result<std::unique_ptr<audio::Stream>> build<std::int16_t>(audio::Device&, const audio::StreamConfig&,
                                                                    std::shared_ptr<SharedMixer>);
template Result<std::unique_ptr<audio::Stream>> build<std::uint16_t>(audio::Device&, const audio::StreamConfig&,
                                                                     std::shared_ptr<SharedMixer>);
template Result<std::unique_ptr<audio::Stream>> build<std::int32_t>(audio::Device&, const audio::StreamConfig&,
                                                                    std::shared_ptr<SharedMixer>);

Result<Output> Output::open() {
    const std::unique_ptr<audio::Host> host = audio::default_host();
    return open(*host);
}

Result<Output> Output::open(audio::Host& host) {
    const std::unique_ptr<audio::Device> device = host.default_output_device();
    if (!device) return zvk_core::fail(Error::output("no audio output device"));
    Output out;
    out.name = device->name().value_or("default");
    const auto supported = device->default_output_config();
    if (!supported) return zvk_core::fail(playback(supported.error()));
    const audio::StreamConfig config{supported->channels, supported->sample_rate};
    // fill copies mixed frames one for one, so the mixer has to run at the device's own rate.
    out.mixer = std::make_shared<SharedMixer>(config.sample_rate);
    out.channels = config.channels;

    // Starts as a failure, so that a format value matching no case is reported and not played.
    Result<std::unique_ptr<audio::Stream>> stream = zvk_core::fail(Error{});
    switch (supported->format) {
        case audio::SampleFormat::I16: stream = build<std::int16_t>(*device, config, out.mixer); break;
        case audio::SampleFormat::I32: stream = build<std::int32_t>(*device, config, out.mixer); break;
        case audio::SampleFormat::U16: stream = build<std::uint16_t>(*device, config, out.mixer); break;
        case audio::SampleFormat::F32: stream = build<float>(*device, config, out.mixer); break;
        case audio::SampleFormat::F64: stream = build<double>(*device, config, out.mixer); break;
        case audio::SampleFormat::Other:
            return zvk_core::fail(Error::output(fmt::format("unsupported sample format {}", supported->format_name)));
    }
    if (!stream) return zvk_core::fail(stream.error());
    if (auto started = (*stream)->play(); !started) return zvk_core::fail(playback(started.error()));
    // Read before the move below, which leaves the pointer in stream null.
    out.period_frames = (*stream)->period_frames();
    out.buffer_frames = (*stream)->device_buffer_frames();
    out.stream = std::move(*stream);
    return out;
}

Output Output::offline(std::uint32_t sample_rate) {
    Output out;
    out.name = "offline";
    out.mixer = std::make_shared<SharedMixer>(sample_rate);
    out.channels = 2;
    return out;
}

// Needs a mixer, which a default-constructed Output lacks. Takes no lock, as the rate is fixed.
std::uint32_t Output::sample_rate() const {
    return mixer->sample_rate();
}

}  // namespace zvk_audio::output
