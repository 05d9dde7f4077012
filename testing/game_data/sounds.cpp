/*
 * Synthesizes a set of sounds and adds them, as one bank with its event maps, to a tree of audio
 * files. The builders fill a Wave from seeded noise or sines, shape its loudness over time and end
 * in sound_of, which turns it into 16-bit samples. with_match_sounds then encodes the results,
 * appends the bank to the data file, rewrites the table to list it and adds the maps. The maps
 * refer to sounds by their place in the bank, so the enum of numbers and the list of sounds must
 * stay in step.
 */
#include "testing/game_data/sounds.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "testing/audio_writer.hpp"
#include "testing/game_data/paint.hpp"
#include "testing/ovra_xa_writer.hpp"
#include "testing/sound_map_writer.hpp"
#include "zvk_formats/audio.hpp"

namespace zvk_testing::game_data {
namespace {

namespace wo = zvk_testing::ovra;
namespace wm = zvk_testing::sound_map;

constexpr double kRate = 22050;
constexpr double kTau = 2 * std::numbers::pi;

using Wave = std::vector<double>;  // -1 .. 1

Wave silence(double seconds) { return Wave(static_cast<std::size_t>(seconds * kRate), 0.0); }
double time_of(std::size_t i) { return static_cast<double>(i) / kRate; }

// White noise through two one-pole low-passes at `cutoff` Hz.
Wave noise(double seconds, double cutoff, std::uint32_t seed) {
    Wave w = silence(seconds);
    // The share of the remaining distance that each filter covers per sample. At a cutoff of 2500
    // Hz it is about 0.51; for a positive cutoff it lies between 0 and 1, so the filters cannot
    // run away.
    const double k = 1 - std::exp(-kTau * cutoff / kRate);
    double a = 0, b = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double white = 2 * hash01(static_cast<std::uint32_t>(i), seed) - 1;
        a += (white - a) * k;
        b += (a - b) * k;
        w[i] = b;
    }
    // The filters lower the level; bring the peak back to 1.
    double peak = 1e-9;
    // The search starts from a tiny positive peak, so a silent wave is not divided by zero.
    for (double v : w) peak = std::max(peak, std::fabs(v));
    for (double& v : w) v /= peak;
    return w;
}

// Many voices shouting: noise plus a few wavering vowels.
Wave crowd(double seconds, double brightness, std::uint32_t seed) {
    // Brightness opens the filter: a bed at 0.4 is cut at 960 Hz, a cheer at 1 at 1500 Hz.
    Wave w = noise(seconds, 600 + 900 * brightness, seed);
    for (int v = 0; v < 12; ++v) {
        const double f = 180 + 500 * hash01(static_cast<std::uint32_t>(v), seed, 1);
        const double wobble = 3 + 4 * hash01(static_cast<std::uint32_t>(v), seed, 2);
        for (std::size_t i = 0; i < w.size(); ++i) {
            const double t = time_of(i);
            // The inner sine bends the voice's phase, which makes its pitch waver. Twelve voices
            // at 0.04 can add 0.48 to noise that already peaks at 1, so the sum may pass 1 and
            // relies on the clamp in sound_of.
            w[i] += 0.04 * brightness * std::sin(kTau * f * t + 2 * std::sin(kTau * wobble * t));
        }
    }
    return w;
}

// Attack, hold and an exponential release, in seconds.
void envelope(Wave& w, double attack, double hold, double release) {
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = time_of(i);
        // The attack is tested first, so an attack of 0 never divides. The release is a time
        // constant, not a length: the level falls to about 37% after each such span, and must not
        // be 0.
        const double e = t < attack ? t / attack : t < attack + hold ? 1 : std::exp(-(t - attack - hold) / release);
        w[i] *= e;
    }
}

// Scales, clamps and rounds to 16 bits. Full scale is 32000, a little inside the type's range: a
// sample of 0.5 at level 0.8 becomes 12800.
wo::BankSound sound_of(const Wave& w, double level) {
    std::vector<std::int16_t> pcm(w.size());
    for (std::size_t i = 0; i < w.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(w[i] * level, -1.0, 1.0) * 32000));
    return {{pcm}, static_cast<std::uint32_t>(kRate), wo::Xa::Type1, {}, {}, false};
}

