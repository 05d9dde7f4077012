// The folder check's hashing: 600 files of 256 MiB in all (roughly the old
// game's count, in the page cache) through hash_tree, beside OpenSSL's
// SHA-256 over one buffer of the same size. Goal: at least 90 % of that rate.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/thread_clock.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_launcher/setup/game_files.hpp"
#include "zvk_launcher/setup/sha256.hpp"

namespace {
namespace fs = std::filesystem;
using namespace zvk_launcher::setup;
using zvk_bench::median;
using zvk_bench::thread_seconds;

constexpr std::size_t kFiles = 600;
constexpr std::size_t kBytes = std::size_t{256} << 20;

const std::vector<std::uint8_t>& bytes() {
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> out(kBytes);
        std::mt19937_64 rng(7);
        for (std::size_t i = 0; i + 8 <= out.size(); i += 8) {
            const std::uint64_t v = rng();
            std::copy_n(reinterpret_cast<const std::uint8_t*>(&v), 8, out.data() + i);
        }
        return out;
    }();
    return data;
}

// The folder, written once: files of uneven sizes under the walked entries.
const fs::path& folder() {
    static const zvk_testing::TempDir dir;
    static const bool written = [] {
        const char* tops[] = {"Audio", "frontend", "root", "stadium", "teams"};
        std::vector<std::size_t> sizes(kFiles);
        std::mt19937 rng(3);
        std::size_t sum = 0;
        for (auto& s : sizes) sum += (s = 1 + rng() % 1000);
        std::size_t at = 0;
        for (std::size_t i = 0; i < kFiles; ++i) {
            const std::size_t n = i + 1 == kFiles ? kBytes - at : kBytes / sum * sizes[i];
            const fs::path path = dir.path() / tops[i % 5] / ("f" + std::to_string(i) + ".bin");
            fs::create_directories(path.parent_path());
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, bytes().data() + at, n) != static_cast<ssize_t>(n)) return false;
            ::close(fd);
            at += n;
        }
        return true;
    }();
    (void)written;
    return dir.path();
}

// The two take turns within each iteration, so a loaded machine slows them alike.
void BM_HashTreeVsOneBuffer(benchmark::State& state) {
    const fs::path& root = folder();
    std::vector<double> tree, one;
    for (auto _ : state) {
        double t0 = thread_seconds();
        Progress progress;
        const auto digests = hash_tree(root, progress);
        tree.push_back(thread_seconds() - t0);
        if (!digests || digests->size() != kFiles || progress.done.load() != kBytes) {
            state.SkipWithError("hash_tree failed");
            return;
        }
        t0 = thread_seconds();
        const auto digest = Sha256::of(bytes());
        benchmark::DoNotOptimize(digest.data());
        one.push_back(thread_seconds() - t0);
    }
    const double mb = static_cast<double>(kBytes) / 1e6;
    state.counters["hash_tree_MB/s"] = mb / median(tree);
    state.counters["one_buffer_MB/s"] = mb / median(one);
    state.counters["ratio"] = median(one) / median(tree);
    state.counters["ratio_goal"] = 0.9;
}
BENCHMARK(BM_HashTreeVsOneBuffer)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
