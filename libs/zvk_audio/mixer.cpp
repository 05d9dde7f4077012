#include "zvk_audio/mixer.hpp"

#include <algorithm>
#include <cmath>

#include "zvk_core/cast.hpp"
#include "zvk_core/float_order.hpp"

namespace zvk_audio::mixer {

using zvk_core::float_clamp;
using zvk_core::float_max;
using zvk_core::float_min;

namespace {

constexpr float kSampleScale = 1.0f / 32768.0f;

// A sound of rate 0 has no time in it: it counts as exhausted, so a voice
// moves on (or ends) instead of holding its position for ever.
std::size_t playable_frames(const Sound& s) { return s && s->rate != 0 ? s->frames() : 0; }

// Per output frame; an infinite speed would make the position NaN, so a
// step that is not finite counts as standing still.
double step_of(const Sound& s, double speed, std::uint32_t output_rate) {
    if (!s) return 0.0;
    const double step = speed / static_cast<double>(output_rate) * static_cast<double>(s->rate);
    return std::isfinite(step) ? step : 0.0;
}

template <class V>
void reserve_at_least(std::vector<V>& v, std::size_t n) {
    if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
}

}  // namespace

void SoundQueue::push_back(Sound sound) {
    if (count_ == ring_.size()) {
        // Unroll into a larger ring, oldest first.
        std::vector<Sound> bigger(std::max<std::size_t>(4, 2 * ring_.size()));
        for (std::size_t k = 0; k < count_; ++k) bigger[k] = std::move(ring_[(head_ + k) % ring_.size()]);
        ring_ = std::move(bigger);
        head_ = 0;
    }
    ring_[(head_ + count_) % ring_.size()] = std::move(sound);
    ++count_;
}

Sound SoundQueue::pop_front() {
    if (count_ == 0) return nullptr;
    Sound s = std::move(ring_[head_]);
    head_ = (head_ + 1) % ring_.size();
    --count_;
    return s;
}

void SoundQueue::clear_into(std::vector<Sound>& out) {
    while (count_ > 0) out.push_back(pop_front());
}

bool Voice::mix(std::span<float> buffer, std::uint32_t output_rate, float gain, std::vector<Sound>& retired) {
    const std::size_t frames = buffer.size() / 2;
    if (frames == 0) return true;

    // Rust's rules: a NaN pan clamps to NaN and min() then ignores it, so the
    // voice plays centred; a NaN speed counts as 0.
    const float p = float_clamp(params.pan, -1.0f, 1.0f);
    // A NaN or infinite gain would poison every sample it touches: such a
    // voice is silent but still advances and ends.
    const bool audible = std::isfinite(gain);
    const float left_gain = float_min(1.0f - p, 1.0f) * gain;
    const float right_gain = float_min(1.0f + p, 1.0f) * gain;
    const double speed = float_max(params.speed, 0.0f);
    const bool looping = params.looping;

    std::size_t end = playable_frames(current);
    double step = step_of(current, speed, output_rate);
    float* out = buffer.data();

    for (std::size_t k = 0; k < frames; ++k) {
        while (position >= static_cast<double>(end)) {
            if (looping && end > 0) {
                position = std::fmod(position, static_cast<double>(end));
                break;
            }
            if (queue.empty()) return false;
            retired.push_back(std::move(current));
            current = queue.pop_front();
            position -= static_cast<double>(end);
            end = playable_frames(current);
            step = step_of(current, speed, output_rate);
        }
        if (audible) {
            const zvk_formats::ovra_audio::Pcm& s = *current;
            const std::size_t c = s.channels == 0 ? 1 : s.channels;
            const std::size_t right = s.channels >= 2 ? 1 : 0;
            // The position is never negative, so truncation is its floor.
            const auto i = zvk_core::saturating_cast<std::size_t>(position);
            const auto f = static_cast<float>(position - static_cast<double>(i));
            const std::size_t j = i + 1 < end ? i + 1 : (looping ? 0 : i);
            const std::int16_t* d = s.samples.data();
            const float a0 = static_cast<float>(d[i * c]) * kSampleScale;
            const float b0 = static_cast<float>(d[i * c + right]) * kSampleScale;
            const float a1 = static_cast<float>(d[j * c]) * kSampleScale;
            const float b1 = static_cast<float>(d[j * c + right]) * kSampleScale;
            out[2 * k] += (a0 + (a1 - a0) * f) * left_gain;
            out[2 * k + 1] += (b0 + (b1 - b0) * f) * right_gain;
        }
        position += step;
    }
    return true;
}

Mixer::Mixer(std::uint32_t sample_rate) : sample_rate_(sample_rate == 0 ? 1 : sample_rate) {}

// Every sound a voice holds and every voice may be retired by the next
// render, which must not allocate: keep room for all of them.
void Mixer::make_room() {
    std::size_t held = 0;
    for (const Voice& v : voices_) held += 1 + v.queue.size();
    reserve_at_least(retired_sounds_, retired_sounds_.size() + held);
    reserve_at_least(retired_voices_, retired_voices_.size() + voices_.size());
}

VoiceId Mixer::play(Sound sound, const Params& params) {
    Voice v;
    v.params = params;
    v.current = std::move(sound);
    v.id = next_id_++;
    voices_.push_back(std::move(v));
    make_room();
    return voices_.back().id;
}

bool Mixer::queue(VoiceId id, Sound sound) {
    Voice* v = find(id);
    if (!v) {
        retired_sounds_.push_back(std::move(sound));
        make_room();
        return false;
    }
    v->queue.push_back(std::move(sound));
    make_room();
    return true;
}

bool Mixer::clear_queue(VoiceId id) {
    Voice* v = find(id);
    if (!v) return false;
    v->queue.clear_into(retired_sounds_);
    make_room();
    return true;
}

void Mixer::stop(VoiceId id) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < voices_.size(); ++r) {
        if (voices_[r].id == id)
            retired_voices_.push_back(std::move(voices_[r]));
        else if (w++ != r)
            voices_[w - 1] = std::move(voices_[r]);
    }
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(w), voices_.end());
    make_room();
}

