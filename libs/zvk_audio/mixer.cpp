#include "zvk_audio/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// What the inner loop reads of one sound.
struct Span {
    const std::int16_t* samples;
    std::size_t end;  // playable frames
    double end_d;
    double step;
    float left_gain;
    float right_gain;
    bool looping;
};

// Frames k.. of the buffer from one sound, until the buffer or the sound
// ends; returns the next frame. `Channels` 1 and 2 give the common sounds
// their own loops; 0 reads any channel count `c`. The 1/32768 of the
// samples rides on the gains: scaling by a power of two is exact, so the
// sums round as they would sample by sample (outside the subnormal range,
// gains below about 1e-33).
template <std::size_t Channels>
std::size_t mix_frames(const Span& s, std::size_t c, float* out, double& pos, std::size_t k, std::size_t frames) {
    if constexpr (Channels != 0) c = Channels;
    const std::size_t right = c >= 2 ? 1 : 0;
    const std::int16_t* d = s.samples;
    const float lg = s.left_gain * kSampleScale;
    const float rg = s.right_gain * kSampleScale;
    const auto add = [&](std::size_t i, std::size_t j, float f) {
        const auto a0 = static_cast<float>(d[i * c]);
        const auto b0 = static_cast<float>(d[i * c + right]);
        const auto a1 = static_cast<float>(d[j * c]);
        const auto b1 = static_cast<float>(d[j * c + right]);
        out[2 * k] += (a0 + (a1 - a0) * f) * lg;
        out[2 * k + 1] += (b0 + (b1 - b0) * f) * rg;
    };
    // The position is never negative, so truncation is its floor. While it
    // is before the last frame the next frame is i + 1.
    const double last = s.end_d - 1.0;
#if defined(__SSE2__)
    // Frames i and i + 1 lie side by side in mono and stereo sounds: both
    // channels of both frames go through one vector. The operations and
    // their order are those of `add`, so the results are the same bits.
    if constexpr (Channels == 1 || Channels == 2) {
        const __m128 gains = _mm_setr_ps(lg, rg, 0.0f, 0.0f);
        for (; k < frames && pos < last; ++k) {
            const std::int64_t whole = zvk_core::saturating_cast<std::int64_t>(pos);
        const auto i = static_cast<std::size_t>(whole);
            const __m128 f = _mm_set1_ps(static_cast<float>(pos - static_cast<double>(whole)));
            __m128i raw;
            if constexpr (Channels == 2) {
                raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + 2 * i));  // a0 b0 a1 b1
            } else {
                std::int32_t pair;
                std::memcpy(&pair, d + i, sizeof pair);  // a0 a1
                raw = _mm_cvtsi32_si128(pair);
            }
            const __m128 v = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16));
            __m128 lo;
            __m128 hi;
            if constexpr (Channels == 2) {
                lo = v;
                hi = _mm_movehl_ps(v, v);
            } else {
                lo = _mm_shuffle_ps(v, v, 0x00);
                hi = _mm_shuffle_ps(v, v, 0x55);
            }
            const __m128 mixed = _mm_mul_ps(_mm_add_ps(lo, _mm_mul_ps(_mm_sub_ps(hi, lo), f)), gains);
            __m128 o = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(out + 2 * k));
            o = _mm_add_ps(o, mixed);
            _mm_storel_pi(reinterpret_cast<__m64*>(out + 2 * k), o);
            pos += s.step;
        }
    }
#endif
    for (; k < frames && pos < last; ++k) {
        const std::int64_t whole = zvk_core::saturating_cast<std::int64_t>(pos);
        const auto i = static_cast<std::size_t>(whole);
        add(i, i + 1, static_cast<float>(pos - static_cast<double>(whole)));
        pos += s.step;
    }
    // On the last frame: wrap to frame 0 when looping, else hold it.
    for (; k < frames && pos < s.end_d; ++k) {
        const std::int64_t whole = zvk_core::saturating_cast<std::int64_t>(pos);
        const auto i = static_cast<std::size_t>(whole);
        const std::size_t j = i + 1 < s.end ? i + 1 : (s.looping ? 0 : i);
        add(i, j, static_cast<float>(pos - static_cast<double>(whole)));
        pos += s.step;
    }
    return k;
}

// A silent voice only moves.
std::size_t advance(const Span& s, double& pos, std::size_t k, std::size_t frames) {
    for (; k < frames && pos < s.end_d; ++k) pos += s.step;
    return k;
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

    float* out = buffer.data();
    double pos = std::isnan(position) ? 0.0 : position;
    std::size_t k = 0;
    while (k < frames) {
        // End of the current sound: wrap, or move on to the queue.
        std::size_t end = playable_frames(current);
        while (pos >= static_cast<double>(end)) {
            if (looping && end > 0) {
                pos = std::fmod(pos, static_cast<double>(end));
                break;
            }
            if (queue.empty()) {
                position = pos;
                return false;
            }
            retired.push_back(std::move(current));
            current = queue.pop_front();
            pos -= static_cast<double>(end);
            end = playable_frames(current);
        }
        const double step = step_of(current, speed, output_rate);
        const double end_d = static_cast<double>(end);

        const Span span{current->samples.data(), end, end_d, step, left_gain, right_gain, looping};
        if (!audible)
            k = advance(span, pos, k, frames);
        else if (current->channels == 2)
            k = mix_frames<2>(span, 2, out, pos, k, frames);
        else if (current->channels <= 1)
            k = mix_frames<1>(span, 1, out, pos, k, frames);
        else
            k = mix_frames<0>(span, current->channels, out, pos, k, frames);
    }
    position = pos;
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
