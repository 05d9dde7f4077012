// One device buffer of the mixer: 32 voices (mono 22050 Hz and stereo
// 44100 Hz, panned, some with sounds queued behind them) into 1024 frames
// at 44100 Hz. It runs under the lock the main thread waits on, once every
// 23 ms, so the goal is under 200 us per buffer.

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "zvk_audio/mixer.hpp"

namespace {

using zvk_audio::mixer::Mixer;
using zvk_audio::mixer::Params;
using zvk_audio::mixer::Sound;
using zvk_formats::ovra_audio::Pcm;

Sound tone(std::size_t channels, std::uint32_t rate, double seconds, double hz) {
    Pcm pcm{{}, channels, rate};
    const auto frames = static_cast<std::size_t>(seconds * rate);
    for (std::size_t k = 0; k < frames; ++k)
        for (std::size_t c = 0; c < channels; ++c)
            pcm.samples.push_back(static_cast<std::int16_t>(12000 * std::sin(6.2831853 * hz * (k + 7 * c) / rate)));
    return std::make_shared<const Pcm>(std::move(pcm));
}

void fill(Mixer& m, const std::vector<Sound>& sounds) {
    int v = static_cast<int>(m.voices().size());
    for (; m.voices().size() < 32; ++v) {
        Params p;
        p.gain = 0.3f;
        p.pan = -1.0f + static_cast<float>(v % 9) / 4.0f;
        p.speed = v % 7 == 0 ? 1.1f : 1.0f;
        p.looping = v % 8 == 0;
        const auto id = m.play(sounds[v % sounds.size()], p);
        if (v % 3 == 0) m.queue(id, sounds[(v + 1) % sounds.size()]);
    }
}

void BM_MixerRender32Voices(benchmark::State& state) {
    const std::vector<Sound> sounds = {tone(1, 22050, 0.8, 440), tone(2, 44100, 0.6, 660), tone(1, 22050, 0.3, 880),
                                       tone(2, 44100, 1.1, 330)};
    Mixer m(44100);
    fill(m, sounds);
    std::vector<float> buffer(2 * 1024);
    for (auto _ : state) {
        m.render(buffer);
        benchmark::DoNotOptimize(buffer.data());
        if (m.voices().size() < 32) {
            state.PauseTiming();
            (void)m.take_retired();
            fill(m, sounds);
            state.ResumeTiming();
        }
    }
    state.SetLabel("goal: under 200 us per buffer");
}
BENCHMARK(BM_MixerRender32Voices)->Unit(benchmark::kMicrosecond);

}  // namespace
