/*
 * Synthesises a short looping score and puts it into an audio tree. Each entry of the bar table is
 * rendered to samples and encoded as its own stream; the streams are packed into one music file,
 * and the offsets that packing returns become the nodes of the score that steps through them. The
 * two files must therefore be replaced together.
 */
#include "testing/game_data/music.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "testing/mpf_writer.hpp"
#include "testing/ovra_xa_writer.hpp"
#include "testing/sound_data_writer.hpp"

namespace zvk_testing::game_data {
namespace {

namespace wo = zvk_testing::ovra;
namespace wp = zvk_testing::mpf;

constexpr double kRate = 22050;
constexpr double kTau = 2 * std::numbers::pi;
// Half of kRate, so a beat lasts half a second; the two must change together.
constexpr std::size_t kBeat = 11025;  // 120 beats a minute

struct Note {
    int semitone;  // from C5; below -24 a rest
    int beats;
};

struct Bar {
    std::array<Note, 4> tune;  // unused entries have 0 beats
    int bass;                  // the root, from C3
};

// A: a rising call and its answer; B: the turn and the way home.
constexpr std::array<Bar, 8> kBars{{
    {{{{4, 1}, {7, 1}, {9, 1}, {7, 1}}}, 0},
    {{{{4, 1}, {2, 1}, {0, 1}, {2, 1}}}, 7},
    {{{{4, 1}, {7, 1}, {9, 1}, {12, 1}}}, 5},
    {{{{11, 1}, {9, 1}, {7, 2}, {0, 0}}}, 7},
    {{{{9, 1}, {9, 1}, {7, 1}, {4, 1}}}, 5},
    {{{{5, 1}, {4, 1}, {2, 2}, {0, 0}}}, 0},
    {{{{7, 1}, {9, 1}, {11, 1}, {12, 1}}}, 7},
    {{{{14, 2}, {12, 2}, {0, 0}, {0, 0}}}, 0},
}};

// Equal temperament, twelve semitones to a doubling: 9 above 523.25 Hz is 880 Hz.
double pitch(double base, int semitone) { return base * std::pow(2.0, semitone / 12.0); }

std::vector<std::int16_t> bar_samples(const Bar& bar) {
    std::vector<double> w(4 * kBeat, 0.0);
    std::size_t at = 0;
    for (const Note& n : bar.tune) {
        if (n.beats == 0) continue;
        const std::size_t length = kBeat * static_cast<std::size_t>(n.beats);
        const double f = pitch(523.25, n.semitone);
        // The second test cuts off a tune longer than four beats at the bar's end; a shorter one
        // leaves only bass there.
        for (std::size_t i = 0; i < length && at + i < w.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The 10 ms rise avoids a click at the start of a note.
            const double env = std::min(t / 0.01, 1.0) * std::exp(-t * 1.8);
            w[at + i] += 0.45 * env * (std::sin(kTau * f * t) + 0.3 * std::sin(2 * kTau * f * t));
        }
        at += length;
    }
    // The bass on every beat, the root and its fifth.
    for (std::size_t beat = 0; beat < 4; ++beat) {
        const double f = pitch(130.81, bar.bass + (beat % 2 == 1 ? 7 : 0));
        for (std::size_t i = 0; i < kBeat; ++i) {
            const double t = static_cast<double>(i) / kRate;
            w[beat * kBeat + i] += 0.3 * std::exp(-t * 4) * std::sin(kTau * f * t);
        }
    }
    std::vector<std::int16_t> out(w.size());
    // The loudest possible sum is 0.45 * 1.3 + 0.3 = 0.885, or 26550 after scaling. The clamp
    // keeps louder settings within 16 bits.
    for (std::size_t i = 0; i < w.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(w[i], -1.0, 1.0) * 30000));
    return out;
}

}  // namespace

std::vector<audio_tree::File> with_match_score(std::vector<audio_tree::File> tree) {
    std::vector<std::vector<std::uint8_t>> streams;
    for (const Bar& bar : kBars) {
        wo::XaStream s;
        s.channels = {bar_samples(bar)};
        streams.push_back(wo::write_xa_schl(s));
    }
    const auto data = sound_data::write_mus(streams);
    auto score = wp::chain(data.offsets);
    // Sends the last bar back to node 0, closing the loop.
    score.nodes.back().branches = {{0, 0}};
    // Nodes count from 0, so 4 is the fifth bar, where the second section begins.
    score.events.push_back({{wp::immediate(), wp::jump(4)}, {}, {}});
    const auto mpf = wp::write_mpf(score).bytes;
    // Only files already in the tree are replaced; a missing path is not added.
    for (auto& f : tree) {
        if (f.path == "Audio/Music/Intl/ZVKINT.mpf") f.bytes = mpf;
        if (f.path == "Audio/Music/ZVKINT.mus") f.bytes = data.bytes;
    }
    return tree;
}

}  // namespace zvk_testing::game_data
