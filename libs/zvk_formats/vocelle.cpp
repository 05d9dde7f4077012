/*
 * Decodes a bit-packed audio stream into 16-bit samples, 432 per frame. `vocelle_channel` drives
 * the loop: `decode_main` unpacks one frame's filter coefficients and excitation, adds an echo of
 * past excitation, and has `synthesis` filter the result in place at `signal[324]` onward. The
 * state carries excitation history, coefficients and filter memory from frame to frame, so the
 * frames of a channel must be decoded in order with the same state.
 */
#include "zvk_formats/vocelle.hpp"

#include <cmath>

#include <fmt/format.h>

namespace zvk_formats::ovra_audio {

namespace {

constexpr std::array<float, 31> kPositive = {
    0.051587f, 0.103175f, 0.154762f, 0.206349f, 0.257937f, 0.309524f, 0.361111f, 0.412698f,
    0.464286f, 0.515873f, 0.567460f, 0.619048f, 0.670635f, 0.698611f, 0.724405f, 0.750198f,
    0.775992f, 0.801786f, 0.827579f, 0.853373f, 0.879167f, 0.904960f, 0.930754f, 0.951637f,
    0.958085f, 0.964534f, 0.970982f, 0.977431f, 0.983879f, 0.990327f, 0.996776f};

// Mirrors the 31 magnitudes around index 32, which stays zero: index 33 is 0.051587 and index 31
// is -0.051587. Index 0 has no partner and is zero too.
constexpr std::array<float, 64> make_reflection() {
    std::array<float, 64> t{};
    for (std::size_t k = 1; k <= 31; ++k) {
        t[32 + k] = kPositive[k - 1];
        t[32 - k] = -kPositive[k - 1];
    }
    return t;
}

constexpr std::array<float, 64> kReflection = make_reflection();

// Four subframes of 108 samples, and equally 36 synthesis blocks of 12.
constexpr std::size_t kFrame = 432;

// One code of the pulse-train prefix code: a value, or a large pulse or zero
// run, and the model the next code uses.
enum class Action { Value, Large, ZeroRun };
struct Code {
    Action action = Action::Value;
    int value = 0;
    int next = 0;
};

Code read_code(BitReader& r, int model) {
    if (model == 0) {
        const auto b1 = r.read(1), b2 = r.read(1);
        // Bits 00 give 0, 10 gives 1 and 01 gives -1; 11 opens a longer code.
        if (!(b1 && b2)) return {Action::Value, b1 ? 1 : b2 ? -1 : 0, 0};
        int ones = 2;
        while (ones < 7 && r.read(1)) ++ones;
        if (ones == 7) return r.read(1) ? Code{Action::ZeroRun, 0, 0} : Code{Action::Large, 0, 1};
        // The count of ones is the magnitude and the next bit the sign: 1, 1, 0, 1 gives 2. Seven
        // ones are the escape to a large pulse or zero run.
        return {Action::Value, r.read(1) ? ones : -ones, 1};
    }
    if (!r.read(1)) {
        if (!r.read(1)) return {Action::Value, 0, 0};
        return {Action::Value, r.read(1) ? 1 : -1, 0};
    }
    // This model starts counting one bit sooner, so the magnitude is `ones + 1`: 1, 0, 1 also
    // gives 2.
    int ones = 1;
    while (ones < 6 && r.read(1)) ++ones;
    if (ones == 6) return r.read(1) ? Code{Action::ZeroRun, 0, 0} : Code{Action::Large, 0, 1};
    return {Action::Value, r.read(1) ? ones + 1 : -(ones + 1), 1};
}

}  // namespace

void BitReader::load() {
    // Past the end, zero bits are supplied but `position` still advances, which lets
    // `vocelle_channel` notice the overrun.
    bits |= static_cast<std::uint32_t>(position < data.size() ? data[position] : 0) << bit_count;
    ++position;
    bit_count += 8;
}

std::uint32_t BitReader::read(std::uint32_t k) {
    if (k == 0) return 0;
    if (bit_count == 0) {
        bits = 0;
        load();
    }
    const std::uint32_t v = bits & ((1u << k) - 1);
    bits >>= k;
    bit_count -= k;
    // Refilling after the read leaves 8 to 15 bits buffered, enough for the next read as long as
    // `k` is at most 8.
    if (bit_count < 8) load();
    return v;
}

// Fills every `stride`-th slot of the 108 from `start`; with stride 2 the slots between keep their
// old contents.
void Vrl::excitation(BitReader& r, bool pulse_train, std::array<float, 118>& buf, std::size_t start,
                     std::size_t stride) {
    const std::size_t stop = start + 108;
    std::size_t pos = start;
    if (!pulse_train) {
        for (; pos < stop; pos += stride) buf[pos] = !r.read(1) ? 0.0f : r.read(1) ? 2.0f : -2.0f;
        return;
    }
    int model = 0;
    while (pos < stop) {
        Code c = read_code(r, model);
        model = c.next;
        switch (c.action) {
            case Action::Value:
                buf[pos] = static_cast<float>(c.value);
                pos += stride;
                break;
            case Action::Large: {
                std::int64_t x = 7;  // 64-bit: a run of set bits is as long as the data
                while (r.read(1)) ++x;
                buf[pos] = static_cast<float>(r.read(1) ? x : -x);
                pos += stride;
                break;
            }
            case Action::ZeroRun: {
                const std::uint32_t run = 7 + r.read(6);
                // Runs are 7 to 70 slots long, and whatever would pass the subframe's end is
                // dropped.
                for (std::uint32_t i = 0; i < run && pos < stop; ++i, pos += stride) buf[pos] = 0.0f;
                break;
            }
        }
    }
}

void Vrl::decode_main(BitReader& r) {
    // These settings are present just once, ahead of the first frame, and hold for later ones.
    if (!started) {
        half_band = r.read(1) != 0;
        pulse_threshold = 32 - static_cast<std::int32_t>(r.read(4));
        gain_table[0] = static_cast<float>(8 * r.read(4) + 8);
        const float multiplier = static_cast<float>(r.read(6)) * 0.001f + 1.04f;
        for (std::size_t i = 1; i < 64; ++i) gain_table[i] = gain_table[i - 1] * multiplier;
        started = true;
    }
    std::array<float, 12> delta{};
    std::uint32_t first_index = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        // The first four indexes span the whole table; the other eight cover 16 to 47, its middle.
        const std::uint32_t index = i < 4 ? r.read(6) : r.read(5) + 16;
        if (i == 0) first_index = index;
        // A quarter of the distance to the target, added four times below, so the coefficients
        // arrive by the last step.
        delta[i] = (kReflection[index] - coeffs[i]) * 0.25f;
    }
    const bool pulse_train = static_cast<std::int32_t>(first_index) < pulse_threshold;
    std::array<float, 118> exc{};
    for (std::size_t s = 0; s < 4; ++s) {
        const std::uint32_t lag = r.read(8);
        const float pitch = static_cast<float>(r.read(4)) / 15.0f;
        float fixed = gain_table[r.read(6)];
        if (!half_band) {
            excitation(r, pulse_train, exc, 5, 1);
        } else {
            const std::size_t a = r.read(1);
            const bool z = r.read(1) != 0;
            excitation(r, pulse_train, exc, 5 + a, 2);
            const std::size_t other = 5 + (1 - a);
            if (z) {
                // `exc` is shared by the subframes, so the uncoded slots must be cleared of the
                // previous one's values.
                for (std::size_t j = 0; j < 54; ++j) exc[other + 2 * j] = 0.0f;
            } else {
                for (std::size_t i = 0; i < 5; ++i) exc[i] = exc[113 + i] = 0.0f;
                for (std::size_t j = 0; j < 54; ++j) {
                    const std::size_t x = other + 2 * j;
                    // Odd distances reach just the coded slots, so filling in place is sound. The
                    // reach of five is why `exc` has five spare slots at either end.
                    exc[x] = 0.59738594f * (exc[x - 1] + exc[x + 1]) +
                             (0.018032679f * (exc[x - 5] + exc[x + 5]) - 0.11459156f * (exc[x - 3] + exc[x + 3]));
                }
                fixed *= 0.5f;
            }
        }
        for (std::size_t n = 0; n < 108; ++n) {
            // The echo lies 108 + `lag` samples back, so its source is already written. A lag of
            // 255 at the first sample gives 216 - 255 = -39, which is clamped to slot 0.
            const std::int64_t back = static_cast<std::int64_t>(216 + 108 * s + n) - lag;
            const float past = signal[back <= 0 ? 0 : static_cast<std::size_t>(back)];
            signal[324 + 108 * s + n] = fixed * exc[5 + n] + pitch * past;
        }
    }
    // Must come before `synthesis`, which overwrites the frame: the history has to hold unfiltered
    // excitation.
    for (std::size_t i = 0; i < 324; ++i) signal[i] = signal[432 + i];
    constexpr std::size_t offsets[4] = {0, 12, 24, 36}, blocks[4] = {1, 1, 1, 33};
    for (std::size_t q = 0; q < 4; ++q) {
        for (std::size_t i = 0; i < 12; ++i) coeffs[i] += delta[i];
        synthesis(offsets[q], blocks[q]);
    }
}

