// Decoding a whole SCHl stream on the main thread while a match plays: 60 s
// of stereo Ovra-XA type 1 at 22050 Hz, goal 200 times real time or more,
// and 60 s of framed Vocelle speech, goal 50 times real time or more.

#include <benchmark/benchmark.h>

#include "testing/ovra_xa_writer.hpp"
#include "testing/vocelle_writer.hpp"
#include "zvk_formats/schl.hpp"

namespace {

namespace wo = zvk_testing::ovra;
namespace wv = zvk_testing::vocelle;

// At kRate this makes 60 * 22050 = 1,323,000 samples a channel.
constexpr std::size_t kSeconds = 60;
constexpr std::uint32_t kRate = 22050;

// Shared by both benchmarks: only the decode and its error check run inside the loop, since the
// caller hands over finished stream bytes.
void run(benchmark::State& state, const std::vector<std::uint8_t>& stream, const char* goal) {
    for (auto _ : state) {
        auto pcm = zvk_formats::ovra_audio::decode_schl(stream);
        if (!pcm) state.SkipWithError(pcm.error().text().c_str());
        benchmark::DoNotOptimize(pcm);
    }
    // The rate multiplies the value by the iterations and divides by the time, so a decode taking
    // 0.3 s reads 60 / 0.3 = 200.
    state.counters["x_real_time"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(goal);
}

void BM_DecodeStereoType1(benchmark::State& state) {
    // Static, so the stream is written once even though the library may call this function several
    // times while it settles the iteration count.
    static const auto stream = [] {
        wo::XaStream s;
        s.version = 1;
        s.channels = {wo::sine(440, kRate, kSeconds * kRate), wo::sine(660, kRate, kSeconds * kRate, 9000)};
        return wo::write_xa_schl(s);
    }();
    run(state, stream, "goal: 200 x real time or more");
}

void BM_DecodeFramedVocelle(benchmark::State& state) {
    static const auto stream = [] {
        const wv::StreamHeader h{false, 8, 4, 20};
        std::uint32_t x = 99;
        // A generator with a fixed seed, so the stream is the same in every run. It relies on
        // unsigned wrap-around and hands out the upper 16 bits; adding or moving a call changes
        // all values after it.
        const auto next = [&] { return (x = x * 1103515245u + 12345u) >> 16; };
        // 1,323,000 / 432 rounds down to 3062, and the extra frame covers the remainder: 3063
        // frames.
        std::vector<wv::Frame> frames(kSeconds * kRate / 432 + 1);
        for (auto& f : frames) {
            // The first four indices fall in 20 to 43, the other eight in 26 to 37.
            for (std::size_t i = 0; i < 12; ++i) f.indices[i] = i < 4 ? next() % 24 + 20 : next() % 12 + 26;
            if (next() % 2) f.indices[0] = next() % 20;  // the pulse-train coding for about half
            for (auto& s : f.subframes) {
                s.lag = 20 + next() % 200;
                s.pitch = next() % 12;
                s.gain = next() % 40;
                for (int k = 0; k < 60; ++k) s.excitation.push_back(wv::Exc::v(static_cast<int>(next() % 5) - 2));
            }
        }
        wv::VocelleStream v;
        v.version = 2;
        // Sixteen frames make a block of 6912 samples; the last of the 192 blocks holds the
        // remaining 7 frames.
        for (std::size_t at = 0; at < frames.size(); at += 16) {
            const std::vector<wv::Frame> part(frames.begin() + at, frames.begin() + std::min(frames.size(), at + 16));
            // Only the first block carries the stream header, but the writer gets h for each
            // block.
            const auto head = at == 0 ? std::optional(h) : std::nullopt;
            v.blocks.push_back({static_cast<std::uint32_t>(part.size() * 432), {wv::framed_frames(head, part, h)}});
        }
        return wv::write_vocelle_schl(v);
    }();
    run(state, stream, "goal: 50 x real time or more");
}

}  // namespace

BENCHMARK(BM_DecodeStereoType1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFramedVocelle)->Unit(benchmark::kMillisecond);
