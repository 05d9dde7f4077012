// Tamplex decoding speed on a 64 MiB stream, with memcpy of the same size
// beside it as the ceiling.

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "testing/tamplex_writer.hpp"
#include "zvk_formats/tamplex.hpp"

namespace {

constexpr std::size_t size = std::size_t{64} << 20;

// Text-like data with long repeats and random stretches, roughly how the
// game's archives compress.
const std::vector<std::uint8_t>& plain() {
    static const std::vector<std::uint8_t> data = [] {
        std::mt19937 rng(1);
        const std::vector<std::string> words = {"keeper ", "chaser ", "beater ", "seeker ", "hoop ", "pitch\n", "Whisket "};
        std::vector<std::uint8_t> out;
        out.reserve(size + 4096);
        while (out.size() < size) {
            const unsigned pick = rng() % 12;
            if (pick < words.size()) {
                out.insert(out.end(), words[pick].begin(), words[pick].end());
            } else if (pick < 9) {
                for (int k = 0; k < 16; ++k) out.push_back(static_cast<std::uint8_t>(rng()));
            } else if (out.size() > 200000) {
                const std::size_t from = out.size() - 1 - rng() % 120000;
                const std::size_t n = 16 + rng() % 600;
                for (std::size_t k = 0; k < n; ++k) out.push_back(out[from + k]);
            }
        }
        out.resize(size);
        return out;
    }();
    return data;
}

const std::vector<std::uint8_t>& packed() {
    static const std::vector<std::uint8_t> stream = zvk_testing::tamplex_compress(plain(), 0x90);
    return stream;
}

void report(benchmark::State& state) {
    const double bytes = static_cast<double>(size) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

void BM_TamplexDecode(benchmark::State& state) {
    const auto& in = packed();
    state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(in.size());
    for (auto _ : state) {
        auto out = zvk_formats::tamplex::decompress(in);
        if (!out || out->size() != size) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out->data());
    }
    report(state);
}
BENCHMARK(BM_TamplexDecode)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
    const auto& in = plain();
    std::vector<std::uint8_t> out(size);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), size);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// The decoder must fill a new buffer, whose first touch of every page can
// cost more than the decoding itself: this is the ceiling it really has.
void BM_MemcpyIntoNewBuffer(benchmark::State& state) {
    const auto& in = plain();
    for (auto _ : state) {
        std::vector<std::uint8_t> out(size);
        std::memcpy(out.data(), in.data(), size);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_MemcpyIntoNewBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