void Vrl::synthesis(std::size_t offset, std::size_t blocks) {
    std::array<float, 12> t{}, u{}, p{};
    t[0] = 1.0f;
    for (std::size_t i = 0; i < 11; ++i) t[1 + i] = coeffs[i];
    // Turns reflection coefficients into direct predictor weights: `u` collects the lattice's
    // response to a unit impulse, and subtracting what earlier weights explain leaves `p[i]`.
    for (std::size_t i = 0; i < 12; ++i) {
        float x = -(coeffs[11] * t[11]);
        for (std::size_t j = 11; j-- > 0;) {
            x = x - coeffs[j] * t[j];
            t[j + 1] = x * coeffs[j] + t[j];
        }
        u[i] = x;
        t[0] = x;
        for (std::size_t j = 0; j < i; ++j) x = x - u[i - 1 - j] * p[j];
        p[i] = x;
    }
    float* s = signal.data() + 324 + offset;
    for (std::size_t b = 0; b < blocks; ++b, s += 12) {
        for (std::size_t j = 0; j < 12; ++j) {
            float x = s[j];
            // `filter_memory` is newest first. Outputs of this block sit from slot 11 downwards,
            // and the second loop takes the previous block's outputs from slot 0 up, before they
            // are overwritten.
            for (std::size_t k = 0; k < j; ++k) x += p[k] * filter_memory[k - j + 12];
            for (std::size_t k = j; k < 12; ++k) x += p[k] * filter_memory[k - j];
            filter_memory[11 - j] = x;
            s[j] = x;
        }
    }
}

