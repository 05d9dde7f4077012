#pragma once
// The one voice mixer: every sound of the game is a voice playing a shared
// decoded sound, resampled by linear interpolation into interleaved stereo
// floats at the output's rate, with per-voice gain and pan, three bus gains
// and a master gain, clamped to -1..1.
//
// Threads: the mixer takes no lock. In the running system it lives inside
// the mixer lock (SharedMixer): the output's callback thread holds the lock
// for one `render`, every other user for a few short calls.
//
// `render` allocates and frees nothing: the sounds and voices it finishes
// with go to a retired list whose room every `play` and `queue` keeps
// ready, and `stop`, `clear_queue` and a failed `queue` retire theirs too.
// `take_retired` hands them over so that the holder of the lock can free
// them after unlocking.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zvk_formats/ovra_audio.hpp"

namespace zvk_audio::mixer {

using Sound = std::shared_ptr<const zvk_formats::ovra_audio::Pcm>;
using VoiceId = std::uint64_t;

enum class Bus : std::uint8_t { Effects = 0, Speech = 1, Music = 2 };

struct Params {
    float gain = 1.0f;
    float pan = 0.0f;    // -1 left .. 1 right, clamped when mixed
    float speed = 1.0f;  // rate factor; below 0 counts as 0
    Bus bus = Bus::Effects;
    bool looping = false;
    bool operator==(const Params&) const = default;
};

// The sounds waiting behind a voice's current one, oldest first. A ring:
// taking from the front moves the sound out and frees nothing.
class SoundQueue {
public:
    SoundQueue() = default;
    SoundQueue(SoundQueue&& other) noexcept { *this = std::move(other); }
    SoundQueue& operator=(SoundQueue&& other) noexcept {
        ring_ = std::move(other.ring_);
        head_ = std::exchange(other.head_, 0);
        count_ = std::exchange(other.count_, 0);
        return *this;
    }

    void push_back(Sound sound);
    Sound pop_front();  // none when empty
    void clear_into(std::vector<Sound>& out);
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

private:
    std::vector<Sound> ring_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

struct Voice {
    SoundQueue queue;
    Params params;
    Sound current;
    VoiceId id = 0;
    double position = 0.0;  // in frames of `current`

    // Adds this voice into `buffer` (interleaved stereo) with gain `gain` at
    // `output_rate`. False when the voice has ended. Sounds it is done with
    // go to `retired`, which must have room for every sound of the voice.
    bool mix(std::span<float> buffer, std::uint32_t output_rate, float gain, std::vector<Sound>& retired);
};

class Mixer {
public:
    explicit Mixer(std::uint32_t sample_rate);  // 0 is taken as 1

    VoiceId play(Sound sound, const Params& params);
    bool queue(VoiceId id, Sound sound);
    bool clear_queue(VoiceId id);
    void stop(VoiceId id);
    bool is_playing(VoiceId id) const;
    std::optional<Params> params(VoiceId id) const;
    bool set_params(VoiceId id, const Params& params);
    void render(std::span<float> buffer);

    std::uint32_t sample_rate() const { return sample_rate_; }
    const std::vector<Voice>& voices() const { return voices_; }

    struct Retired {
        std::vector<Sound> sounds;
        std::vector<Voice> voices;
        bool empty() const { return sounds.empty() && voices.empty(); }
    };
    // Moves the retired sounds and voices out, keeping the room for more.
    Retired take_retired();

    // Written directly by the mixer's owner.
    float master = 1.0f;
    std::array<float, 3> buses{1.0f, 1.0f, 1.0f};

private:
    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    void make_room();

    std::vector<Voice> voices_;
    VoiceId next_id_ = 1;
    std::uint32_t sample_rate_;
    std::vector<Sound> retired_sounds_;
    std::vector<Voice> retired_voices_;
};

}  // namespace zvk_audio::mixer
