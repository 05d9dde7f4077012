/*
 * Feeds the Vocelle decoder short streams whose samples can be worked out by hand and compares the
 * 16-bit output or the error exactly. Tests describe frames as plain data, the writer helpers turn
 * them into bytes, and `decode` runs those through a new channel state. With reflection
 * coefficients of zero the synthesis filter passes its input through, so an expected sample is
 * simply gain times excitation. The closing cases go through `decode_schl` to cover blocks and
 * channels as well.
 */
#include "zvk_formats/vocelle.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "testing/vocelle_writer.hpp"
#include "zvk_formats/schl.hpp"

namespace {

namespace zo = zvk_formats::ovra_audio;
namespace wv = zvk_testing::vocelle;
using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;
using wv::Exc;

std::string error_of(const auto& r) { return r ? std::string("ok") : r.error().text(); }

// Each call starts from a fresh `Vrl`, so no gain table or pitch history passes from one call to
// the next; a test that needs history must put its frames into one call. `framed` has to match the
// writer that made the bytes, because it is set here and not read from them.
zvk_formats::util::Result<Samples> decode(const Bytes& data, std::size_t count, bool framed = false) {
    zo::Vrl state;
    state.framed = framed;
    Samples out;
    auto r = zo::vocelle_channel(state, data, 0, data.size(), count, out);
    if (!r) return zvk_formats::util::fail(r.error());
    return out;
}

// A pass-through frame (all reflection coefficients 0, no pitch) whose
// first subframe carries `items`; `first_index` 0 picks the pulse-train
// coding, 32 the ternary one, when the threshold is 32.
wv::Frame frame_with(std::vector<Exc> items, std::uint32_t first_index, std::uint32_t gain = 0) {
    wv::Frame f;
    f.indices[0] = first_index;
    f.subframes[0].gain = gain;
    f.subframes[0].excitation = std::move(items);
    return f;
}

TEST(Vocelle, SampleConversionRoundsHalfAwayAndClamps) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The pairs straddle each rule: 0.5 moves out to 1 while 0.49 falls to 0, and 32766.6 reaches
    // 32767 by rounding alone whereas 40000 needs the clamp.
    const std::vector<std::pair<float, int>> cases = {
        {0.5f, 1},     {-0.5f, -1},       {0.49f, 0},       {-1.5f, -2},          {1.49f, 1},
        {-0.0f, 0},    {40000.0f, 32767}, {-40000.0f, -32768}, {nan, 0},         {32766.6f, 32767},
        {std::numeric_limits<float>::infinity(), 32767},
    };
    for (const auto& [x, want] : cases) EXPECT_EQ(zo::vocelle_sample(x), want) << x;
}

TEST(Vocelle, PassThroughFrameGivesGainTimesExcitationInBothCodings) {
    const wv::StreamHeader h{false, 0, 1, 0};  // threshold 32, gain table[0] 16
    std::vector<Exc> pulses = {Exc::v(0), Exc::v(1), Exc::v(-1), Exc::v(2), Exc::v(-2), Exc::v(1), Exc::v(3),
                               Exc::v(0), Exc::v(-6), Exc::v(6), Exc::v(5), Exc::v(-4), Exc::large(7),
                               Exc::v(-1), Exc::large(-12), Exc::zeros(2), Exc::v(4), Exc::large(9)};
    Samples want_pulse = {0, 16, -16, 32, -32, 16, 48, 0, -96, 96, 80, -64, 112, -16, -192};
    // `zeros(2)` yields nine zeros, since the run length is the argument plus 7; `zeros(0)` in the
    // clipping test asks for 7.
    want_pulse.insert(want_pulse.end(), 9, 0);
    want_pulse.push_back(64);
    want_pulse.push_back(144);
    std::vector<Exc> ternary;
    Samples want_ternary;
    for (int i = 0; i < 108; ++i) {
        // Cycles through -2, 0 and 2, which the gain of 16 turns into -32, 0 and 32.
        const int v = (i % 3 - 1) * 2;
        ternary.push_back(Exc::v(v));
        want_ternary.push_back(static_cast<std::int16_t>(16 * v));
    }
    for (const bool pulse : {true, false}) {
        const auto& items = pulse ? pulses : ternary;
        auto want = pulse ? want_pulse : want_ternary;
        want.resize(432, 0);
        for (const bool framed : {false, true}) {
            const std::vector<wv::Frame> frames = {frame_with(items, pulse ? 0 : 32)};
            const auto bytes = framed ? wv::framed_frames(h, frames, h) : wv::plain_frames(h, frames, h);
            const auto out = decode(bytes, 432, framed);
            ASSERT_TRUE(out) << out.error().text();
            EXPECT_EQ(*out, want) << "pulse " << pulse << " framed " << framed;
        }
    }
}

