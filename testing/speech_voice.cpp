/*
 * Turns text into a rough synthetic voice, stored as a Vocelle SCHl stream. segments() maps
 * letters to sounds with resonances, a length in frames and a gain; reflection() and quantized()
 * turn the resonances into filter indices; spoken() then fills the frames with pulses for voiced
 * sounds or noise for breathy ones. The pulse position, the noise state and the frame count run on
 * across sounds, so segments have to be rendered in order.
 */
#include "testing/speech_voice.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "testing/vocelle_writer.hpp"

namespace zvk_testing::voice {

namespace {

namespace wv = zvk_testing::vocelle;

constexpr double kRate = 22050.0;
constexpr double kPi = 3.14159265358979323846;
// Four subframes of 108 samples, about 19.6 ms at 22050 Hz.
constexpr std::size_t kFrame = 432;
constexpr std::size_t kSubframe = 108;

// The codec's reflection-coefficient table, positive half (entries 33 to 63).
constexpr std::array<double, 31> kTable = {
    0.051587, 0.103175, 0.154762, 0.206349, 0.257937, 0.309524, 0.361111, 0.412698, 0.464286, 0.515873, 0.567460,
    0.619048, 0.670635, 0.698611, 0.724405, 0.750198, 0.775992, 0.801786, 0.827579, 0.853373, 0.879167, 0.904960,
    0.930754, 0.951637, 0.958085, 0.964534, 0.970982, 0.977431, 0.983879, 0.990327, 0.996776};

double table_value(std::uint32_t index) {
    if (index == 0 || index == 32) return 0.0;
    // The negative half mirrors the positive: 33 gives 0.051587 and 31 gives -0.051587. The index
    // must not pass 63.
    return index > 32 ? kTable[index - 33] : -kTable[31 - index];
}

// The nearest index within the range a coefficient's bits can name.
std::uint32_t quantized(double k, std::uint32_t lo, std::uint32_t hi) {
    // Starts at 32, whose value is 0 and which lies in both ranges used. A coefficient beyond the
    // range settles at its end: 0.9 within 16 to 47 gives 47, which is 0.724405.
    std::uint32_t best = 32;
    for (std::uint32_t i = lo; i <= hi; ++i)
        if (std::abs(table_value(i) - k) < std::abs(table_value(best) - k)) best = i;
    return best;
}

using Formants = std::vector<std::pair<double, double>>;

enum class Kind { Vowel, Voiced, Hiss, Breath, Silence };

struct Segment {
    Kind kind = Kind::Silence;
    Formants formants;
    std::size_t frames = 1;
    int gain = 0;  // relative gain index
};

// Each pair is a resonance's centre frequency and its bandwidth, in Hz.
Formants vowel(char c) {
    switch (c) {
    case 'a': return {{730, 90}, {1090, 110}, {2440, 170}, {3400, 250}};
    case 'e': return {{530, 70}, {1840, 110}, {2480, 160}, {3500, 250}};
    case 'i':
    case 'y': return {{300, 60}, {2290, 120}, {3010, 180}, {3700, 250}};
    case 'o': return {{570, 80}, {840, 90}, {2410, 160}, {3400, 250}};
    default: return {{320, 70}, {870, 100}, {2240, 160}, {3300, 250}};  // u
    }
}

bool is_vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y'; }

// Letters to sounds, roughly as a reader would say them.
std::vector<Segment> segments(std::string_view text) {
    std::vector<Segment> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        // The last letter sees a space as its neighbour, so it neither glides nor forms a "th".
        const char next = i + 1 < text.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1]))) : ' ';
        if (is_vowel(c)) {
            // A pair of vowels glides from the first to the second.
            const bool glide = is_vowel(next);
            out.push_back({Kind::Vowel, vowel(c), glide ? std::size_t{3} : std::size_t{6}, 0});
            if (glide) {
                out.push_back({Kind::Vowel, vowel(next), 4, -1});
                // The second vowel is used up here: "aei" gives a glide from a to e, then i by
                // itself.
                ++i;
            }
        } else if (c == 's' || c == 'z' || c == 'x' || c == 'c') {
            out.push_back({Kind::Hiss, {{5200, 900}, {7600, 1400}}, c == 'c' && !is_vowel(next) ? 2u : 4u, 13});
        } else if (c == 'f' || c == 'v' || c == 'h' || (c == 't' && next == 'h')) {
            // A "th" is caught here, ahead of the stops below, and its h is skipped.
            out.push_back({Kind::Breath, {{1600, 1200}, {4200, 1600}}, 3, 7});
            if (c == 't') ++i;
        } else if (c == 'p' || c == 't' || c == 'k' || c == 'b' || c == 'd' || c == 'g' || c == 'q') {
            // A stop is two frames of closure and then a burst of one frame.
            out.push_back({Kind::Silence, {}, 2, 0});
            out.push_back({Kind::Breath, {{1800, 900}, {3800, 1400}}, 1, 11});
        } else if (c == 'm' || c == 'n') {
            out.push_back({Kind::Voiced, {{280, 60}, {1300, 300}, {2600, 300}}, 3, -7});
        } else if (c == 'l' || c == 'r' || c == 'w' || c == 'j') {
            out.push_back({Kind::Voiced, {{360, 70}, {1100, 160}, {1700, 200}}, 2, -4});
        } else if (c == ' ' || c == ',') {
            out.push_back({Kind::Silence, {}, c == ',' ? std::size_t{6} : std::size_t{2}, 0});
        } else if (c == '!' || c == '.' || c == '?') {
            out.push_back({Kind::Silence, {}, 4, 0});
        }
    }
    return out;
}