std::int16_t vocelle_sample(float x) {
    if (std::isnan(x)) return 0;
    // Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Clamping precedes the cast
    // because an out-of-range float conversion is undefined.
    const float y = std::trunc(x >= 0.0f ? x + 0.5f : x - 0.5f);
    if (y >= 32767.0f) return 32767;
    if (y <= -32768.0f) return -32768;
    return static_cast<std::int16_t>(y);
}

util::Result<void> vocelle_channel(Vrl& state, std::span<const std::uint8_t> bytes, std::size_t start,
                                   std::size_t end, std::uint64_t count, std::vector<std::int16_t>& out) {
    BitReader r{bytes, start, 0, 0};
    const auto byte_at = [&](std::size_t at) -> std::uint32_t { return at < bytes.size() ? bytes[at] : 0; };
    while (count > 0) {
        // Past the block's data a frame would come from zero bits alone.
        const std::uint64_t begin_bit = std::uint64_t{r.position} * 8 - r.bit_count;
        if (begin_bit >= std::uint64_t{end} * 8) return util::fail(util::Error::truncated(begin_bit / 8, 1));
        bool patch = false;
        if (state.framed) {
            // A framed stream puts a whole marker byte before each frame; it is read directly,
            // which relies on the bit buffer being empty here.
            patch = r.position < bytes.size() && bytes[r.position] == 0xEE;
            ++r.position;
        }
        state.decode_main(r);
        if (state.framed) {
            // The reader has loaded one whole byte too many; stepping back lands on the next byte
            // boundary. After 20 bits `position` is 4, and it becomes 3.
            --r.position;
            r.bit_count = 0;
            r.bits = 0;
            if (patch) {
                const auto be16 = [&] {
                    const std::uint32_t v = byte_at(r.position) << 8 | byte_at(r.position + 1);
                    r.position += 2;
                    return static_cast<std::int16_t>(v);
                };
                const auto o = static_cast<std::uint16_t>(be16());
                const std::int16_t c = be16();
                // As unsigned, a negative offset exceeds 432 and is refused. An offset of 400
                // allows at most 32 samples.
                if (o > kFrame || c < 0 || c > static_cast<int>(kFrame) - o)
                    return util::fail(util::Error::msg(
                        fmt::format("Vocelle PCM patch {}+{} out of range", static_cast<std::int16_t>(o), c)));
                // Replaces output samples alone; the history and filter memory were saved earlier,
                // so later frames are unaffected.
                for (int k = 0; k < c; ++k) state.signal[324 + o + k] = static_cast<float>(be16());
            }
        }
        // The last frame is decoded whole, and samples beyond `count` are dropped.
        const std::size_t take = count < kFrame ? static_cast<std::size_t>(count) : kFrame;
        for (std::size_t i = 0; i < take; ++i) out.push_back(vocelle_sample(state.signal[324 + i]));
        count -= take;
    }
    return {};
}

}  // namespace zvk_formats::ovra_audio