TEST(Vocelle, HeaderBitsSetThresholdAndGains) {
    for (const auto& [t, threshold] : std::vector<std::pair<std::uint32_t, int>>{{0, 32}, {5, 27}, {15, 17}}) {
        wv::BitWriter w;
        wv::write_header(w, {true, t, 3, 40});
        wv::write_frame(w, wv::Frame{}, true, false);
        zo::Vrl state;
        zo::BitReader r{w.bytes};
        state.decode_main(r);
        EXPECT_EQ(state.pulse_threshold, threshold);
        EXPECT_TRUE(state.half_band);
        EXPECT_EQ(state.gain_table[0], 32.0f);
        // The ratio here is about 1.08. Floats are compared exactly, so this expression must keep
        // its float operands and their order.
        EXPECT_EQ(state.gain_table[1], 32.0f * (40 * 0.001f + 1.04f));
    }
}

TEST(Vocelle, ZeroRunIsClippedToTheSubframe) {
    const wv::StreamHeader h{false, 0, 0, 0};  // gain 8
    wv::Frame f;
    f.indices[0] = 0;
    for (int s = 0; s < 2; ++s) {
        // 103 values and a run of 7 would reach 110, two past the subframe's 108. A run that
        // spilled over would disturb the -8 values expected from sample 108 on.
        std::vector<Exc> items(103, Exc::v(s == 0 ? 1 : -1));
        items.push_back(Exc::zeros(0));  // 7 zeros asked, 5 positions left
        f.subframes[s].excitation = items;
    }
    f.subframes[2].excitation = {Exc::v(2)};
    const auto out = decode(wv::plain_frames(h, {f}, h), 432);
    ASSERT_TRUE(out) << out.error().text();
    for (int s = 0; s < 2; ++s) {
        for (int n = 0; n < 103; ++n) ASSERT_EQ((*out)[108 * s + n], s == 0 ? 8 : -8) << s << " " << n;
        for (int n = 103; n < 108; ++n) EXPECT_EQ((*out)[108 * s + n], 0) << s << " " << n;
    }
    EXPECT_EQ((*out)[216], 16);  // the next subframe's bits follow the run's
}

TEST(Vocelle, LargePulseBitsOneOneZeroAndSignZeroGiveMinusNine) {
    wv::BitWriter w;
    wv::write_header(w, {false, 0, 0, 0});
    wv::Frame f;
    f.indices[0] = 0;
    wv::write_frame(w, f, false, true);
    // Hand-cut: the first subframe's code 11111110 (large pulse, model 0),
    // then 1, 1, 0 and sign 0, in place of its first zero code.
    wv::BitWriter hand;
    wv::write_header(hand, {false, 0, 0, 0});
    // The first four indices take 6 bits each and the other eight take 5 bits holding the index
    // less 16, 64 bits in all.
    for (std::size_t i = 0; i < 12; ++i) hand.put(i < 4 ? f.indices[i] : f.indices[i] - 16, i < 4 ? 6 : 5);
    // Zero in these 18 bits leaves the pitch out and picks gain table entry 0, which is 8.
    hand.put(0, 8 + 4 + 6);
    for (const int b : {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0}) hand.bit(b);
    hand.put(0, 32);
    const auto out = decode(hand.bytes, 432);
    ASSERT_TRUE(out);
    EXPECT_EQ((*out)[0], -72);
    EXPECT_EQ((*out)[1], 0);
}