bool Mixer::is_playing(VoiceId id) const { return find(id) != nullptr; }

std::optional<Params> Mixer::params(VoiceId id) const {
    const Voice* v = find(id);
    if (!v) return std::nullopt;
    return v->params;
}

bool Mixer::set_params(VoiceId id, const Params& params) {
    Voice* v = find(id);
    if (!v) return false;
    v->params = params;
    return true;
}

void Mixer::render(std::span<float> buffer) {
    for (float& x : buffer) x = 0.0f;
    // Ended voices move out whole and the rest close up in order. Every slot
    // between w and r has been moved from, so no assignment frees anything.
    std::size_t w = 0;
    for (std::size_t r = 0; r < voices_.size(); ++r) {
        Voice& v = voices_[r];
        const float g = v.params.gain * buses[static_cast<std::size_t>(v.params.bus) % buses.size()] * master;
        if (!v.mix(buffer, sample_rate_, g, retired_sounds_))
            retired_voices_.push_back(std::move(v));
        else if (w++ != r)
            voices_[w - 1] = std::move(v);
    }
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(w), voices_.end());
    // NaN can still come from sums of huge finite gains; it becomes silence.
    for (float& x : buffer) x = std::isnan(x) ? 0.0f : float_clamp(x, -1.0f, 1.0f);
}

Mixer::Retired Mixer::take_retired() {
    Retired r;
    if (!retired_sounds_.empty()) {
        r.sounds.reserve(retired_sounds_.size());
        for (Sound& s : retired_sounds_) r.sounds.push_back(std::move(s));
        retired_sounds_.clear();
    }
    if (!retired_voices_.empty()) {
        r.voices.reserve(retired_voices_.size());
        for (Voice& v : retired_voices_) r.voices.push_back(std::move(v));
        retired_voices_.clear();
    }
    return r;
}

Voice* Mixer::find(VoiceId id) {
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const Voice* Mixer::find(VoiceId id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

}  // namespace zvk_audio::mixer
