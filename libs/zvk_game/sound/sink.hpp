#pragma once
// Where the `sound` and `music` commands' mix goes: the sound device, or a
// mixer of its own rendered by hand into 16-bit stereo at 44100 Hz and
// written to a WAV file step by step, so that an hour's file takes no more
// memory than a second's; the header's sizes are put in at the end.
//
// Threads: the command's thread only. Live, the device's callback thread
// renders the mixer meanwhile; both take the mixer lock for single calls.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zvk_audio/output.hpp"
#include "zvk_audio/shared_mixer.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game::sound {

inline constexpr std::uint32_t kFileRate = 44100;
inline constexpr std::size_t kStepFrames = 882;  // 20 ms at 44100 Hz

class Sink {
public:
    // Without a path, the default output; with one, a file sink that
    // creates the file. The error is the device's or "{path}: {why}".
    static zvk_core::Result<std::unique_ptr<Sink>, std::string> open(const std::optional<std::string>& path);

    zvk_audio::SharedMixer& mixer() { return *mixer_; }
    bool live() const { return output_.has_value(); }
    // Frames rendered so far into a file sink.
    std::uint64_t frames() const { return frames_; }

    // One 20 ms step; the error is the file's.
    [[nodiscard]] zvk_core::Result<void, std::string> step();
    // Completes the file or stops the device; the error is the file's.
    [[nodiscard]] zvk_core::Result<void, std::string> finish(const Args& args);

    ~Sink();
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

private:
    Sink() = default;
    zvk_core::Result<void, std::string> write_all(const std::uint8_t* data, std::size_t size, std::uint64_t offset);

    std::optional<zvk_audio::output::Output> output_;
    std::shared_ptr<zvk_audio::SharedMixer> mixer_;
    std::string path_;
    int fd_ = -1;
    std::uint64_t frames_ = 0;
    std::vector<float> mix_;
    std::vector<std::uint8_t> bytes_;
};

// A mixed sample as 16 bits: round(x × 32767), halves away from zero, clamped.
std::int16_t to_i16(float x);

}  // namespace zvk_game::sound