TEST(Vocelle, LongLagsReadTheFirstHistoryEntry) {
    const wv::StreamHeader h{false, 0, 0, 0};  // gain 8
    wv::Frame first;
    first.indices[0] = 0;
    // The signal array holds 756 samples, 324 of history ahead of the frame's 432, so history
    // begins at sample 432 - 324 = 108, the first of this subframe.
    first.subframes[1].excitation = {Exc::v(3)};  // history entry 0 of the next frame: 24
    wv::Frame second;
    second.indices[0] = 0;
    second.subframes[0].lag = 255;
    second.subframes[0].pitch = 15;  // gain 1
    const auto out = decode(wv::plain_frames(h, {first, second}, h), 864);
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_EQ((*out)[108], 24);
    for (int n = 0; n < 40; ++n) ASSERT_EQ((*out)[432 + n], 24) << n;  // 216 + n - 255 <= 0
    // At n = 40 the index 216 + 40 - 255 is 1, which is the silent sample 109 of the first frame,
    // so the held value ends here.
    EXPECT_EQ((*out)[432 + 40], 0);
}

TEST(Vocelle, HalfBandFillsTheOtherPhase) {
    const wv::StreamHeader h{true, 0, 0, 0};  // gain 8
    for (const bool zero_other : {false, true}) {
        wv::Frame f;
        f.indices[0] = 0;
        // Half-band subframes code every second sample, so after ten zeros the next value lands on
        // sample 2 * 10 = 20 in phase 0.
        std::vector<Exc> items(10, Exc::v(0));
        items.push_back(Exc::v(6));  // position 5 + 20, sample 20
        f.subframes[0].excitation = items;
        f.subframes[0].phase = 0;
        f.subframes[0].zero_other = zero_other;
        f.subframes[1].phase = 1;
        f.subframes[1].excitation = {Exc::v(1)};  // position 6: sample 109
        const auto out = decode(wv::plain_frames(h, {f}, h), 432);
        ASSERT_TRUE(out) << out.error().text();
        if (zero_other) {
            EXPECT_EQ((*out)[20], 48);
            EXPECT_EQ((*out)[19], 0);
            EXPECT_EQ((*out)[21], 0);
        } else {
            // The gain halves; neighbours at 1, 3 and 5 take the weights.
            const Samples want = {0, -3, 0, 14, 24, 14, 0, -3, 0};
            for (int k = -4; k <= 4; ++k) EXPECT_EQ((*out)[20 + k], want[k + 4]) << k;
            EXPECT_EQ((*out)[15], 0);
        }
        // The loop leaves this subframe's `zero_other` alone, so it keeps the full gain of 8 in
        // both passes; phase 1 moves its first value to 108 + 1.
        EXPECT_EQ((*out)[109], 8);
        EXPECT_EQ((*out)[108], 0);
    }
}

TEST(Vocelle, FramedPatchReplacesSamplesInRange) {
    const wv::StreamHeader h{false, 0, 0, 0};
    auto f = frame_with({Exc::v(1)}, 0);
    f.patch = wv::Patch{430, 2, {1234, -1234}};
    const auto out = decode(wv::framed_frames(h, {f, frame_with({Exc::v(2)}, 0)}, h), 864, true);
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_EQ((*out)[0], 8);
    EXPECT_EQ((*out)[429], 0);
    EXPECT_EQ((*out)[430], 1234);
    EXPECT_EQ((*out)[431], -1234);
    EXPECT_EQ((*out)[432], 16);  // the next frame starts after the patch
    f.patch = wv::Patch{430, 3, {1, 2, 3}};
    EXPECT_EQ(error_of(decode(wv::framed_frames(h, {f}, h), 432, true)), "Vocelle PCM patch 430+3 out of range");
    // An empty patch is still refused when its offset lies beyond 432, and a negative count is
    // refused even at offset 0.
    f.patch = wv::Patch{433, 0, {}};
    EXPECT_EQ(error_of(decode(wv::framed_frames(h, {f}, h), 432, true)), "Vocelle PCM patch 433+0 out of range");
    f.patch = wv::Patch{0, -1, {}};
    EXPECT_EQ(error_of(decode(wv::framed_frames(h, {f}, h), 432, true)), "Vocelle PCM patch 0+-1 out of range");
}

