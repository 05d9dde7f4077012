#pragma once
// The audio output: the mixer behind its lock, and the device stream whose
// data callback renders it into every device buffer on the output layer's
// thread. Dropping the output stops the stream; the mixer lives on while
// anyone keeps a handle on it.

#include <cstdint>
#include <memory>
#include <string>

#include "audio/device.hpp"
#include "zvk_audio/error.hpp"
#include "zvk_audio/shared_mixer.hpp"

namespace zvk_audio::output {

struct Output {
    std::string name;                      // the device's, "default" without one, "offline"
    std::unique_ptr<audio::Stream> stream;  // none offline
    std::shared_ptr<SharedMixer> mixer;
    std::uint16_t channels = 2;
    // As the device granted them, in frames; 0 offline or when it does not say.
    std::size_t period_frames = 0;
    std::size_t buffer_frames = 0;

    // The default device of the machine in its default configuration.
    static Result<Output> open();
    static Result<Output> open(audio::Host& host);
    // No device: the owner renders the mixer by hand. A rate of 0 is taken as 1.
    static Output offline(std::uint32_t sample_rate);

    std::uint32_t sample_rate() const;

    Output() = default;
    Output(Output&&) = default;
    Output& operator=(Output&&) = default;
    // The stream goes first, so that the callback stops before anything else.
    ~Output() { stream.reset(); }
};

// An error of the output layer as this library's error.
Error playback(const audio::Error& e);

// A mixed sample in -1..1 as a device sample (NaN gives 0 in the integer types).
template <class T>
T to_device(float x);

// The stream for one sample type, its data callback rendering `mixer` for
// `channels` device channels.
template <class T>
Result<std::unique_ptr<audio::Stream>> build(audio::Device& device, const audio::StreamConfig& config,
                                             std::shared_ptr<SharedMixer> mixer);

}  // namespace zvk_audio::output
