// The front end's disc assets: the cached lookup of a resource's texture,
// paid by every sprite every frame, and the preloading of 64 replacement
// PNGs of 512 x 512 when their folder is first loaded, on one thread and on
// every hardware thread.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "testing/fsh_writer.hpp"
#include "testing/png_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/fsh.hpp"
#include "zvk_frontend/disc/disc.hpp"

namespace {

using zvk_frontend::disc::Disc;

// Measures Disc against one fixture that is built once and then shared. bank() and picture()
// produce file contents, Data writes them into a game folder and a replacement folder, and disc()
// makes a new Disc over both for each caller. The lookup benchmark keeps one Disc and asks it for
// the same reference again and again. The preload benchmark makes a new Disc per timing, once with
// one thread and once with as many as the hardware reports.
std::vector<std::uint8_t> bank() {
    std::vector<std::uint8_t> bgra(64 * 64 * 4, 120);
    return zvk_testing::write_fsh({{"img", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, 64, 64, {bgra})}}});
}

std::vector<std::uint8_t> picture(std::uint32_t seed) {
    zvk_testing::PngPicture p;
    p.width = 512;
    p.height = 512;
    p.samples.resize(std::size_t{512} * 512 * 4);
    // The multiplier spreads neighbouring samples apart, so the picture is no flat colour: with
    // seed 0 the first three samples are 0, 187 and 119. The seed is added before the shift by 13,
    // so seeds 0 to 63 change just the few samples where the sum carries into bit 13.
    for (std::size_t i = 0; i < p.samples.size(); ++i)
        p.samples[i] = static_cast<std::uint16_t>((i * 2654435761u + seed) >> 13 & 0xff);
    return zvk_testing::write_png(p);
}

// 64 banks in frontend/menu, each with a 512 x 512 replacement.
struct Data {
    // Members are destroyed in reverse order, so vfs goes before the two folders.
    zvk_testing::TempDir data;
    zvk_testing::TempDir pack;
    std::optional<zvk_assets::vfs::Vfs> vfs;

    Data() {
        std::string list;
        const auto b = bank();
        for (int i = 0; i < 64; ++i) {
            const std::string name = "frontend/menu/t" + std::to_string(i) + ".fsh";
            data.write(name, b);
            pack.write("t" + std::to_string(i) + ".png", picture(static_cast<std::uint32_t>(i)));
            // Adds a line such as "t7.png = frontend/menu/t7.fsh", which ties a replacement to the
            // bank it stands in for.
            list += "t" + std::to_string(i) + ".png = " + name + "\n";
        }
        pack.write("textures.txt", list);
        auto v = zvk_assets::vfs::Vfs::open(data.path());
        if (v) vfs = std::move(*v);
    }

    // Reads the replacement list anew on each call. If it can't be read, the Disc is created
    // without replacements, and preload_seconds then reports a failure unless 64 textures still
    // turn up.
    Disc disc() const {
        zvk_assets::frontend::Resources r;
        // Choice 3 leads to resource 30 and so to bank t7. The path has backslashes and capitals
        // while the file was written as frontend/menu/t7.fsh, so the lookup has to bridge both
        // differences.
        r.choices[3] = {30};
        r.paths[30] = "FrontEnd\\Menu\\T7.FSH";
        auto replaced = zvk_assets::remaster::Remastered::read(pack.path() / "textures.txt");
        return Disc::create(*vfs, std::move(r), {}, replaced ? std::optional(std::move(*replaced)) : std::nullopt,
                            nullptr);
    }
};

const Data& data() {
    static const Data d;
    return d;
}

void BM_CachedResourceLookup(benchmark::State& state) {
    Disc d = data().disc();
    const zvk_vrell::draw::TexRef ref{3, 0x1234, 0};
    // Asked once before the loop, so that a reference that finds nothing ends the benchmark and
    // failed lookups are never timed.
    if (!d.keyed_texture(ref)) {
        state.SkipWithError("the reference names no picture");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(d.texture(ref));
    state.SetLabel("goal: at most 200 ns per lookup");
}
BENCHMARK(BM_CachedResourceLookup);

// Seconds to preload the 64 pictures on `threads` threads, decode lines
// sent away.
double preload_seconds(std::size_t threads) {
    // A new Disc per call, because textures kept from an earlier run would leave less to preload.
    // Building it, and the fixture on first use, happens before the clock starts.
    Disc d = data().disc();
    d.parallelism = threads;
    zvk_vrell::screens::Manager manager;
    zvk_vrell::screens::Screen screen;
    screen.load_sets = {1};
    manager.built.emplace_back(screen);
    const std::vector<zvk_formats::flow::LoadSet> sets = {{"Menu", {{"Menu", "frontend/menu"}}, 1, 0}};
    std::fflush(stderr);
    // Descriptor 2 is shared by the whole process, so the worker threads' messages go to /dev/null
    // too. The duplicate keeps the real stderr for the way back.
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    const auto start = std::chrono::steady_clock::now();
    d.set_loaded(manager, sets);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Flushed while descriptor 2 still points at /dev/null. After the dup2 below, leftover text
    // would reach the terminal.
    std::fflush(stderr);
    dup2(saved, 2);
    close(null);
    close(saved);
    // A steady clock never gives a negative duration, so -1 can mark an incomplete preload.
    return d.textures.size() == 64 ? seconds : -1.0;
}

void BM_Preload64(benchmark::State& state) {
    // hardware_concurrency() may return 0 when the count is unknown, and one thread is used then.
    const std::size_t all = std::max(1u, std::thread::hardware_concurrency());
    double one = 0, many = 0;
    for (auto _ : state) {
        // Both values are overwritten in each iteration, so the counters and the printed line show
        // the last of the three.
        one = preload_seconds(1);
        many = preload_seconds(all);
        if (one < 0 || many < 0) {
            state.SkipWithError("not every picture was preloaded");
            return;
        }
    }
    state.counters["one_ms"] = one * 1e3;
    state.counters["all_ms"] = many * 1e3;
    state.counters["speedup"] = one / many;
    std::printf("preload 64 PNGs of 512x512: one thread %.1f ms, %zu threads %.1f ms, %.2fx (goal: at least 1.6x %s)\n",
                one * 1e3, all, many * 1e3, one / many,
                all >= 2 ? "with two cores or more" : "only with two cores or more; this machine has one");
}
// Wall time is needed because the work runs on other threads, whose CPU time isn't in the main
// thread's figure.
BENCHMARK(BM_Preload64)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