TEST(Vocelle, DataEndingMidFrameDecodesTheRestFromZeroBits) {
    const wv::StreamHeader h{false, 0, 0, 0};
    const auto full = wv::plain_frames(h, {frame_with({Exc::v(3), Exc::v(-2)}, 0)}, h);
    const auto want = decode(full, 432);
    ASSERT_TRUE(want);
    EXPECT_EQ((*want)[0], 24);
    // Cut after the last non-zero byte: the frame's remaining bits are zeros.
    std::size_t last = full.size();
    while (last > 0 && full[last - 1] == 0) --last;
    // Makes sure that more than 20 bytes really go, so the decoder has to read well past the end.
    ASSERT_LT(last + 20, full.size());
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(last));
    // No error is expected: truncation is judged by where a frame begins, and this one begins
    // inside the data.
    EXPECT_EQ(decode(cut, 432), want);
}

TEST(Vocelle, AFrameBeginningPastTheDataIsTheTruncationError) {
    const wv::StreamHeader h{false, 0, 0, 0};
    const auto one = wv::plain_frames(h, {frame_with({}, 32)}, h);
    // 432 samples need just this one frame; the 433 asked for below is one sample more and so
    // calls for a second.
    EXPECT_TRUE(decode(one, 432));
    // The first frame reads zero bits past the 3 bytes; the second would begin there.
    const auto r = decode(Bytes(one.begin(), one.begin() + 3), 433);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, zvk_formats::util::Error::Kind::Truncated);
    EXPECT_GT(r.error().at, 3u);
    EXPECT_LT(r.error().at, one.size());
    // A 20-byte chunk whose block claims 0xFFFFFFFF samples stops at once.
    for (const std::uint64_t version : {0, 1}) {
        wv::VocelleStream s;
        s.version = version;
        // At 432 samples a frame this claim would take almost ten million frames, so decoding has
        // to fail at the first one that begins past the data.
        s.blocks = {{0xFFFFFFFFu, {Bytes(version == 0 ? 0 : 2, 0)}}};
        auto bytes = wv::write_vocelle_schl(s);
        const auto pcm = zo::decode_schl(bytes);
        ASSERT_FALSE(pcm);
        EXPECT_EQ(pcm.error().kind, zvk_formats::util::Error::Kind::Truncated) << pcm.error().text();
    }
}

TEST(Vocelle, SchlStreamsCarryStateAcrossBlocksPerChannel) {
    const wv::StreamHeader h{false, 0, 0, 0};
    for (const std::uint64_t version : {1, 2}) {
        const bool framed = version >= 2;
        const auto enc = [&](bool first, int v) {
            const std::vector<wv::Frame> frames = {frame_with({Exc::v(v)}, 0)};
            // Later blocks carry no header, so they decode correctly only if each channel keeps
            // the gains and threshold of its first block.
            const std::optional<wv::StreamHeader> head = first ? std::optional(h) : std::nullopt;
            return framed ? wv::framed_frames(head, frames, h) : wv::plain_frames(head, frames, h);
        };
        wv::VocelleStream s;
        s.version = version;
        s.blocks = {{432, {enc(true, 1), enc(true, -1)}}, {100, {enc(false, 2), enc(false, -2)}}};
        const auto pcm = zo::decode_schl(wv::write_vocelle_schl(s));
        ASSERT_TRUE(pcm) << pcm.error().text();
        EXPECT_EQ(pcm->channels, 2u);
        ASSERT_EQ(pcm->frames(), 532u);
        EXPECT_EQ(pcm->samples[0], 8);
        EXPECT_EQ(pcm->samples[1], -8);
        // Output is interleaved, so sample n of channel c sits at 2 * n + c. The opposite signs
        // would expose channels that were swapped or shared state.
        EXPECT_EQ(pcm->samples[2 * 432], 16);
        EXPECT_EQ(pcm->samples[2 * 432 + 1], -16);
    }
}

}  // namespace