// A crowd bed that swells and ebbs over its four seconds; it loops.
wo::BankSound bed(double level, std::uint32_t seed) {
    Wave w = crowd(4, 0.4, seed);
    // One full sine cycle fits the four seconds, moving the gain between 0.5 and 1. It starts and
    // ends at 0.75, so the swell has no step where the loop joins; another length needs another
    // divisor.
    for (std::size_t i = 0; i < w.size(); ++i) w[i] *= 0.75 + 0.25 * std::sin(kTau * time_of(i) / 4);
    return sound_of(w, level);
}

wo::BankSound cheer(double seconds, double level, std::uint32_t seed) {
    Wave w = crowd(seconds, 1, seed);
    // A two-second cheer rises for 0.25 s, holds for 0.8 s and then fades with a time constant of
    // 0.5 s.
    envelope(w, 0.25, seconds * 0.4, seconds * 0.25);
    return sound_of(w, level);
}

// A pea whistle: a high tone trilled by the pea.
wo::BankSound whistle() {
    Wave w = silence(0.8);
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = time_of(i);
        // The same 34 Hz sine sways the pitch by about 27 Hz either way and the loudness between
        // 0.5 and 1, so both move together.
        w[i] = std::sin(kTau * 2900 * t + 0.8 * std::sin(kTau * 34 * t)) * (0.75 + 0.25 * std::sin(kTau * 34 * t));
    }
    envelope(w, 0.02, 0.6, 0.05);
    return sound_of(w, 0.7);
}

// A ball struck or caught: a low thump and a slap of noise.
wo::BankSound strike(double pitch, std::uint32_t seed) {
    Wave w = noise(0.25, 2500, seed);
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = time_of(i);
        w[i] = 0.5 * w[i] * std::exp(-t / 0.015) + std::sin(kTau * pitch * t) * std::exp(-t / 0.05);
    }
    return sound_of(w, 0.8);
}

// Iron on iron: inharmonic partials ringing down.
wo::BankSound clang() {
    Wave w = noise(0.9, 4000, 77);
    const double partials[][2] = {{523, 1}, {1312, 0.7}, {2170, 0.5}, {3019, 0.35}, {4410, 0.2}};
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = time_of(i);
        double s = 0.4 * w[i] * std::exp(-t / 0.01);
        // Decay speeds up with frequency: the 523 Hz partial has a time constant of about 2.9 s,
        // the 4410 Hz one about 0.34 s, so the ring darkens as it fades.
        for (const auto& [f, a] : partials) s += a * std::sin(kTau * f * t) * std::exp(-t * f / 1500);
        w[i] = s / 2.2;
    }
    return sound_of(w, 0.9);
}

// A supporters' horn, and the whoosh of a Rammet going by.
wo::BankSound horn() {
    Wave w = silence(1.2);
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = time_of(i);
        double s = 0;
        for (int h = 1; h <= 6; ++h) s += std::sin(kTau * 233 * h * t) / h;
        w[i] = s / 2;
    }
    envelope(w, 0.05, 0.9, 0.1);
    return sound_of(w, 0.6);
}

wo::BankSound whoosh() {
    Wave w = noise(1.0, 1800, 91);
    // Half a sine over exactly one second: silent at both ends, loudest at 0.5 s. It fits only the
    // length of 1.0 given above.
    for (std::size_t i = 0; i < w.size(); ++i) w[i] *= std::sin(std::numbers::pi * time_of(i));
    return sound_of(w, 0.7);
}

// Numbers count from 1 in the order of the `sounds` list in with_match_sounds; insert or move a
// sound in both places.
enum Sound : std::uint32_t { kBedLow = 1, kBedMid, kBedHigh, kCheer, kGoal, kOoh, kWhistle, kStrike, kCatch, kClang, kHorn, kWhoosh };

wm::Event event(std::uint32_t number, std::uint32_t sound) { return {number, {{{{sound, 65535}}, {}, {}}}, {}}; }

