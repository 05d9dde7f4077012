// Tamplex decoding speed on a 64 MiB stream, with memcpy of the same size
// beside it as the ceiling, and zlib's inflate and LZ4's decompression of
// the same bytes as what a user could pick instead.

#include <algorithm>
#include <ctime>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "bench/thread_clock.hpp"
#include "testing/tamplex_writer.hpp"
#include "zvk_formats/tamplex.hpp"

#ifdef ZVK_BENCH_ZLIB_LZ4
#include <lz4.h>
#include <zlib.h>
#endif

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

#ifdef ZVK_BENCH_ZLIB_LZ4
const std::vector<std::uint8_t>& zlib_packed() {
    static const std::vector<std::uint8_t> stream = [] {
        uLongf n = compressBound(size);
        std::vector<std::uint8_t> out(n);
        if (compress2(out.data(), &n, plain().data(), size, Z_DEFAULT_COMPRESSION) != Z_OK) out.clear();
        out.resize(n);
        return out;
    }();
    return stream;
}

const std::vector<std::uint8_t>& lz4_packed() {
    static const std::vector<std::uint8_t> stream = [] {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(size))));
        const int n = LZ4_compress_default(reinterpret_cast<const char*>(plain().data()), reinterpret_cast<char*>(out.data()),
                                           static_cast<int>(size), static_cast<int>(out.size()));
        out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return out;
    }();
    return stream;
}

// Like the Tamplex decoder, each of the others writes into a new buffer,
// though one that is not zero-filled first.
bool zlib_decode() {
    auto out = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    uLongf n = size;
    const auto& in = zlib_packed();
    const bool ok = uncompress(out.get(), &n, in.data(), in.size()) == Z_OK && n == size;
    benchmark::DoNotOptimize(out.get());
    return ok;
}

bool lz4_decode() {
    auto out = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    const auto& in = lz4_packed();
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(in.data()), reinterpret_cast<char*>(out.get()),
                                      static_cast<int>(in.size()), static_cast<int>(size));
    benchmark::DoNotOptimize(out.get());
    return n == static_cast<int>(size);
}

bool tamplex_decode() {
    auto out = zvk_formats::tamplex::decompress(packed());
    const bool ok = out && out->size() == size;
    if (ok) benchmark::DoNotOptimize(out->data());
    return ok;
}

// The thread's CPU time counts page faults too.
using zvk_bench::thread_seconds;

double seconds(bool (*decode)(), bool& ok) {
    const double t0 = thread_seconds();
    ok = decode() && ok;
    return thread_seconds() - t0;
}

using zvk_bench::median;

// Where each decode's new buffer gets its memory. Fresh: from the kernel
// every time, so the first touch of each page faults, and on some virtual
// machines that costs more than any of the decoders. Reused: the allocator
// keeps what the last decode freed, as it does for the game's archive
// entries, which stay far below the size it maps afresh. The goals compare
// the decoders, so they are for the reused case; the fresh case shows how
// far first-touch faults pull all three down to the new-buffer memcpy.
class ReusedMemory {
public:
    explicit ReusedMemory(bool on) : on_(on) {
        if (!on_) return;
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    ~ReusedMemory() {
        if (!on_) return;
        mallopt(M_MMAP_MAX, 65536);
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
        malloc_trim(0);
    }
    ReusedMemory(const ReusedMemory&) = delete;
    ReusedMemory& operator=(const ReusedMemory&) = delete;

private:
    bool on_;
};

// The three decoders take turns within each iteration, so a loaded machine
// slows them alike; the rates are medians over the iterations.
void BM_TamplexVsZlibAndLz4(benchmark::State& state) {
    if (packed().empty() || zlib_packed().empty() || lz4_packed().empty()) state.SkipWithError("encode failed");
    const ReusedMemory memory(state.range(0) == 1);
    state.SetLabel(state.range(0) == 1 ? "reused memory" : "fresh pages");
    std::vector<double> tamplex, zlib, lz4;
    bool ok = true;
    for (auto _ : state) {
        tamplex.push_back(seconds(tamplex_decode, ok));
        zlib.push_back(seconds(zlib_decode, ok));
        lz4.push_back(seconds(lz4_decode, ok));
    }
    if (!ok) state.SkipWithError("decode failed");
    const double mb = static_cast<double>(size) / 1e6;
    const double t = median(tamplex), z = median(zlib), l = median(lz4);
    state.counters["tamplex_MB/s"] = mb / t;
    state.counters["zlib_MB/s"] = mb / z;
    state.counters["lz4_MB/s"] = mb / l;
    state.counters["x_zlib"] = z / t;
    state.counters["x_zlib_goal"] = 2.5;
    state.counters["x_lz4"] = l / t;
    state.counters["x_lz4_goal"] = 0.5;
}
BENCHMARK(BM_TamplexVsZlibAndLz4)->ArgName("reused")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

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
