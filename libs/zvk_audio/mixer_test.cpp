/*
 * Checks the mixer sample by sample: small hand-made sounds are played, a few frames rendered, and
 * the buffer compared with values worked out from rates, gains and positions. A voice carries its
 * position from one render to the next, so the order of renders within a test matters. The later
 * tests turn to ids, to when finished sounds are released, and to rendering without touching the
 * heap.
 */
#include "zvk_audio/mixer.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "testing/alloc_counter.hpp"
#include "zvk_audio/shared_mixer.hpp"

namespace {

using zvk_audio::mixer::Bus;
using zvk_audio::mixer::Mixer;
using zvk_audio::mixer::Params;
using zvk_audio::mixer::Sound;
using zvk_formats::ovra_audio::Pcm;

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

Sound sound(std::vector<std::int16_t> samples, std::size_t channels, std::uint32_t rate) {
    return std::make_shared<const Pcm>(Pcm{std::move(samples), channels, rate});
}

Params with(float gain, float pan = 0.0f, float speed = 1.0f, bool looping = false) {
    Params p;
    p.gain = gain;
    p.pan = pan;
    p.speed = speed;
    p.looping = looping;
    return p;
}

std::vector<float> render(Mixer& m, std::size_t samples) {
    // The filler 123 lies outside -1..1, so a sample that the mixer fails to overwrite shows up in
    // the comparison.
    std::vector<float> out(samples, 123.0f);
    m.render(out);
    return out;
}

// Left channel of each frame, in units of one 16-bit step.
std::vector<float> left_steps(const std::vector<float>& buf) {
    std::vector<float> out;
    // Scaling by a power of two loses no precision, so tests can compare with EXPECT_EQ. An odd
    // last sample belongs to no frame and is dropped.
    for (std::size_t k = 0; k + 1 < buf.size(); k += 2) out.push_back(buf[k] * 32768.0f);
    return out;
}

// The step is 22050 / 44100 = 0.5 frames. Position 0.5 lies midway between 0 and 16384, giving
// 8192 / 32768 = 0.25.
TEST(Mixer, HalfRateSoundInterpolatesHalfway) {
    Mixer m(44100);
    m.play(sound({0, 16384, 0, -16384}, 1, 22050), with(1.0f));
    const auto out = render(m, 10);
    const std::vector<float> expect = {0.0f, 0.25f, 0.5f, 0.25f, 0.0f};
    for (std::size_t k = 0; k < expect.size(); ++k) {
        EXPECT_FLOAT_EQ(out[2 * k], expect[k]) << k;
        EXPECT_FLOAT_EQ(out[2 * k + 1], expect[k]) << k;
    }
}

TEST(Mixer, QueuedSoundsFollowWithTheOvershootCarried) {
    // Step 0.75 frames: sound rate 3, output rate 4.
    Mixer m(4);
    const auto id = m.play(sound({0, 4, 8}, 1, 3), with(1.0f));
    ASSERT_TRUE(m.queue(id, sound({100, 200}, 1, 3)));
    ASSERT_TRUE(m.queue(id, sound({1000, 2000}, 1, 3)));
    // Positions 0, .75, 1.5, 2.25 (last frame held), then A from 0 and
    // B from .25: each change keeps the fraction.
    const std::vector<float> expect = {0, 3, 6, 8, 100, 175, 200, 1250, 2000, 2000};
    // In A, 1.5 + 0.75 = 2.25; less A's 2 frames that is 0.25 in B, hence 1000 + 0.25 * 1000 =
    // 1250.
    EXPECT_EQ(left_steps(render(m, 2 * expect.size())), expect);
    // The position is now 2.5, past B's two frames, but the end is noticed when another frame is
    // wanted, so the voice still counts as playing.
    EXPECT_TRUE(m.is_playing(id));
    // The next frame would read past B: the voice ends in this render.
    EXPECT_EQ(left_steps(render(m, 4)), (std::vector<float>{0, 0}));
    EXPECT_FALSE(m.is_playing(id));
    EXPECT_FALSE(m.params(id));
    EXPECT_FALSE(m.set_params(id, with(1.0f)));
    EXPECT_FALSE(m.clear_queue(id));
}

TEST(Mixer, LoopingVoiceWrapsAndNeverReachesItsQueue) {
    Mixer m(2);
    const auto id = m.play(sound({10, 20}, 1, 1), with(1.0f, 0.0f, 1.0f, true));
    m.queue(id, sound({5000, 5000}, 1, 1));
    // Step 0.5: the interpolation past the last frame reads frame 0.
    const std::vector<float> expect = {10, 15, 20, 15, 10, 15, 20, 15};
    // Eight frames at half a frame each are exactly two passes over the sound, so each render
    // starts at position 0 again and must give the same values.
    for (int round = 0; round < 50; ++round) ASSERT_EQ(left_steps(render(m, 16)), expect) << round;
    EXPECT_TRUE(m.is_playing(id));
}

// NaN and infinity must give a step of 0, as a negative speed does. If the voice moved, 100
// renders of 32 frames would run far past its two frames.
TEST(Mixer, SpeedsThatStandStill) {
    for (const float speed : {-1.0f, nan_f, 0.0f, inf_f}) {
        Mixer m(44100);
        const auto id = m.play(sound({700, 900}, 1, 44100), with(1.0f, 0.0f, speed));
        for (int round = 0; round < 100; ++round) {
            const auto out = left_steps(render(m, 64));
            ASSERT_EQ(out, std::vector<float>(32, 700.0f)) << speed;
        }
        EXPECT_TRUE(m.is_playing(id)) << speed;
        EXPECT_EQ(m.voices()[0].position, 0.0) << speed;
    }
}

TEST(Mixer, PanAndGains) {
    struct Case {
        float pan, left, right;
    };
    const float full = 16384.0f / 32768.0f;
    for (const Case& c : {Case{2.0f, 0.0f, full}, Case{-7.0f, full, 0.0f}, Case{0.0f, full, full},
                          Case{-0.5f, full, 0.5f * full}, Case{nan_f, full, full}}) {
        Mixer m(100);
        m.play(sound({16384, 16384}, 1, 100), with(1.0f, c.pan));
        const auto out = render(m, 2);
        EXPECT_FLOAT_EQ(out[0], c.left) << c.pan;
        EXPECT_FLOAT_EQ(out[1], c.right) << c.pan;
    }
    // gain × bus × master.
    Mixer m(100);
    Params p = with(0.5f);
    p.bus = Bus::Music;
    m.play(sound({16384, 16384}, 1, 100), p);
    m.buses = {1.0f, 1.0f, 0.5f};
    m.master = 0.5f;
    // Sample 0.5 times gain 0.5, bus 0.5 and master 0.5. Bus and master change after `play`, so
    // they must be read when rendering.
    EXPECT_FLOAT_EQ(render(m, 2)[0], 0.0625f);
}

TEST(Mixer, ChannelsOfTheSound) {
    Mixer m(100);
    // The first two of the four channels are heard, and the mono sound adds 1000 to both sides.
    m.play(sound({100, 200, 300, 400, 100, 200, 300, 400}, 4, 100), with(1.0f));
    m.play(sound({1000, 1000}, 0, 100), with(1.0f));  // 0 channels reads as mono
    const auto out = render(m, 2);
    EXPECT_FLOAT_EQ(out[0] * 32768.0f, 1100.0f);
    EXPECT_FLOAT_EQ(out[1] * 32768.0f, 1200.0f);
}

// Mono and stereo sounds have loops of their own; a 3-channel sound with
// the same first two channels goes through the loop for any count.
TEST(Mixer, MonoAndStereoLoopsGiveTheBitsOfTheGeneralOne) {
    std::vector<std::int16_t> stereo, mono, three_from_stereo, three_from_mono;
    for (int k = 0; k < 997; ++k) {
        const auto l = static_cast<std::int16_t>((k * 7919) % 65536 - 32768);
        const auto r = static_cast<std::int16_t>((k * 104729) % 65536 - 32768);
        stereo.insert(stereo.end(), {l, r});
        mono.push_back(l);
        // The third channel is nonzero, so it would spoil the comparison if it leaked into the
        // mix.
        three_from_stereo.insert(three_from_stereo.end(), {l, r, 5});
        three_from_mono.insert(three_from_mono.end(), {l, l, -5});
    }
    for (const bool looping : {false, true}) {
        for (const auto& [fast, general] : {std::pair{sound(stereo, 2, 22050), sound(three_from_stereo, 3, 22050)},
                                           std::pair{sound(mono, 1, 22050), sound(three_from_mono, 3, 22050)}}) {
            Mixer a(48000);
            Mixer b(48000);
            a.play(fast, with(0.37f, -0.3f, 1.13f, looping));
            b.play(general, with(0.37f, -0.3f, 1.13f, looping));
            // A step is 22050 * 1.13 / 48000, about 0.519 frames, so the sound lasts about 1921
            // output frames. Six rounds of 700 take the plain voice past its end and the looping
            // one round twice, comparing those edges too.
            for (int round = 0; round < 6; ++round) {
                const auto x = render(a, 2 * 700);
                const auto y = render(b, 2 * 700);
                ASSERT_EQ(x, y) << round << " " << fast->channels << " " << looping;
            }
        }
    }
}

TEST(Mixer, ClampsZeroesAndLeavesShortBuffersAlone) {
    Mixer m(100);
    m.play(sound({32767, -32768, 32767, -32768}, 2, 100), with(1.0f));
    m.play(sound({32767, -32768, 32767, -32768}, 2, 100), with(1.0f));
    // The two voices add up to about 2 and -2 before clamping. Five samples hold two whole frames,
    // and the odd fifth is set to zero.
    auto out = render(m, 5);
    EXPECT_EQ(out, (std::vector<float>{1.0f, -1.0f, 1.0f, -1.0f, 0.0f}));
    // 0 or 1 samples: no voice moves.
    const double before = m.voices()[0].position;
    // The sounds' two frames are used up, so one more whole frame would end both voices and leave
    // no `voices()[0]` to look at.
    EXPECT_EQ(render(m, 1), std::vector<float>{0.0f});
    EXPECT_EQ(render(m, 0), std::vector<float>{});
    EXPECT_EQ(m.voices()[0].position, before);
    EXPECT_EQ(Mixer(0).sample_rate(), 1u);
}

TEST(Mixer, GainsThatAreNotFiniteMixAsSilenceAndStillEnd) {
    Mixer alone(100);
    alone.play(sound({3000, 4000, 5000}, 1, 100), with(0.5f));
    const auto expect = render(alone, 8);

    // The bad voice must add nothing, as a NaN would spoil the sum with its neighbour. It still
    // moves on: four frames outlast its three.
    for (const float gain : {nan_f, inf_f, -inf_f}) {
        Mixer m(100);
        const auto bad = m.play(sound({30000, 30000, 30000}, 1, 100), with(gain));
        m.play(sound({3000, 4000, 5000}, 1, 100), with(0.5f));
        EXPECT_EQ(render(m, 8), expect) << gain;
        EXPECT_FALSE(m.is_playing(bad)) << gain;
    }
    // Finite gains whose sum overflows come out clamped, never NaN.
    Mixer m(100);
    // Two of these come to about 6e38, beyond a float's largest value of about 3.4e38.
    m.play(sound({32767, 32767}, 1, 100), with(3e38f));
    m.play(sound({32767, 32767}, 1, 100), with(3e38f));
    m.play(sound({-32768, -32768}, 1, 100), with(3e38f));
    m.play(sound({-32768, -32768}, 1, 100), with(3e38f));
    for (const float x : render(m, 2)) EXPECT_FALSE(std::isnan(x));
}

TEST(Mixer, SoundsWithNoTimeAreSkipped) {
    Mixer m(100);
    const auto id = m.play(sound({9000, 9000, 9000}, 1, 0), with(1.0f));
    m.queue(id, sound({}, 2, 100));
    m.queue(id, sound({1000, 2000}, 1, 100));
    EXPECT_EQ(left_steps(render(m, 6)), (std::vector<float>{1000, 2000, 0}));
    EXPECT_FALSE(m.is_playing(id));

    // Looping does not keep a sound without time alive: the voice ends in silence.
    const auto lone = m.play(sound({9000, 9000}, 1, 0), with(1.0f, 0.0f, 1.0f, true));
    EXPECT_EQ(left_steps(render(m, 2)), std::vector<float>{0});
    EXPECT_FALSE(m.is_playing(lone));
}

TEST(Mixer, IdsStopAndParams) {
    Mixer m(100);
    const auto a = m.play(sound({1, 1}, 1, 100), with(1.0f, 0.0f, 0.0f));
    const auto b = m.play(sound({2, 2}, 1, 100), with(1.0f, 0.0f, 0.0f));
    const auto c = m.play(sound({4, 4}, 1, 100), with(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(c, 3u);
    // Stopping keeps the other voices in order, and the unknown id 99 is ignored. The next voice
    // gets 4 rather than b's 2, so b's id does not come to mean another voice.
    m.stop(b);
    m.stop(99);
    ASSERT_EQ(m.voices().size(), 2u);
    EXPECT_EQ(m.voices()[0].id, a);
    EXPECT_EQ(m.voices()[1].id, c);
    EXPECT_EQ(m.play(sound({}, 1, 1), with(1.0f)), 4u);
    EXPECT_TRUE(m.set_params(c, with(2.0f)));
    EXPECT_EQ(m.params(c)->gain, 2.0f);
    EXPECT_FALSE(m.params(b));
}

TEST(SharedMixer, SoundsAreReleasedOutsideTheRenderAtTheNextLock) {
    zvk_audio::SharedMixer shared(100);
    const Sound short_sound = sound({1, 2}, 1, 100);
    const Sound spare = sound({3, 4}, 1, 100);
    zvk_audio::mixer::VoiceId id = 0;
    {
        auto m = shared.lock();
        id = m->play(short_sound, with(1.0f));
        EXPECT_FALSE(m->queue(id + 1, spare));
    }
    EXPECT_EQ(spare.use_count(), 1);  // the failed queue let go of it
    std::vector<float> buf(16);
    // Eight frames outlast the two-frame sound. The mixer's retired reference remains, and goes
    // with the next lock.
    shared.render(buf);
    EXPECT_EQ(short_sound.use_count(), 2);  // ended, not yet freed
    {
        auto m = shared.lock();
        EXPECT_FALSE(m->is_playing(id));
    }
    EXPECT_EQ(short_sound.use_count(), 1);
}

TEST(Mixer, RendersAllocateAndFreeNothing) {
    Mixer m(44100);
    std::vector<Sound> sounds;
    for (int s = 0; s < 8; ++s) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(2000 + 700 * s));
        for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<std::int16_t>((k * 37) % 2000);
        sounds.push_back(sound(std::move(samples), 1 + s % 2, s % 2 ? 44100 : 22050));
    }
    // Playing and queuing may allocate, so they come before the count. Voices 0, 5, .. 30 loop,
    // seven in all, which leaves 25 that can end.
    for (int v = 0; v < 32; ++v) {
        const auto id = m.play(sounds[v % 8], with(0.5f, -1.0f + v / 16.0f, 1.0f, v % 5 == 0));
        for (int q = 0; q < v % 4; ++q) m.queue(id, sounds[(v + q + 1) % 8]);
    }
    std::vector<float> buf(2048);
    zvk_testing::start_counting();
    // About a million frames in all. The longest sound lasts 6200 / 0.5 = 12400 output frames and
    // a voice has at most four, so each one that can end does so while counting.
    for (int r = 0; r < 1000; ++r) m.render(buf);
    const auto counted = zvk_testing::stop_counting();
    EXPECT_EQ(counted.allocations, 0);
    EXPECT_EQ(counted.frees, 0);
    // Only the looping voices are left: the others ended, most after their queues.
    EXPECT_EQ(m.voices().size(), 7u);
    const auto retired = m.take_retired();
    EXPECT_EQ(retired.voices.size(), 25u);
    EXPECT_GT(retired.sounds.size(), 20u);
}

}  // namespace