std::vector<std::uint8_t> map_of(std::vector<wm::Event> events) {
    wm::Map m;
    m.banks = {{"match"}};
    m.groups = {{std::move(events), {}}};
    return wm::write_map(m);
}

}  // namespace

std::vector<audio_tree::File> with_match_sounds(std::vector<audio_tree::File> tree) {
    std::vector<std::uint8_t>* data = nullptr;
    std::vector<std::uint8_t>* table = nullptr;
    for (auto& f : tree) {
        if (f.path == "Audio/banks.dat") data = &f.bytes;
        if (f.path == "Audio/cats/banks.fat") table = &f.bytes;
    }
    // Without both files the tree goes back unchanged. The pointers aim into `tree`, so nothing
    // may be added to it until their last use.
    if (!data || !table) return tree;
    const auto old = zvk_formats::audio::Fat::parse(*table);
    // The new table carries over exactly two entries by index, so any other count leaves the tree
    // as it was.
    if (!old || old->files.size() != 2) return tree;

    Wave ooh = noise(1.4, 450, 61);
    envelope(ooh, 0.15, 0.5, 0.3);
    const std::vector<std::optional<wo::BankSound>> sounds = {
        bed(0.35, 1), bed(0.5, 2), bed(0.65, 3), cheer(2, 0.8, 4), cheer(4, 0.95, 5), sound_of(ooh, 0.6),
        whistle(), strike(110, 6), strike(180, 7), clang(), horn(), whoosh()};
    const auto bank = wo::write_bnk(sounds);
    // Rounds the data up to a multiple of four, 10 bytes to 12 for instance. Old entries keep
    // their offsets because bytes are only added at the end; the bank's own offset must be read
    // after this and before the insert.
    data->resize((data->size() + 3) / 4 * 4);
    const auto at = static_cast<std::uint32_t>(data->size());
    data->insert(data->end(), bank.begin(), bank.end());
    *table = audio::write_fat({{"",
                                {{"sfx.sdt", old->files[0].offset, old->files[0].size},
                                 {"crowd.sdt", old->files[1].offset, old->files[1].size},
                                 {"match.sdt", at, static_cast<std::uint32_t>(bank.size())}}}});

    // The event numbers the match sounds ask each map for.
    const std::string stadium = "Audio/Stadium/england/";
    // Adding files may move the vector's storage, so `data` and `table` are not to be used from
    // here on.
    tree.push_back({stadium + "crowd.map", map_of({event(15, kCheer), event(18, kBedLow), event(19, kBedMid),
                                                   event(20, kBedHigh), event(27, kGoal), event(29, kHorn),
                                                   event(31, kOoh)})});
    // Event numbers are looked up per map: 27 is the goal roar in crowd.map and the horn here.
    tree.push_back({stadium + "stadium.map", map_of({event(27, kHorn), event(29, kHorn)})});
    tree.push_back({"Audio/cats/lobbet.map", map_of({event(6, kCatch), event(28, kWhistle)})});
    tree.push_back({"Audio/cats/rammet.map", map_of({event(9, kClang), event(26, kWhoosh)})});
    tree.push_back({"Audio/cats/chaser.map", map_of({event(13, kWhoosh), event(22, kWhoosh), event(60, kWhoosh)})});

    // What the cutscenes' cues ask for: the supporters' cheer, the crowd
    // cuts of the two home teams, and the stadium's horns away from a match.
    tree.push_back({"Audio/cats/UEng.map", map_of({event(15, kCheer), event(16, kCheer)})});
    tree.push_back({"Audio/cats/cutcrowd.map",
                    map_of({event(105, kGoal), event(106, kCheer), event(107, kGoal), event(108, kCheer),
                            event(113, kCheer), event(114, kCheer), event(115, kCheer), event(116, kCheer),
                            event(127, kCheer)})});
    tree.push_back({"Audio/Stadium/Brk_Sum/stadium.map", map_of({event(27, kHorn), event(29, kHorn)})});
    return tree;
}

}  // namespace zvk_testing::game_data