// Polynomial 1 + a1 z^-1 + ... of the resonances, then its reflection
// coefficients by the step-down recursion.
std::vector<double> reflection(const Formants& formants, double scale) {
    std::vector<double> a = {1.0};
    for (const auto& [f, b] : formants) {
        // Kept below half the sample rate: 7600 scaled by 1.5 would be 11400 and becomes 10825.
        const double freq = std::min(f * scale, kRate / 2 - 200);
        // r is the pole radius and theta its angle. A narrower bandwidth moves r towards 1 (90 Hz
        // gives about 0.987); any bandwidth above 0 keeps it below 1, so that the divisor d in the
        // recursion stays above zero.
        const double r = std::exp(-kPi * b / kRate), theta = 2 * kPi * freq / kRate;
        const double c1 = -2 * r * std::cos(theta), c2 = r * r;
        std::vector<double> next(a.size() + 2, 0.0);
        for (std::size_t i = 0; i < a.size(); ++i) {
            next[i] += a[i];
            next[i + 1] += c1 * a[i];
            next[i + 2] += c2 * a[i];
        }
        a = std::move(next);
    }
    // The codec's lattice takes the coefficients with the opposite sign of
    // this recursion's (the other sign is unstable in its filter).
    std::vector<double> k(12, 0.0);
    // Each pass takes the last coefficient and lowers the order by one. k has 12 places, so six
    // resonances are the limit; four fill eight places and leave the rest 0.
    for (std::size_t m = a.size() - 1; m >= 1; --m) {
        k[m - 1] = -a[m];
        const double d = 1 - a[m] * a[m];
        std::vector<double> prev(m);
        prev[0] = 1.0;
        for (std::size_t i = 1; i < m; ++i) prev[i] = (a[i] - a[m] * a[m - i]) / d;
        a = std::move(prev);
    }
    return k;
}

struct Rand {
    std::uint32_t x;
    std::uint32_t next() {
        // Wrap-around at 32 bits is part of the recurrence; the upper half is returned because the
        // low bits repeat sooner.
        x = x * 1103515245u + 12345u;
        return x >> 16;
    }
};

}  // namespace

std::vector<std::uint8_t> spoken(std::string_view text, const Voice& voice) {
    const std::vector<Segment> parts = segments(text);
    std::size_t total = 0;
    for (const Segment& s : parts) total += s.frames;
    if (total == 0) total = 1;

    const wv::StreamHeader header{false, 0, 2, 40};  // gains 24 × 1.08^i
    std::vector<wv::Frame> frames;
    // Seeded from the text's length alone, so texts of equal length draw from the same noise
    // sequence.
    Rand rand{static_cast<std::uint32_t>(text.size() * 2654435761u)};
    // A glottal pulse with no DC and nothing at the top of the band, so
    // that the voice neither drifts off zero nor whistles.
    static constexpr int kPulse[] = {2, 2, 0, -2, -2};
    double phase = 0.0;            // samples since the last pulse began
    // Starting past the end keeps the excitation at zero until a full period has gone by.
    std::size_t pulse_at = std::size(kPulse);  // the pulse sample due next
    std::size_t done = 0;
    for (const Segment& seg : parts) {
        const auto k = seg.formants.empty() ? std::vector<double>(12, 0.0) : reflection(seg.formants, voice.formants);
        for (std::size_t f = 0; f < seg.frames; ++f, ++done) {
            wv::Frame frame;
            for (std::size_t i = 0; i < 12; ++i)
                frame.indices[i] = i < 4 ? quantized(k[i], 0, 63) : quantized(k[i], 16, 47);
            // Loud in the middle of a sound, softer at its edges.
            const double pos = (static_cast<double>(f) + 0.5) / static_cast<double>(seg.frames);
            // A sound of four frames gets 2, 4, 4, 2 and one of a single frame gets 4.
            const int swell = static_cast<int>(std::lround(4.0 * std::sin(kPi * pos)));
            // The pitch moves over the whole text, pauses included, and is steady within a frame.
            const double t = static_cast<double>(done) / static_cast<double>(total);
            const double pitch = voice.pitch_start + (voice.pitch_end - voice.pitch_start) * t;
            const double period = kRate / pitch;
            for (wv::Subframe& sub : frame.subframes) {
                sub.lag = 0;
                sub.pitch = 0;
                const int gain = 27 + seg.gain + swell + voice.loudness;
                sub.gain = seg.kind == Kind::Silence ? 0u : static_cast<std::uint32_t>(std::clamp(gain, 0, 63));
                for (std::size_t n = 0; n < kSubframe; ++n) {
                    int v = 0;
                    if (seg.kind == Kind::Vowel || seg.kind == Kind::Voiced) {
                        phase += 1.0;
                        if (phase >= period) {
                            // Subtracting the period instead of clearing phase carries the
                            // fraction over: at 120 Hz the period is 183.75, so pulses start 184,
                            // 184, 184 and then 183 samples apart.
                            phase -= period;
                            pulse_at = 0;
                        }
                        if (pulse_at < std::size(kPulse)) v = kPulse[pulse_at++];
                    } else if (seg.kind == Kind::Hiss || seg.kind == Kind::Breath) {
                        const std::uint32_t r = rand.next() % 8;
                        v = r == 0 ? 2 : r == 1 ? -2 : 0;
                    }
                    sub.excitation.push_back(wv::Exc::v(v));
                }
            }
            frames.push_back(std::move(frame));
        }
    }
    // Text without a sound, such as digits alone, still yields a stream of one default frame.
    if (frames.empty()) frames.emplace_back();
    wv::VocelleStream stream;
    stream.version = 2;
    stream.blocks = {{static_cast<std::uint32_t>(frames.size() * kFrame), {wv::framed_frames(header, frames, header)}}};
    return wv::write_vocelle_schl(stream);
}

}  // namespace zvk_testing::voice
